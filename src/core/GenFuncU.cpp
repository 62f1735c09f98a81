#include "core/GenFuncU.h"
#include "core/SaveFile.h"

#include "core/Directory.h"

#include "core/DriveInfo.h"
#include "core/Logger.h"

#include <QCoreApplication>
#include <sys/vfs.h>
#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <grp.h>
#include <resolv.h>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

// ---------------------------------------------------------------- identity

QString GetWindowsUserName()
{
    QString name;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        name = QString::fromLocal8Bit(pw->pw_name);
    if (name.isEmpty())
        name = qEnvironmentVariable("USER", qEnvironmentVariable("LOGNAME"));
    return name.left(256);
}

QString GetComputerNameStr()
{
    QString host = QSysInfo::machineHostName();
    const qsizetype dot = host.indexOf(u'.');
    if (dot > 0)
        host.truncate(dot);
    return host.left(15);
}

QString GetTSClientName() { return QString(); }

QString GetClientComputerName()
{
    const QString client = GetTSClientName();
    return client.isEmpty() ? GetComputerNameStr() : client + QLatin1String("_TS");
}

QString ReadSambaWorkgroup(const QString& ConfigFile)
{
    QFile f(ConfigFile);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    bool inGlobal = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
        if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            inGlobal = line.compare(QLatin1String("[global]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (inGlobal && eq > 0 &&
            line.left(eq).trimmed().compare(QLatin1String("workgroup"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

QString GetWorkgroupName()
{
    const QString wg = ReadSambaWorkgroup(QStringLiteral("/etc/samba/smb.conf"));
    if (!wg.isEmpty())
        return wg;
    // The resolver's domain, else its first search domain.
    struct __res_state state = {};
    if (res_ninit(&state) != 0)
        return QString();
    QString domain = QUrl::fromAce(QByteArray(state.defdname));
    if (domain.isEmpty() && state.dnsrch[0])
        domain = QUrl::fromAce(QByteArray(state.dnsrch[0]));
    res_nclose(&state);
    return domain;
}

QString GetDomainControllerName() { return QString(); }

QString GetUserGroups()
{
    const passwd* pw = ::getpwuid(::geteuid());
    if (!pw || !pw->pw_name)
        return QString();
    const QByteArray user(pw->pw_name);
    const gid_t primary = pw->pw_gid;
    int count = 64;
    std::vector<gid_t> gids(count);
    if (::getgrouplist(user.constData(), primary, gids.data(), &count) < 0) {
        if (count <= 0 || count > 65536)
            return QString();
        gids.resize(count);
        if (::getgrouplist(user.constData(), primary, gids.data(), &count) < 0)
            return QString();
    }
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const group* g = ::getgrgid(gids[i]);
        if (!g || !g->gr_name)
            continue;
        const QString n = QString::fromLocal8Bit(g->gr_name);
        if (n != QLatin1String("None") && !names.contains(n))
            names.append(n);
    }
    return names.join(u',');
}

QString GetLDAPUserProperty(const QString& Property, const QString& DN)
{
    QString value, error;
    if (!ReadDirectoryAttribute(DirectorySettings(), Property, DN, value, &error))
        throw EVekError(QStringLiteral("The directory property \"%1\" of \"%2\" cannot be read: %3")
                            .arg(Property, DN.isEmpty() ? GetWindowsUserName() : DN, error));
    return value;
}

// ---------------------------------------------------------------- versions

namespace {
bool IsOwnProgram(const QString& File)
{
    if (!QCoreApplication::instance() || File.isEmpty())
        return false;
    // The program's own path as the program gives it needs no look at the file system.
    const QString path = QCoreApplication::applicationFilePath();
    if (File == path)
        return true;
    const QString own = QFileInfo(path).canonicalFilePath();
    const QString other = QFileInfo(File).canonicalFilePath();
    return !own.isEmpty() && own == other;
}
}  // namespace

QString GetFileVersionText(const QString& File)
{
    if (!IsOwnProgram(File))
        return QStringLiteral("0.0.0");
    const QStringList groups = QCoreApplication::applicationVersion().split(u'.');
    int v[3] = {0, 0, 0};
    for (int i = 0; i < 3 && i < groups.size(); ++i) {
        bool ok = false;
        const int n = groups[i].toInt(&ok);
        if (!ok || n < 0 || n > 65535)
            return QStringLiteral("0.0.0");
        v[i] = n;
    }
    return QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]);
}

QString GetFileDescription(const QString& File)
{
    if (!IsOwnProgram(File))
        return QString();
    return QCoreApplication::applicationName().left(64);
}

QString GetProgramDisplayName(const QString& File)
{
    const QString desc = GetFileDescription(File);
    if (!desc.isEmpty())
        return desc;
    QString name = File.mid(qMax(File.lastIndexOf(u'/'), File.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    name = name.toLower();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

int ParseVersionNumber(int Width, const QString& Text)
{
    if (Width < 1 || Text.isEmpty())
        return 0;
    const QStringList groups = Text.split(u'.');
    QString digits = groups[0];
    for (qsizetype i = 1; i < groups.size(); ++i) {
        QString g = groups[i];
        while (g.size() % Width != 0)
            g.prepend(u'0');
        digits += g;
    }
    if (digits.isEmpty())
        return 0;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return 0;
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok || v > std::numeric_limits<int>::max())
        return 0;
    return int(v);
}

int ParseVersionNumber(const QString& Text, int Width) { return ParseVersionNumber(Width, Text); }

QString FormatVersionNumber(int Number)
{
    if (Number <= 0)
        return QString();
    const QString digits = QString::number(Number);
    QStringList groups;
    qsizetype end = digits.size();
    while (end > 0) {
        const qsizetype start = qMax<qsizetype>(0, end - 3);
        groups.prepend(digits.mid(start, end - start));
        end = start;
    }
    for (qsizetype i = 1; i < groups.size(); ++i) {
        QString& g = groups[i];
        while (g.size() > 1 && g.startsWith(u'0'))
            g.remove(0, 1);
    }
    return groups.join(u'.');
}

namespace {
constexpr quint32 kCrcTableCheck = 0x6FCF9E13u;

// The checksum of the CRC table's own 1024 bytes guards against a damaged table.
bool CrcTableIsSound()
{
    static const bool sound = [] {
        const z_crc_t* table = get_crc_table();
        unsigned char bytes[1024];
        for (int i = 0; i < 256; ++i)
            for (int b = 0; b < 4; ++b)
                bytes[i * 4 + b] = static_cast<unsigned char>((table[i] >> (8 * b)) & 0xFF);
        const quint32 crc = quint32(crc32(0L, bytes, sizeof bytes));
        if (crc != kCrcTableCheck) {
            Logger().Add(QStringLiteral("CRC32 Table CRC32 is %1, expecting $6FCF9E13")
                             .arg(crc, 8, 16, QLatin1Char('0'))
                             .toUpper(),
                         false, lmExceptions);
            return false;
        }
        return true;
    }();
    return sound;
}
}  // namespace

quint32 StrCRC32(const QString& Text)
{
    if (Text.isEmpty() || !CrcTableIsSound())
        return 0;
    QByteArray le(Text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        le[2 * i] = char(c & 0xFF);
        le[2 * i + 1] = char(c >> 8);
    }
    return quint32(crc32(0L, reinterpret_cast<const Bytef*>(le.constData()), uInt(le.size())));
}

quint32 FileCRC32(const QString& File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    QByteArray buf(1 << 20, Qt::Uninitialized);
    bool any = false;
    for (;;) {
        const qint64 n = f.read(buf.data(), buf.size());
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        any = true;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buf.constData()), uInt(n));
    }
    return any ? quint32(crc) : 0;
}

bool WordVersionAtLeast(int N) { return 0 >= N; }

bool IsOutlookInstalled() { return false; }

QString GetDownloadPageUrl(int LanguageId)
{
    return LanguageId == 7 ? QStringLiteral("https://quillet.org/de/download/")
                           : QStringLiteral("https://quillet.org/download/");
}

// ---------------------------------------------------------------- other tools

QString FindAutoHotkeyScript()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        return QString();
    QDirIterator it(docs, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().compare(QLatin1String("autohotkey.ahk"), Qt::CaseInsensitive) == 0)
            return path;
    }
    return QString();
}

QString GetDirectAccessDataPath() { return QString(); }

QString GetGhostTyperMRU(bool) { return QString(); }

// ---------------------------------------------------------------- files and paths

QDateTime NowUTC() { return QDateTime::currentDateTimeUtc(); }

namespace {
QDateTime FileTime(const QString& File, int Kind)
{
    const QFileInfo fi(File);
    if (File.isEmpty() || !fi.exists())
        return QDateTime();
    switch (Kind) {
    case 0: return fi.birthTime();
    case 1: return fi.lastModified();
    default: return QDateTime();
    }
}
}  // namespace

QDateTime GetFileTimeLocal(const QString& File, int Kind)
{
    const QDateTime t = FileTime(File, Kind);
    return t.isValid() ? t.toLocalTime() : QDateTime();
}

QDateTime GetFileTimeUTC(const QString& File, int Kind)
{
    const QDateTime t = FileTime(File, Kind);
    return t.isValid() ? t.toUTC() : QDateTime();
}

qint64 GetFileSizeByName(const QString& File)
{
    const QFileInfo fi(File);
    return fi.exists() ? fi.size() : 0;
}

QByteArray ReadAtMost(QIODevice& Device, qint64 Cap, qint64 KnownSize)
{
    QByteArray out;
    const bool sequential = Device.isSequential();
    // A file is asked for its size (unless the caller just did) and one byte more, which
    // shows a file that grew. A stream, and a file that tells no size (the system's own
    // files, such as the mount table, show 0), are read a block at a time, the blocks
    // growing: a read reserves the room it asks, and such files are mostly short.
    const qint64 hint = sequential ? 0 : (KnownSize >= 0 ? KnownSize : Device.size() - Device.pos());
    const bool sizeless = sequential || hint <= 0;
    qint64 block = std::clamp<qint64>(sizeless ? 4096 : hint + 1, 1, Cap + 1);
    while (out.size() <= Cap) {
        const qint64 asked = std::min<qint64>(block, Cap + 1 - out.size());
        const QByteArray part = Device.read(asked);
        if (part.isEmpty())
            break;
        out += part;
        // A file or buffer of known size that answers fewer bytes than asked is at its
        // end: nothing more is asked for.
        if (!sizeless && part.size() < asked)
            break;
        block = sizeless ? std::min<qint64>(block * 2, 1 << 20) : 1 << 20;
    }
    return out;
}

QString GetEnvVarValue(const QString& Name)
{
    if (Name.isEmpty())
        return QString();
    return qEnvironmentVariable(Name.toLocal8Bit().constData());
}

QString ExpandEnvStr(const QString& Text)
{
    QString r;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype open = Text.indexOf(u'%', i);
        if (open < 0)
            break;
        const qsizetype close = Text.indexOf(u'%', open + 1);
        if (close < 0)
            break;
        r += QStringView(Text).mid(i, open - i);
        const QString name = Text.mid(open + 1, close - open - 1);
        const QByteArray key = name.toLocal8Bit();
        if (!name.isEmpty() && qEnvironmentVariableIsSet(key.constData())) {
            r += qEnvironmentVariable(key.constData());
            i = close + 1;
        } else {
            // Not a variable: the first "%" stays, the second may open the next name.
            r += QStringView(Text).mid(open, close - open);
            i = close;
        }
    }
    r += QStringView(Text).mid(i);
    return r;
}

QString GetLongPath(const QString& Path)
{
    return !Path.isEmpty() && QFileInfo::exists(Path) ? Path : QString();
}

QString StripLastTwoDirs(const QString& Path)
{
    QString r = Path;
    int cuts = 0;
    for (qsizetype pos = r.size() - 1; pos > 2 && cuts < 2; --pos) {
        const QChar c = r[pos - 1];
        if (c == u'\\' || c == u'/') {
            r.truncate(pos - 1);
            ++cuts;
        }
    }
    return r;
}

bool DeleteFolderTree(const QString& Folder)
{
    QString f = Folder;
    if (f.endsWith(u'/') || f.endsWith(u'\\'))
        f.chop(1);
    if (f.isEmpty())
        return false;
    const QFileInfo fi(f);
    const QString canon = fi.canonicalFilePath();
    if (canon == QLatin1String("/") || canon == QDir::homePath()) {
        Logger().Add(QStringLiteral("DeleteFolderTree refused to delete %1\r\nErrorCode: #7310").arg(f),
                     false, lmExceptions);
        return false;
    }
    if (!fi.isDir())
        return false;
    return QDir(f).removeRecursively();
}

bool IsFolderEmpty(const QString& Folder, const QString& Ext)
{
    const QDir dir(Folder);
    if (!dir.exists())
        return true;
    const QStringList filter = {Ext == QLatin1String("*") ? QStringLiteral("*")
                                                          : QStringLiteral("*.") + Ext};
    return dir.entryList(filter, QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot)
        .isEmpty();
}

bool IsOnExeDrive(const QString& Path)
{
    if (!QCoreApplication::instance())
        return false;
    try {
        const auto drives = GetLogicalDrives();
        const QString own = DriveOfPath(QCoreApplication::applicationFilePath(), *drives);
        return !own.isEmpty() && own == DriveOfPath(Path, *drives);
    } catch (const EVekError&) {
        return false;
    }
}

bool IsNetworkPath(const QString& Path, const ILogicalDrives& Drives)
{
    // A path that names no local drive (a share name, a relative path) counts as network.
    if (!Path.startsWith(u'/') || Path.startsWith(QLatin1String("//")))
        return true;
    const QString root = DriveOfPath(Path, Drives);
    for (int i = 0; i < Drives.Count(); ++i) {
        const auto d = Drives.Drive(i);
        if (d->Name() != root)
            continue;
        const quint16 k = d->Kind();
        return k == DRIVE_REMOTE || k == DRIVE_UNKNOWN || k == DRIVE_NO_ROOT_DIR || k == DRIVE_RAMDISK;
    }
    return false;
}

bool IsNetworkPath(const QString& Path)
{
    // A path on a file system that lives on a local block device (a mount of it always
    // names its device under /dev/, which makes a fixed or removable drive) is no network
    // path: the file system says so without the mount table (each local load asks).
    // Any other answer, or none, is left to the table.
    if (Path.startsWith(u'/') && !Path.startsWith(QLatin1String("//"))) {
        struct statfs st;
        if (::statfs(QFile::encodeName(Path).constData(), &st) == 0) {
            constexpr unsigned long kExt = 0xEF53, kXfs = 0x58465342, kBtrfs = 0x9123683E, kF2fs = 0xF2F52010;
            const unsigned long type = static_cast<unsigned long>(st.f_type);
            if (type == kExt || type == kXfs || type == kBtrfs || type == kF2fs)
                return false;
        }
    }
    try {
        return IsNetworkPath(Path, *GetLogicalDrives());
    } catch (const EVekError&) {
        return !Path.startsWith(u'/') || Path.startsWith(QLatin1String("//"));
    }
}

bool IsZipFile(const QString& File)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(File, f.errorString()));
    return f.read(2) == "PK";
}

void SaveTextToFile(const QString& Text, const QString& File)
{
    QSaveFile f(File);
    if (!f.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(File, f.errorString()));
    const QByteArray bytes = Text.toUtf8() + '\n';
    if (f.write(bytes) != bytes.size() || !CommitSaveFile(f))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(File, f.errorString()));
}

QString MakeSafeFileName(const QString& Text)
{
    QString r = Text;
    r.replace(u':', u'-');
    r.replace(u'\\', u'_');
    r.replace(u'/', u'_');
    r.remove(u'?');
    r.remove(u'*');
    r.replace(u'|', u'-');
    r.remove(u'"');
    return r;
}

bool HasThreeCharExt(const QString& Text)
{
    if (Text.size() < 5)
        return false;
    const qsizetype dot = Text.lastIndexOf(u'.');
    return dot >= 0 && Text.size() - dot - 1 == 3;
}

int SplitWordsReversed(const QString& Text, TWordsAr& Words, QStringView Separators)
{
    Words.clear();
    qsizetype end = Text.size();
    for (qsizetype i = Text.size() - 1; i >= 0; --i) {
        if (!Separators.contains(Text[i]))
            continue;
        if (end > i + 1)
            Words.append(Text.mid(i + 1, end - i - 1));
        end = i;
    }
    if (end > 0)
        Words.append(Text.left(end));
    return int(Words.size());
}

TWordsAr SplitWordsReversed(const QString& Text, QStringView Separators)
{
    TWordsAr w;
    SplitWordsReversed(Text, w, Separators);
    return w;
}

namespace {
QMutex gAndWordLock;
QString gAndWord = QStringLiteral(" and ");
}  // namespace

QString ListAndWord()
{
    QMutexLocker lock(&gAndWordLock);
    return gAndWord;
}

void SetListAndWord(const QString& Word)
{
    QMutexLocker lock(&gAndWordLock);
    gAndWord = Word;
}
