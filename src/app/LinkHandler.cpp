#include "app/LinkHandler.h"

#include "core/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

QString EnvDir(const char* Name, const char* Fallback)
{
    const QString v = qEnvironmentVariable(Name);
    // The base-directory rules take only absolute paths.
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return v;
    return QDir::homePath() + QLatin1String(Fallback);
}

bool WriteWhole(const QString& Path, const QByteArray& Data, QString* Error)
{
    if (!QDir().mkpath(QFileInfo(Path).absolutePath())) {
        if (Error)
            *Error = QStringLiteral("The folder of %1 cannot be made.").arg(Path);
        return false;
    }
    QSaveFile f(Path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Data) != Data.size() || !CommitSaveFile(f)) {
        if (Error)
            *Error = QStringLiteral("%1 cannot be written: %2").arg(Path, f.errorString());
        return false;
    }
    return true;
}

QStringList ReadLines(const QString& Path)
{
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A settings file of this kind is small; a damaged one must not eat memory.
    return QString::fromUtf8(f.read(4 * 1024 * 1024)).split(u'\n');
}

bool IsSectionHeader(const QString& Line)
{
    const QString t = Line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

// The value of Key in Section of a key file, or a null string.
QString KeyValue(const QStringList& Lines, const QString& Section, const QString& Key)
{
    bool inSection = false;
    for (const QString& l : Lines) {
        if (IsSectionHeader(l)) {
            inSection = l.trimmed() == u'[' + Section + u']';
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = l.indexOf(u'=');
        if (eq > 0 && l.left(eq).trimmed() == Key)
            return l.mid(eq + 1).trimmed();
    }
    return QString();
}

// Lines with Key of Section set to Value (removed when Value is null).
QStringList WithKey(QStringList Lines, const QString& Section, const QString& Key, const QString& Value)
{
    while (!Lines.isEmpty() && Lines.last().trimmed().isEmpty())
        Lines.removeLast();
    qsizetype sectionAt = -1, end = Lines.size();
    for (qsizetype i = 0; i < Lines.size(); ++i) {
        if (!IsSectionHeader(Lines[i]))
            continue;
        if (sectionAt >= 0) {
            end = i;
            break;
        }
        if (Lines[i].trimmed() == u'[' + Section + u']')
            sectionAt = i;
    }
    if (sectionAt < 0) {
        if (Value.isNull())
            return Lines;
        if (!Lines.isEmpty())
            Lines.append(QString());
        Lines.append(u'[' + Section + u']');
        Lines.append(Key + u'=' + Value);
        return Lines;
    }
    bool set = false;
    for (qsizetype i = sectionAt + 1; i < end; ++i) {
        const qsizetype eq = Lines[i].indexOf(u'=');
        if (eq <= 0 || Lines[i].left(eq).trimmed() != Key)
            continue;
        if (Value.isNull() || set) {
            Lines.removeAt(i);
            --i;
            --end;
        } else {
            Lines[i] = Key + u'=' + Value;
            set = true;
        }
    }
    if (!set && !Value.isNull()) {
        qsizetype at = end;
        while (at > sectionAt + 1 && Lines[at - 1].trimmed().isEmpty())
            --at;
        Lines.insert(at, Key + u'=' + Value);
    }
    return Lines;
}

QString ExecLine(const QString& Program)
{
    return DesktopExecQuote(Program) + QStringLiteral(" %u");
}

const QString DefaultsSection = QStringLiteral("Default Applications");

} // namespace

QString DesktopExecQuote(const QString& Program)
{
    // Unquoted where the entry rules allow it: simple launchers (xdg-open among them)
    // split the line at blanks and do not take quotes away.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`=%");
    bool plain = !Program.isEmpty();
    for (QChar c : Program)
        plain = plain && !reserved.contains(c);
    if (plain)
        return Program;
    QString q;
    for (QChar c : Program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            q += u'\\';
        q += c;
    }
    // A percent sign is written twice (a single one starts a field code).
    q.replace(u'%', QStringLiteral("%%"));
    q = u'"' + q + u'"';
    // The string rules of the key file then escape each backslash once more.
    q.replace(u'\\', QStringLiteral("\\\\"));
    return q;
}

TLinkHandlerPaths LinkHandlerPaths()
{
    TLinkHandlerPaths p;
    p.DesktopFile = EnvDir("XDG_DATA_HOME", "/.local/share") + QStringLiteral("/applications/") +
                    QLatin1String(LinkDesktopName);
    p.MimeAppsList = EnvDir("XDG_CONFIG_HOME", "/.config") + QStringLiteral("/mimeapps.list");
    return p;
}

bool IsLinkHandlerRegistered(const TLinkHandlerPaths& Paths, const QString& Program)
{
    const QString def = KeyValue(ReadLines(Paths.MimeAppsList), DefaultsSection, QLatin1String(LinkScheme));
    // The value lists desktop entries in order of preference.
    if (def.split(u';', Qt::SkipEmptyParts).value(0).trimmed() != QLatin1String(LinkDesktopName))
        return false;
    return KeyValue(ReadLines(Paths.DesktopFile), QStringLiteral("Desktop Entry"), QStringLiteral("Exec")) ==
           ExecLine(Program);
}

bool LinkSchemeTakenByOther(const TLinkHandlerPaths& Paths)
{
    const QString first = KeyValue(ReadLines(Paths.MimeAppsList), DefaultsSection, QLatin1String(LinkScheme))
                              .split(u';', Qt::SkipEmptyParts)
                              .value(0)
                              .trimmed();
    return !first.isEmpty() && first != QLatin1String(LinkDesktopName);
}

bool RegisterLinkHandler(const TLinkHandlerPaths& Paths, const QString& Program, QString* Error)
{
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillet\n"
                                         "Comment=Opens phr:// links in Quillet\n"
                                         "Exec=%1\n"
                                         "NoDisplay=true\n"
                                         "Terminal=false\n"
                                         "MimeType=%2;\n")
                              .arg(ExecLine(Program), QLatin1String(LinkScheme));
    if (!WriteWhole(Paths.DesktopFile, entry.toUtf8(), Error))
        return false;
    const QStringList lines =
        WithKey(ReadLines(Paths.MimeAppsList), DefaultsSection, QLatin1String(LinkScheme), QLatin1String(LinkDesktopName) + u';');
    return WriteWhole(Paths.MimeAppsList, (lines.join(u'\n') + u'\n').toUtf8(), Error);
}

bool UnregisterLinkHandler(const TLinkHandlerPaths& Paths, QString* Error)
{
    const QStringList old = ReadLines(Paths.MimeAppsList);
    const QString def = KeyValue(old, DefaultsSection, QLatin1String(LinkScheme));
    if (def.split(u';', Qt::SkipEmptyParts).value(0).trimmed() == QLatin1String(LinkDesktopName)) {
        const QStringList lines = WithKey(old, DefaultsSection, QLatin1String(LinkScheme), QString());
        if (!WriteWhole(Paths.MimeAppsList, (lines.join(u'\n') + u'\n').toUtf8(), Error))
            return false;
    }
    if (QFile::exists(Paths.DesktopFile) && !QFile::remove(Paths.DesktopFile)) {
        if (Error)
            *Error = QStringLiteral("%1 cannot be removed.").arg(Paths.DesktopFile);
        return false;
    }
    return true;
}
