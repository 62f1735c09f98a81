#include "model/FolderToolbar.h"

#include "core/InetU.h"
#include "core/Logger.h"
#include "core/XMLConfigFile.h"
#include "model/FirebirdStore.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

QString ToolbarSettingsPath(TCustomVekFolder* Folder)
{
    TCustomVekFile* file = Folder ? Folder->ParentFile() : nullptr;
    if (!file)
        return QString();
    return QStringLiteral("desktop/file_%1/folder_%2").arg(GetMD5Hex(file->GetCurrentFile(false))).arg(Folder->ID());
}

namespace {

int ReadNumber(const TXMLConfigFile& Config, const QString& Path, const char* Name, int Default)
{
    bool ok = false;
    const int v = Config.SelectXPath(Path + u'/' + QLatin1String(Name)).trimmed().toInt(&ok);
    return ok ? v : Default;
}

} // namespace

TToolbarPlace ReadToolbarPlace(const TXMLConfigFile& Config, const QString& Path, int DefaultW, int DefaultH)
{
    TToolbarPlace p;
    p.X = ReadNumber(Config, Path, "x", 0);
    p.Y = ReadNumber(Config, Path, "y", 0);
    p.W = ReadNumber(Config, Path, "w", DefaultW);
    p.H = ReadNumber(Config, Path, "h", DefaultH);
    const QString v = Config.SelectXPath(Path + QStringLiteral("/visible")).trimmed();
    bool ok = false;
    const int n = v.toInt(&ok);
    p.Visible = ok ? n != 0 : v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return p;
}

void WriteToolbarPlace(TXMLConfigFile& Config, const QString& Path, const TToolbarPlace& Place)
{
    Config.ForceNodes(Path);
    Config.WriteValue(Path, QStringLiteral("x"), QString::number(Place.X));
    Config.WriteValue(Path, QStringLiteral("y"), QString::number(Place.Y));
    Config.WriteValue(Path, QStringLiteral("w"), QString::number(Place.W));
    Config.WriteValue(Path, QStringLiteral("h"), QString::number(Place.H));
    Config.WriteValue(Path, QStringLiteral("visible"), QStringLiteral("-1"));
}

void RemoveToolbarPlace(TXMLConfigFile& Config, const QString& Path)
{
    const qsizetype slash = Path.lastIndexOf(u'/');
    if (slash > 0)
        Config.DeleteNode(Path.left(slash), Path.mid(slash + 1));
}

namespace {
TFirebirdStore* DatabaseOf(TCustomVekFolder* Folder)
{
    TCustomVekFile* file = Folder ? Folder->ParentFile() : nullptr;
    return file && file->GetIsSQL() ? file->fSQLServer.get() : nullptr;
}
} // namespace

bool KeepsToolbarPlaceInDatabase(TCustomVekFolder* Folder)
{
    return DatabaseOf(Folder) != nullptr;
}

TToolbarPlace ReadDatabaseToolbarPlace(TCustomVekFolder* Folder, int DefaultW, int DefaultH)
{
    TToolbarPlace p;
    p.W = DefaultW;
    p.H = DefaultH;
    TFirebirdStore* db = DatabaseOf(Folder);
    if (!db || Folder->RawID() < 0)
        return p;
    int x = 0, y = 0, w = 0, h = 0;
    try {
        if (!db->SelectFloat(Folder->RawID(), x, y, w, h, Folder->DataLocked()))
            return p;
    } catch (const EVekError& e) {
        Logger().Add(QStringLiteral("Failed to load float settings: %1 %2").arg(Folder->RawID()).arg(e.Message()), false,
                     lmExceptions);
        return p;
    }
    p.X = x;
    p.Y = y;
    p.W = w > 0 ? w : DefaultW;
    p.H = h > 0 ? h : DefaultH;
    p.Visible = true;
    return p;
}

void StoreDatabaseToolbarPlace(TCustomVekFolder* Folder, const TToolbarPlace& Place)
{
    TFirebirdStore* db = DatabaseOf(Folder);
    if (!db)
        return;
    const int id = Folder->ID();
    try {
        if (Place.Visible)
            db->StoreFloat(id, Place.X, Place.Y, Place.W, Place.H, Folder->DataLocked());
        else
            db->DeleteFloat(id, Folder->DataLocked());
    } catch (const EVekError& e) {
        Logger().Add(QStringLiteral("Failed to save float settings: %1").arg(id), false, lmExceptions);
        Logger().Add(e.Message(), false, lmExceptions);
    }
}

QPoint NextFreeFloatPos(const QList<QRect>& Toolbars, const QRect& Monitor, int CaptionAllowance,
                        int BorderAllowance)
{
    int x = 0, y = 0, nextColumn = 0;
    const int monRight = Monitor.x() + Monitor.width();
    const int monBottom = Monitor.y() + Monitor.height();
    for (const QRect& t : Toolbars) {
        const int bottom = t.y() + t.height() + CaptionAllowance;
        const int right = t.x() + t.width() + BorderAllowance;
        if (y < bottom + 1) {
            y = bottom + 1;
            x = t.x();
        }
        if (x < right + 1 && right + 1 < monRight - 100)
            nextColumn = right + 1;
    }
    if (monBottom < y + 200) {
        y = 0;
        x = nextColumn;
    }
    if (!Monitor.contains(x, y))
        x = y = 0;
    return QPoint(x, y);
}
