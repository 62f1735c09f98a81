// The list kept for the next start after an end nobody watched: rescued copies and the
// requests of second starts that could not be carried out, each told once.

#include "app/RescueNotice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(RescueNotice, CopiesAndRequestsAreKeptTogetherAndToldByTheNotice)
{
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("config/rescued.json"));
    const QString copy = dir.filePath(QStringLiteral("phrases.unsaved-1.phr"));
    {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("x") == 1);
    }
    const QList<TRescuedChanges> rescued{{QStringLiteral("/home/anna/phrases.phr"), copy, QString()}};
    const QStringList requests{QStringLiteral("-execphrase={#setphrase -content new words -autotext qnew}")};
    // The list's folder is made; a request kept before the copy stays with it.
    ASSERT_TRUE(KeepRequestsNotice(list, requests));
    ASSERT_TRUE(KeepRescueNotice(list, rescued));
    ASSERT_TRUE(KeepRescueNotice(list, rescued)); // listed once
    ASSERT_EQ(ReadRescueNotice(list).size(), 1);
    EXPECT_EQ(ReadRescueNotice(list).constFirst().SavedAs, copy);
    EXPECT_EQ(ReadUnservedRequests(list), requests);
    const QString text = RescueNoticeText(ReadRescueNotice(list), ReadUnservedRequests(list));
    EXPECT_TRUE(text.contains(copy)) << text.toStdString();
    EXPECT_TRUE(text.contains(requests.constFirst())) << text.toStdString();
    // Requests alone make a notice of their own; nothing makes none.
    EXPECT_TRUE(RescueNoticeText({}, requests).contains(requests.constFirst()));
    EXPECT_TRUE(RescueNoticeText({}, {}).isEmpty());
    // A copy that is gone is not told.
    QFile::remove(copy);
    EXPECT_TRUE(ReadRescueNotice(list).isEmpty());
    EXPECT_EQ(ReadUnservedRequests(list), requests);
}
