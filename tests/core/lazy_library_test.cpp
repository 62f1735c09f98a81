// Libraries opened on their first use: a missing one answers no function and says why
// in its error and in the log; a present one answers its functions, once opened for
// every thread that asks at the same moment.

#include "core/LazyLibrary.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <thread>
#include <vector>
#include <zlib.h>

namespace lazy_library_test {

class LazyLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        Logger().SetActive(true);
        Logger().SetFileName(fDir.filePath(QStringLiteral("log.txt")));
    }
    void TearDown() override { Logger().SetFileName(QString()); }
    QString Log() const
    {
        QFile f(fDir.filePath(QStringLiteral("log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QTemporaryDir fDir;
};

} // namespace lazy_library_test
using namespace lazy_library_test;

TEST_F(LazyLibraryTest, AMissingLibraryAnswersNoFunctionAndSaysWhyOnce)
{
    TLazyLibrary missing("the test library", "libquillet-not-there.so.7");
    EXPECT_EQ(missing.Symbol("anything"), nullptr);
    EXPECT_EQ(missing.Symbol("anything_else"), nullptr);
    const QString error = missing.ErrorText();
    EXPECT_TRUE(error.startsWith(QStringLiteral("the test library (libquillet-not-there.so.7) cannot be loaded: ")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("libquillet-not-there.so.7: cannot open shared object file")))
        << error.toStdString();
    // One line in the log, as an error.
    const QString log = Log();
    EXPECT_EQ(log.count(QStringLiteral("cannot be loaded")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("[8] ("))) << log.toStdString();
}

TEST_F(LazyLibraryTest, APresentLibraryAnswersItsFunctionsAndNamesAMissingOne)
{
    TLazyLibrary zlib("the compression library", "libz.so.1");
    const auto version = zlib.Function<decltype(&zlibVersion)>("zlibVersion");
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), zlibVersion());
    EXPECT_STREQ(zlib.Error(), "");
    EXPECT_EQ(zlib.Symbol("quillet_no_such_function"), nullptr);
    EXPECT_TRUE(Log().contains(QStringLiteral("the compression library (libz.so.1) has no function quillet_no_such_function")))
        << Log().toStdString();
}

TEST_F(LazyLibraryTest, ThreadsAskingAtOnceShareOneOpening)
{
    TLazyLibrary zlib("the compression library", "libz.so.1");
    std::vector<void*> found(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&zlib, &found, i] { found[i] = zlib.Symbol("crc32"); });
    for (std::thread& t : threads)
        t.join();
    for (void* f : found)
        EXPECT_EQ(f, found.front());
    EXPECT_NE(found.front(), nullptr);
    EXPECT_EQ(Log().count(QStringLiteral("Loaded the compression library")), 1) << Log().toStdString();
}
