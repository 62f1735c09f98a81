#pragma once
// Helpers of the fuzz targets: the input as bytes, or as a file for readers that
// take a path (one file per process, rewritten for every input).

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <cstddef>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

inline QByteArray FuzzBytes(const uint8_t* Data, size_t Size)
{
    return QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size));
}

// Writes the input to this process's own file below the temporary folder and
// answers its path. The folder is in memory where the system has one (/dev/shm): a
// reader that writes its file back safely (flushed to the disk) then costs no disk
// write per input. The path is made once a suffix, and the file is written with the
// system's own calls (open, write, close): a file object per input cost more than the
// reader of a small input.
inline QString FuzzFile(const uint8_t* Data, size_t Size, const char* Suffix)
{
    static const QString dir = [] {
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm")
                                                                                  : QDir::tempPath();
        const QString d = base + QStringLiteral("/quillet-fuzz-%1").arg(::getpid());
        QDir().mkpath(d);
        return d;
    }();
    // The folder goes with the process.
    static const struct TRemove {
        QString Dir;
        ~TRemove() { QDir(Dir).removeRecursively(); }
    } cleanup{dir};
    static std::string lastSuffix;
    static QString path;
    static QByteArray nativePath;
    if (path.isEmpty() || lastSuffix != Suffix) {
        lastSuffix = Suffix;
        path = dir + QStringLiteral("/input") + QLatin1String(Suffix);
        nativePath = QFile::encodeName(path);
    }
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        for (size_t done = 0; done < Size;) {
            const ssize_t n = ::write(fd, Data + done, Size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        ::close(fd);
    }
    return path;
}

// Readers that post events or read folders want an application object.
inline void FuzzApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}
