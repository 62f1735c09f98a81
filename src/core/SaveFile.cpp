#include "core/SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool CommitSaveFile(QSaveFile& File)
{
    if (!File.flush() || File.error() != QFileDevice::NoError) {
        File.cancelWriting();
        return false;
    }
    return File.commit();
}

namespace {

bool Fail(QString* Error, const QString& Reason)
{
    if (Error)
        *Error = Reason;
    return false;
}

// The system's reason for the last failed call.
QString LastError()
{
    return qt_error_string(errno);
}

} // namespace

TFileKind FileKindOf(const QString& Path)
{
    struct stat st;
    if (Path.isEmpty() || ::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return TFileKind::Missing;
    if (S_ISREG(st.st_mode))
        return TFileKind::Regular;
    if (S_ISDIR(st.st_mode))
        return TFileKind::Folder;
    if (S_ISFIFO(st.st_mode))
        return TFileKind::Pipe;
    if (S_ISSOCK(st.st_mode))
        return TFileKind::Socket;
    return TFileKind::Device;
}

void SyncFolder(const QString& Folder)
{
    const int fd = ::open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool WriteFileAtomically(const QString& Path, QByteArrayView Bytes, QString* Error)
{
    if (Path.isEmpty())
        return Fail(Error, QStringLiteral("No file name specified"));
    QByteArray target = QFile::encodeName(Path);
    struct stat st;
    bool exists = ::lstat(target.constData(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
        // A link is followed to the file it names (through links to links, up to a
        // depth), which is replaced; the link stays.
        QFileInfo link(Path);
        int depth = 128;
        while (--depth && link.isSymLink())
            link.setFile(link.symLinkTarget());
        if (depth > 0)
            target = QFile::encodeName(link.filePath());
        exists = ::stat(target.constData(), &st) == 0;
    }
    if (exists && S_ISDIR(st.st_mode))
        return Fail(Error, QStringLiteral("Filename refers to a directory"));
    // A device or a pipe is never written to, nor replaced (as root, a rename would).
    if (exists && !S_ISREG(st.st_mode))
        return Fail(Error, QStringLiteral("%1 is not a regular file").arg(QFile::decodeName(target)));
    if (exists && ::access(target.constData(), W_OK) != 0)
        return Fail(Error, QStringLiteral("Existing file %1 is not writable").arg(QFile::decodeName(target)));

    // The new file: beside the target, a name no other writer takes (O_EXCL), readable
    // as a new file of the user is (the mode the process's mask leaves).
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
        temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        do
            fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return Fail(Error, LastError());
    // A failed step leaves no file beside the target.
    const auto abandon = [&](const QString& Reason) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        return Fail(Error, Reason);
    };
    // An existing file keeps its permissions, whatever the mask, and stays writable
    // by its owner (as QSaveFile leaves it).
    if (exists && ::fchmod(fd, (st.st_mode & 07777) | S_IWUSR) != 0)
        return abandon(LastError());
    for (qsizetype done = 0; done < Bytes.size();) {
        const ssize_t n = ::write(fd, Bytes.data() + done, size_t(Bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? LastError() : QStringLiteral("The file was not written whole"));
        done += n;
    }
    if (::fsync(fd) != 0)
        return abandon(LastError());
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0 || ::rename(temp.constData(), target.constData()) != 0)
        return abandon(LastError());
    // The rename itself reaches the disk (as a phrase file's does).
    SyncFolder(QFileInfo(QFile::decodeName(target)).absolutePath());
    return true;
}
