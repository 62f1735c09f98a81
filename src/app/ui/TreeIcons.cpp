#include "app/ui/TreeIcons.h"

#include "model/ExtendedFile.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <QStyle>

TNodeState TreeNodeState(const TCustomVekData* Item, int ImageIndex)
{
    if (!Item || ImageIndex < 0 || dynamic_cast<const TExtendedFile*>(Item))
        return TNodeState::Plain;
    if (auto* f = dynamic_cast<const TCustomVekFile*>(Item)) {
        static const TNodeState states[] = {TNodeState::Plain,  TNodeState::CacheCopy, TNodeState::Restricted,
                                            TNodeState::Inactive, TNodeState::Busy,    TNodeState::ReadOnly,
                                            TNodeState::Password, TNodeState::Blocked};
        const int offset = ImageIndex - 8 * f->FileType();
        return offset >= 0 && offset < 8 ? states[offset] : TNodeState::Plain;
    }
    if (Item->IsFolder()) {
        static const TNodeState states[] = {TNodeState::Plain, TNodeState::Restricted, TNodeState::Inactive,
                                            TNodeState::Busy, TNodeState::ReadOnly};
        const int offset = (ImageIndex - 52) % 6;
        return offset >= 0 && offset < 5 ? states[offset] : TNodeState::Plain;
    }
    if (Item->DataType() == VekDataTypes::Separator || !Item->IsPhraseLike())
        return TNodeState::Plain;
    const int base = Item->DataType() == VekDataTypes::Variable ? 79 : (Item->IconIndex() < 0 ? 64 : Item->IconIndex());
    switch (ImageIndex - base) {
    case 1:
        return TNodeState::Busy;
    case 2:
        return TNodeState::ReadOnly;
    default:
        return TNodeState::Plain;
    }
}

QString TreeStateEmblemName(TNodeState State)
{
    switch (State) {
    case TNodeState::CacheCopy:
        return QStringLiteral("network-offline");
    case TNodeState::Busy:
        return QStringLiteral("emblem-synchronizing");
    case TNodeState::ReadOnly:
        return QStringLiteral("emblem-readonly");
    case TNodeState::Blocked:
        return QStringLiteral("emblem-unreadable");
    case TNodeState::Restricted:
    case TNodeState::Password:
        // The themes' pictures of these are too faint at emblem size: a drawn mark.
    case TNodeState::Plain:
    case TNodeState::Inactive:
        break;
    }
    return QString();
}

void UseInstalledIconTheme()
{
    // A platform that names no icon folders or theme (no desktop: the screenless one)
    // gets the freedesktop ones, as every desktop's platform names them.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (const QString icons = QDir(data).filePath(QStringLiteral("icons")); QDir(icons).exists() && !paths.contains(icons))
            paths.append(icons);
    QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("hicolor"));
    if (!QIcon::fallbackThemeName().isEmpty() && QIcon::fallbackThemeName() != QLatin1String("hicolor"))
        return;
    for (const QString& dir : QIcon::themeSearchPaths())
        if (QDir(dir).exists(QStringLiteral("Adwaita/index.theme"))) {
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
            return;
        }
}

namespace {

struct TKindIcon {
    const char* ThemeName;
    QStyle::StandardPixmap Fallback;
};

TKindIcon KindIcon(const TCustomVekData* Item, bool Expanded)
{
    if (dynamic_cast<const TExtendedFile*>(Item))
        return {"x-office-spreadsheet", QStyle::SP_FileDialogDetailedView};
    if (auto* f = dynamic_cast<const TCustomVekFile*>(Item)) {
        switch (f->FileType()) {
        case VekFileTypes::NetworkServer:
        case VekFileTypes::SQLServer:
            return {"network-server", QStyle::SP_DriveNetIcon};
        case VekFileTypes::URL:
            return {"network-workgroup", QStyle::SP_DriveNetIcon};
        case VekFileTypes::FTP:
        case VekFileTypes::DropBox:
            return {"folder-remote", QStyle::SP_DriveNetIcon};
        default:
            return {"drive-harddisk", QStyle::SP_DriveHDIcon};
        }
    }
    if (Item->IsFolder())
        return {Expanded ? "folder-open" : "folder", Expanded ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon};
    if (Item->DataType() == VekDataTypes::Variable)
        return {"accessories-calculator", QStyle::SP_FileDialogInfoView};
    return {"text-x-generic", QStyle::SP_FileIcon};
}

// A letter on a coloured disc where the theme has no emblem.
QPixmap DrawnEmblem(TNodeState State, int Size, qreal Ratio)
{
    static const struct {
        TNodeState State;
        char Letter;
        QRgb Colour;
    } marks[] = {{TNodeState::CacheCopy, 'C', 0x3465a4}, {TNodeState::Restricted, 'U', 0x75507b},
                 {TNodeState::Busy, 'B', 0xce5c00},      {TNodeState::ReadOnly, 'R', 0x555753},
                 {TNodeState::Password, 'P', 0xc4a000},  {TNodeState::Blocked, 'X', 0xcc0000}};
    QPixmap p(QSize(Size, Size) * Ratio);
    p.setDevicePixelRatio(Ratio);
    p.fill(Qt::transparent);
    for (const auto& m : marks)
        if (m.State == State) {
            QPainter painter(&p);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::white);
            painter.setBrush(QColor(m.Colour));
            painter.drawEllipse(QRectF(0.5, 0.5, Size - 1, Size - 1));
            QFont font = painter.font();
            font.setPixelSize(qMax(6, Size - 3));
            font.setBold(true);
            painter.setFont(font);
            painter.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString(QLatin1Char(m.Letter)));
        }
    return p;
}

QPixmap Composed(const QIcon& Base, TNodeState State, int Size, qreal Ratio)
{
    QPixmap base = Base.pixmap(QSize(Size, Size), Ratio,
                               State == TNodeState::Inactive ? QIcon::Disabled : QIcon::Normal);
    if (State == TNodeState::Plain || State == TNodeState::Inactive)
        return base;
    const QString emblemName = TreeStateEmblemName(State);
    QPixmap out(QSize(Size, Size) * Ratio);
    out.setDevicePixelRatio(Ratio);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.drawPixmap(QRect(0, 0, Size, Size), base);
    const int e = qMax(8, Size * 5 / 8);
    const QIcon themed = emblemName.isEmpty() ? QIcon() : QIcon::fromTheme(emblemName);
    const QPixmap emblem = themed.isNull() ? DrawnEmblem(State, e, Ratio) : themed.pixmap(QSize(e, e), Ratio);
    painter.drawPixmap(QRect(Size - e, Size - e, e, e), emblem);
    return out;
}

} // namespace

QIcon TreeNodeIcon(const TCustomVekData* Item, int ImageIndex, bool Expanded, const QStyle* Style)
{
    if (!Item)
        return QIcon();
    const TKindIcon kind = KindIcon(Item, Expanded);
    const TNodeState state = TreeNodeState(Item, ImageIndex);
    static QHash<QString, QIcon> cache;
    const QString key = QString::fromLatin1(kind.ThemeName) + u'/' + QString::number(int(state)) + u'/' +
                        QIcon::themeName();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    QIcon base = QIcon::fromTheme(QString::fromLatin1(kind.ThemeName));
    if (base.isNull())
        base = (Style ? Style : QApplication::style())->standardIcon(kind.Fallback);
    QIcon icon;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    for (int size : {16, 22, 24, 32})
        icon.addPixmap(Composed(base, state, size, ratio));
    cache.insert(key, icon);
    return icon;
}
