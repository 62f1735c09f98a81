#include "core/Logger.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace logger_test {

const QByteArray kBom("\xEF\xBB\xBF");

// Records what the logger hands to its viewer, and on which thread.
class TFakeViewer : public TLogViewer {
public:
    QStringList Lines;
    QList<int> Types;
    bool OffMainThread = false;
    void AddMsg(const QString& S, int AType) override
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            OffMainThread = true;
        Lines << S;
        Types << AType;
    }
    void ShowViewer() override {}
    void HideViewer() override {}
    quintptr ViewerHandle() const override { return 1; }
};

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        Logger().SetViewer(&fViewer);
        Logger().SetActive(true);
    }
    void TearDown() override
    {
        Logger().SetFileName(QString());
        Logger().SetActive(true);
        Logger().SetViewer(nullptr);
    }
    QString Path(const QString& rel) const { return fDir.filePath(rel); }
    static QByteArray Read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir fDir;
    TFakeViewer fViewer;
};

}  // namespace logger_test
using namespace logger_test;

TEST(LoggerLine, Prefixes)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    const QString stamp = QLocale::system().toString(t.date(), QLocale::ShortFormat);
    EXPECT_EQ(TLogger::FormatLine(QStringLiteral("plain"), false, 0, t), QStringLiteral("plain"));
    EXPECT_EQ(TLogger::FormatLine(QStringLiteral("neg"), false, -4, t), QStringLiteral("neg"));
    EXPECT_EQ(TLogger::FormatLine(QStringLiteral("k"), false, 10, t), QStringLiteral("[10] k"));
    const QString stamped = TLogger::FormatLine(QStringLiteral("key"), true, 3, t);
    EXPECT_TRUE(stamped.startsWith(QStringLiteral("[3] (") + stamp + u' ')) << stamped.toStdString();
    EXPECT_TRUE(stamped.endsWith(QStringLiteral(") key")));
    EXPECT_TRUE(stamped.contains(QStringLiteral("05"))) << stamped.toStdString();
    EXPECT_EQ(DebugLogFileName(QStringLiteral("/home/anna/Desktop/"), t),
              QStringLiteral("/home/anna/Desktop/Debug_Quillet/Debug_Quillet_07-03-2024_14.05.txt"));
}

TEST_F(LoggerTest, WritesUtf8LinesAfterOneByteOrderMark)
{
    const QString file = Path(QStringLiteral("deep/er/log.txt"));
    Logger().SetFileName(file);
    ASSERT_EQ(Logger().FileName(), file);
    Logger().Add(QString::fromUtf8("first — ü"));
    Logger().Add(QStringLiteral("second"), false, 8);
    Logger().Add(QStringLiteral("third"), false, -1);
    EXPECT_EQ(Read(file), kBom + QString::fromUtf8("first — ü\r\n[8] second\r\nthird\r\n").toUtf8());
    EXPECT_EQ(fViewer.Lines, (QStringList{QString::fromUtf8("first — ü"), "[8] second", "third"}));
    EXPECT_EQ(fViewer.Types, (QList<int>{0, 8, 0}));
}

TEST_F(LoggerTest, InactiveOrNamelessLoggerWritesNothing)
{
    Logger().Add(QStringLiteral("no file yet"));
    const QString file = Path(QStringLiteral("log.txt"));
    Logger().SetFileName(file);
    Logger().SetActive(false);
    Logger().Add(QStringLiteral("inactive"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(fViewer.Lines.isEmpty());
}

TEST_F(LoggerTest, FolderThatCannotBeCreatedSwitchesLoggingOff)
{
    QFile blocker(Path(QStringLiteral("plainfile")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Logger().SetFileName(Path(QStringLiteral("plainfile/sub/log.txt")));
    EXPECT_TRUE(Logger().FileName().isEmpty());
    Logger().Add(QStringLiteral("lost"));
    EXPECT_TRUE(fViewer.Lines.isEmpty());
}

TEST_F(LoggerTest, FailedWriteDoesNotReachTheViewer)
{
    const QString file = Path(QStringLiteral("log.txt"));
    Logger().SetFileName(file);
    ASSERT_TRUE(QDir().mkpath(file));  // a folder where the file should be
    Logger().Add(QStringLiteral("cannot be written"));
    EXPECT_TRUE(fViewer.Lines.isEmpty());
}

TEST_F(LoggerTest, SecondStartContinuesTheLogAfterASeparator)
{
    const QString file = Path(QStringLiteral("log.txt"));
    Logger().SetFileName(file);
    Logger().Add(QStringLiteral("first run"));
    Logger().SetFileName(file);
    Logger().Add(QStringLiteral("second run"));
    EXPECT_EQ(Read(file), kBom + "first run\r\n" + QByteArray(LogSeparatorLine) + "\r\nsecond run\r\n");
    // An empty file left behind gets its byte-order mark with the first line.
    const QString empty = Path(QStringLiteral("empty.txt"));
    QFile(empty).open(QIODevice::WriteOnly);
    Logger().SetFileName(empty);
    Logger().Add(QStringLiteral("x"));
    EXPECT_EQ(Read(empty), kBom + "x\r\n");
}

TEST_F(LoggerTest, LongTextsAreCutAndTheRestCounted)
{
    const QString file = Path(QStringLiteral("long.txt"));
    Logger().SetFileName(file);
    const qsizetype max = TLogger::MaxLoggedChars;
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // one character, two code units
    const struct {
        const char* What;
        QString Text;
        QString Kept;
    } cases[] = {
        {"just at the bound", QString(max, u'a'), QString(max, u'a')},
        {"one beyond", QString(max + 1, u'b'), QString(max, u'b') + QStringLiteral(" ... (1 more characters)")},
        {"a megabyte", QString(512 * 1024, u'c'),
         QString(max, u'c') + QStringLiteral(" ... (%1 more characters)").arg(512 * 1024 - max)},
        {"a pair across the bound", QString(max - 1, u'd') + pair + QStringLiteral("ee"),
         QString(max - 1, u'd') + QStringLiteral(" ... (4 more characters)")},
    };
    QByteArray expected = kBom;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        fViewer.Lines.clear();
        Logger().Add(c.Text, false, 0);
        ASSERT_EQ(fViewer.Lines.size(), 1);
        EXPECT_EQ(fViewer.Lines.first(), c.Kept);
        expected += c.Kept.toUtf8() + "\r\n";
    }
    EXPECT_EQ(Read(file), expected);
}

TEST_F(LoggerTest, EightThreadsWriteWholeLinesInTheirOrder)
{
    const QString file = Path(QStringLiteral("threads.txt"));
    Logger().SetFileName(file);
    constexpr int kThreads = 8, kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Logger().Add(QStringLiteral("thread %1 line %2 padding-padding-padding").arg(t).arg(i), false, t % 11);
        });
    for (auto& th : threads)
        th.join();

    const QByteArray data = Read(file);
    ASSERT_TRUE(data.startsWith(kBom));
    EXPECT_EQ(data.count(kBom), 1);
    const QList<QByteArray> lines = data.mid(3).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    std::map<int, int> next;
    for (int n = 0; n < kThreads * kLines; ++n) {
        QByteArray l = lines[n];
        ASSERT_TRUE(l.endsWith('\r')) << n;
        l.chop(1);
        const qsizetype at = l.indexOf("thread ");
        ASSERT_GE(at, 0) << l.constData();
        const QList<QByteArray> words = l.mid(at).split(' ');
        ASSERT_EQ(words.size(), 5) << l.constData();
        const int t = words[1].toInt(), i = words[3].toInt();
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    }

    // The viewer receives every line, on the GUI thread only, each thread's in order.
    for (int spin = 0; spin < 1000 && fViewer.Lines.size() < kThreads * kLines; ++spin)
        QCoreApplication::processEvents();
    ASSERT_EQ(fViewer.Lines.size(), kThreads * kLines);
    EXPECT_FALSE(fViewer.OffMainThread);
    std::map<int, int> seen;
    for (const QString& l : fViewer.Lines) {
        const QStringList w = l.mid(l.indexOf(QStringLiteral("thread "))).split(u' ');
        EXPECT_EQ(w[3].toInt(), seen[w[1].toInt()]++);
    }
}

TEST_F(LoggerTest, DebugLogIsPrivateAndSaysThatItRecordsTypedText)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    const QString name = DebugLogFileName(fDir.path(), t);
    // A log of an earlier start in the same minute, readable by others.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(name).absolutePath()));
    {
        QFile old(name);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier\r\n");
    }
    QFile::setPermissions(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QFile::setPermissions(QFileInfo(name).absolutePath(), QFileDevice::Permissions(0x7755));
    StartDebugLog(fDir.path(), t);
    Logger().Add(QStringLiteral("typed"));
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    const QString text = QString::fromUtf8(Read(name));
    const qsizetype notice = text.indexOf(QString::fromLatin1(DebugLogNotice));
    EXPECT_GT(notice, text.indexOf(QLatin1String(LogSeparatorLine))) << text.toStdString();
    EXPECT_LT(notice, text.indexOf(QStringLiteral("typed")));

    // A new log starts with the notice and is private from its first byte.
    Logger().SetFileName(QString());
    const QString fresh = DebugLogFileName(fDir.path(), t.addSecs(120));
    StartDebugLog(fDir.path(), t.addSecs(120));
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(QString::fromUtf8(Read(fresh)).section(u'\n', 0, 0).contains(QString::fromLatin1(DebugLogNotice)));
}
