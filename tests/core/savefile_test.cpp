#include "core/SaveFile.h"
#include "FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

QByteArray ReadSavedBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteOldFile(const QString& path, const QByteArray& data, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// How a folder looks after a save: each entry with its kind, mode and content (a link
// with the path it names).
QStringList DescribeFolder(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden, QDir::Name)) {
        const QString path = dir.filePath(name);
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            out << name + QStringLiteral(": gone");
        } else if (S_ISLNK(st.st_mode)) {
            out << name + QStringLiteral(" -> ") + QFileInfo(path).symLinkTarget().mid(folder.size());
        } else if (S_ISDIR(st.st_mode)) {
            out << name + QStringLiteral("/");
        } else {
            out << name + QStringLiteral(" %1 ").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')) +
                       QString::fromUtf8(ReadSavedBytes(path));
        }
    }
    return out;
}

bool SaveWithQSaveFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && CommitSaveFile(f);
}

class TUmaskScope {
public:
    explicit TUmaskScope(mode_t mask) : fOld(::umask(mask)) {}
    ~TUmaskScope() { ::umask(fOld); }

private:
    mode_t fOld;
};

} // namespace

// The lean save does what QSaveFile with CommitSaveFile does, case by case: the same
// outcome, the same files with the same modes and contents, links kept, and nothing
// left beside the target.
TEST(WriteFileAtomically, LeavesTheFolderAsQSaveFileDoes)
{
    struct TCase {
        const char* Name;
        mode_t Mask;
        std::function<void(const QString& folder)> Prepare;
        const char* Target;
    };
    const auto existing = [](mode_t mode) {
        return [mode](const QString& folder) { WriteOldFile(folder + QStringLiteral("/f.txt"), "old", mode); };
    };
    const auto link = [](const char* from, const char* to) {
        QFile::link(QString::fromUtf8(to), QString::fromUtf8(from));
    };
    const TCase cases[] = {
        {"new file", 022, [](const QString&) {}, "f.txt"},
        {"new file, strict mask", 077, [](const QString&) {}, "f.txt"},
        {"existing 0640", 022, existing(0640), "f.txt"},
        {"existing 0644 under a strict mask", 077, existing(0644), "f.txt"},
        {"existing 0600 under an open mask", 0, existing(0600), "f.txt"},
        {"existing executable", 022, existing(0755), "f.txt"},
        {"existing read-only", 022, existing(0444), "f.txt"},
        {"link to a file", 022,
         [&](const QString& folder) {
             existing(0640)(folder);
             link(qPrintable(folder + QStringLiteral("/l.txt")), "f.txt");
         },
         "l.txt"},
        {"link to a link", 022,
         [&](const QString& folder) {
             existing(0600)(folder);
             link(qPrintable(folder + QStringLiteral("/l1.txt")), "f.txt");
             link(qPrintable(folder + QStringLiteral("/l2.txt")), "l1.txt");
         },
         "l2.txt"},
        {"link to a missing file", 022,
         [&](const QString& folder) { link(qPrintable(folder + QStringLiteral("/l.txt")), "f.txt"); }, "l.txt"},
        {"a folder", 022, [](const QString& folder) { QDir(folder).mkdir(QStringLiteral("f.txt")); }, "f.txt"},
        {"missing folder", 022, [](const QString&) {}, "no/f.txt"},
    };
    const QByteArray bytes = "new content\n";
    for (const TCase& c : cases) {
        QTemporaryDir expectedDir, actualDir;
        bool expectedOk = false, actualOk = false;
        QString error;
        {
            TUmaskScope mask(c.Mask);
            c.Prepare(expectedDir.path());
            c.Prepare(actualDir.path());
            expectedOk = SaveWithQSaveFile(expectedDir.filePath(QString::fromUtf8(c.Target)), bytes);
            actualOk = WriteFileAtomically(actualDir.filePath(QString::fromUtf8(c.Target)), bytes, &error);
        }
        EXPECT_EQ(actualOk, expectedOk) << c.Name;
        EXPECT_EQ(error.isEmpty(), actualOk) << c.Name << ": " << error.toStdString();
        EXPECT_EQ(DescribeFolder(actualDir.path()), DescribeFolder(expectedDir.path())) << c.Name;
    }
}

TEST(WriteFileAtomically, FullDiskKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    WriteOldFile(path, "old", 0640);
    QString error;
    EXPECT_TRUE(test_support::UnderFileSizeLimit(16, [&] {
        return !WriteFileAtomically(path, QByteArray(200, 'x'), &error);
    }));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(DescribeFolder(dir.path()), QStringList{QStringLiteral("f.txt 0640 old")});

    // Nothing to write is a file of no bytes.
    EXPECT_TRUE(WriteFileAtomically(path, QByteArray()));
    EXPECT_EQ(DescribeFolder(dir.path()), QStringList{QStringLiteral("f.txt 0640 ")});
    EXPECT_FALSE(WriteFileAtomically(QString(), "x", &error));
}
