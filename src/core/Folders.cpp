#include "core/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString WithSlash(const QString& path)
{
    if (path.isEmpty())
        return path;
    QString p = QDir::cleanPath(path);
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

QString EnvValue(const char* name)
{
    return qEnvironmentVariable(name);
}

// An XDG base directory is used only when it is absolute; otherwise the default.
QString XdgDir(const QString& value, const QString& fallback)
{
    return (!value.isEmpty() && QDir::isAbsolutePath(value)) ? value : fallback;
}

// HOME when it names an absolute folder (Qt derives the user folders from it); else empty.
QString UsableHomeEnv()
{
    const QString env = EnvValue("HOME");
    return QDir::isAbsolutePath(env) ? QDir::cleanPath(env) : QString();
}

// The usable HOME; otherwise the home folder of the user's account (a session
// started without HOME must not put its files under "/").
QString UserHomeFolder()
{
    if (const QString env = UsableHomeEnv(); !env.isEmpty())
        return env;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir));
    return QDir::homePath();
}

TFolderSet gFolders;

} // namespace

QObject* MainWindowHandle = nullptr;
std::atomic<bool> BulkInsert{false};
std::atomic<bool> ExportRunning{false};
std::atomic<bool> WaitCancelled{false};
std::atomic<bool> SaveBlocked{false};
std::atomic<bool> EventsHeld{false};

TFolderSources TFolderSources::FromProcess()
{
    TFolderSources s;
    s.ProgramFolder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                   : QDir::currentPath();
    s.HomeFolder = UserHomeFolder();
    s.ConfigHome = EnvValue("XDG_CONFIG_HOME");
    s.StateHome = EnvValue("XDG_STATE_HOME");
    s.RuntimeDir = EnvValue("XDG_RUNTIME_DIR");
    // Without a usable HOME, Qt's user folders would lie under "/": they are then taken
    // below the account's home folder instead.
    if (!UsableHomeEnv().isEmpty()) {
        s.DocumentsDir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        s.DesktopDir = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    s.U3DeviceSerial = EnvValue("U3_DEVICE_SERIAL");
    s.U3AppDataPath = EnvValue("U3_APP_DATA_PATH");
    s.U3DeviceDocumentPath = EnvValue("U3_DEVICE_DOCUMENT_PATH");
    QStorageInfo volume(s.ProgramFolder);
    s.ProgramVolumeRoot = volume.isValid() ? volume.rootPath() : QStringLiteral("/");
    s.UserId = ::getuid();
    return s;
}

TPortableMode ResolvePortableMode(const TFolderSources& src, const QStringList& params)
{
    if (!src.U3DeviceSerial.isEmpty())
        return TPortableMode::U3;
    for (const QString& p : params) {
        if (p.compare(QLatin1String("-PortableApps"), Qt::CaseInsensitive) == 0)
            return TPortableMode::PortableApps;
        if (p.compare(QLatin1String("-portable"), Qt::CaseInsensitive) == 0)
            return TPortableMode::Portable;
    }
    return src.ProgramOnRemovableDrive ? TPortableMode::Portable : TPortableMode::Normal;
}

TFolderSet ResolveFolderSet(const TFolderSources& src, TPortableMode mode)
{
    TFolderSet f;
    f.Mode = mode;
    f.ProgramFolder = WithSlash(src.ProgramFolder);
    const QString home = src.HomeFolder.isEmpty() ? UserHomeFolder() : src.HomeFolder;

    const QString runtimeBase = XdgDir(src.RuntimeDir, QString());
    f.RuntimeFolder = runtimeBase.isEmpty()
        ? QStringLiteral("/tmp/quillet-%1/").arg(src.UserId)
        : WithSlash(runtimeBase + QStringLiteral("/quillet"));

    QString tempBase;
    switch (mode) {
    case TPortableMode::Normal: {
        f.DataFolder = WithSlash(XdgDir(src.ConfigHome, home + QStringLiteral("/.config")) + QStringLiteral("/quillet"));
        f.DocumentsFolder = WithSlash((src.DocumentsDir.isEmpty() ? home + QStringLiteral("/Documents") : src.DocumentsDir)
                                      + QStringLiteral("/Quillet"));
        f.DesktopFolder = WithSlash(src.DesktopDir.isEmpty() ? home + QStringLiteral("/Desktop") : src.DesktopDir);
        const bool desktopExists = QFileInfo(f.DesktopFolder).isDir();
        f.LogFolder = desktopExists
            ? f.DesktopFolder
            : WithSlash(XdgDir(src.StateHome, home + QStringLiteral("/.local/state")) + QStringLiteral("/quillet"));
        tempBase = f.RuntimeFolder;
        break;
    }
    case TPortableMode::U3:
        f.DataFolder = WithSlash(src.U3AppDataPath);
        f.DesktopFolder = f.DataFolder;
        f.DocumentsFolder = src.U3DeviceDocumentPath.isEmpty()
            ? QString()
            : WithSlash(src.U3DeviceDocumentPath + QStringLiteral("/Quillet"));
        tempBase = f.DataFolder;
        break;
    case TPortableMode::PortableApps: {
        // The program lies in <root>/App/Quillet/: the data go to <root>/Data/.
        f.DataFolder = WithSlash(QDir::cleanPath(f.ProgramFolder + QStringLiteral("../../Data")));
        f.DesktopFolder = f.DataFolder;
        const QString volume = src.ProgramVolumeRoot.isEmpty() ? QStringLiteral("/") : src.ProgramVolumeRoot;
        f.DocumentsFolder = WithSlash(volume + QStringLiteral("/Documents/Quillet"));
        tempBase = f.DataFolder;
        break;
    }
    case TPortableMode::Portable:
        f.DataFolder = f.ProgramFolder;
        f.DesktopFolder = f.ProgramFolder;
        f.DocumentsFolder = f.ProgramFolder;
        tempBase = f.ProgramFolder;
        break;
    }
    if (mode != TPortableMode::Normal)
        f.LogFolder = f.DesktopFolder;
    f.TempFolder = tempBase.isEmpty() ? QString() : WithSlash(tempBase + QStringLiteral("QuilletTemp"));
    return f;
}

bool EnsureFolder(const QString& path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

bool MayMakeFolder(const QString& Path)
{
    if (Path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(QDir(Path).absolutePath());
    auto inside = [&clean](const QString& Folder) {
        if (Folder.isEmpty())
            return false;
        const QString f = QDir::cleanPath(QDir(Folder).absolutePath());
        // The root is nobody's own folder (a home of "/" gives none).
        if (f == QLatin1String("/"))
            return false;
        return clean == f || clean.startsWith(f + u'/');
    };
    const TFolderSet& set = Folders();
    for (const QString& own : {QDir::homePath(), set.DataFolder, set.DocumentsFolder, set.LogFolder, set.TempFolder,
                               set.RuntimeFolder, set.IsPortable() ? set.ProgramFolder : QString()})
        if (inside(own))
            return true;
    return false;
}

bool EnsurePrivateFolder(const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (path.isEmpty())
        return fail(QStringLiteral("No folder given."));
    const QString clean = QDir::cleanPath(path);
    const QByteArray native = QFile::encodeName(clean);
    // The parent (for example /tmp) must exist; the folder itself is made here so
    // that nobody else can have made it first with other rights.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return fail(QStringLiteral("Cannot create the folder %1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0)
        return fail(QStringLiteral("Cannot read the folder %1: %2").arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISDIR(st.st_mode))
        return fail(QStringLiteral("%1 is not a folder.").arg(clean));
    if (st.st_uid != ::getuid())
        return fail(QStringLiteral("The folder %1 belongs to another user.").arg(clean));
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        return fail(QStringLiteral("The folder %1 is open to other users and cannot be closed: %2")
                        .arg(clean, QString::fromLocal8Bit(std::strerror(errno))));
    return true;
}

const TFolderSet& Folders()
{
    return gFolders;
}

void SetFolders(const TFolderSet& folders)
{
    gFolders = folders;
}

QString DataFolder()
{
    return gFolders.DataFolder;
}

QString DocumentsFolder()
{
    return gFolders.DocumentsFolder;
}

QString LogFolder()
{
    return gFolders.LogFolder;
}

QString TempFolder()
{
    return gFolders.TempFolder;
}
