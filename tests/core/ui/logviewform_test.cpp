#include "core/ui/LogViewForm.h"

#include <QCheckBox>
#include <QFrame>
#include <QClipboard>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {
// A left click near a widget's left edge (a check box's indicator), with the
// given modifiers held.
void Click(QWidget* w, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF local(qMin(8, w->width() / 2), w->height() / 2);
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, mods);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, mods);
    QApplication::sendEvent(w, &release);
}

QStringList Listed(const TLogForm& f)
{
    QStringList r;
    for (int i = 0; i < f.List->Count(); ++i)
        r << f.List->Line(i);
    return r;
}
}  // namespace

TEST(LogViewForm, LayoutAndCategories)
{
    TLogForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Log viewer"));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form.size(), QSize(482, 359));
    EXPECT_EQ(form.Panel1->height(), 105);
    EXPECT_EQ(form.Panel2->height(), 41);
    EXPECT_EQ(form.ClearBtn->text(), QStringLiteral("Clear"));
    const QStringList captions{"General", "Data",  "Popups", "Keys",  "AutoLearn", "Clipboard",
                               "UI",      "Stats", "Exceptions", "Caret", "Windows"};
    for (int i = 0; i < LogMsgTypeCount; ++i) {
        auto* box = form.findChild<QCheckBox*>(QStringLiteral("Dbg%1").arg(i + 1));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box, form.CheckAr[i]);
        EXPECT_EQ(box->text(), captions[i]);
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(form.ShowAr[i]);
    }
}

TEST(LogViewForm, FiltersByCategory)
{
    TLogForm form;
    form.show();
    form.AddMsg(QStringLiteral("general"), 0);
    form.AddMsg(QStringLiteral("[3] key one"), 3);
    form.AddMsg(QStringLiteral("negative"), -2);
    form.AddMsg(QStringLiteral("[8] failure"), 8);
    form.AddMsg(QStringLiteral("[3] key two"), 3);
    form.AddMsg(QStringLiteral("[42] beyond"), 42);
    EXPECT_EQ(form.List->Count(), 6);
    EXPECT_EQ(form.List->CurrentRow(), 5);

    // Ctrl+click on "Keys" shows that category alone.
    Click(form.CheckAr[3], Qt::ControlModifier);
    for (int i = 0; i < LogMsgTypeCount; ++i)
        EXPECT_EQ(form.CheckAr[i]->isChecked(), i == 3) << i;
    EXPECT_EQ(Listed(form), (QStringList{"[3] key one", "[3] key two"}));
    EXPECT_EQ(form.List->CurrentRow(), 1);

    // A plain click on another box adds that category back.
    Click(form.CheckAr[0]);
    EXPECT_EQ(Listed(form), (QStringList{"general", "[3] key one", "negative", "[3] key two", "[42] beyond"}));
    Click(form.CheckAr[3]);
    EXPECT_EQ(Listed(form), (QStringList{"general", "negative", "[42] beyond"}));

    // A hidden category still keeps its new lines for later.
    form.AddMsg(QStringLiteral("[3] key three"), 3);
    EXPECT_EQ(form.List->Count(), 3);
    Click(form.CheckAr[3]);
    EXPECT_EQ(form.List->Count(), 6);

    Click(form.ClearBtn);
    EXPECT_EQ(form.List->Count(), 0);
    EXPECT_TRUE(form.Messages.empty());
}

TEST(LogViewForm, KeepsOnlyTheLastLines)
{
    TLogForm form;
    // Keys hidden: the list holds fewer lines than the form keeps.
    form.ShowAr[3] = false;
    form.CheckAr[3]->setChecked(false);
    const int total = TLogForm::MaxLines + 2500;
    for (int i = 0; i < total; ++i)
        form.AddMsg(QStringLiteral("line %1").arg(i), i % 2 == 0 ? 0 : 3);
    ASSERT_EQ(int(form.Messages.size()), TLogForm::MaxLines);
    EXPECT_EQ(form.Messages.front().first, QStringLiteral("line %1").arg(total - TLogForm::MaxLines));
    EXPECT_EQ(form.Messages.back().first, QStringLiteral("line %1").arg(total - 1));
    EXPECT_EQ(form.List->Count(), TLogForm::MaxLines / 2);
    EXPECT_EQ(form.List->Line(0), QStringLiteral("line %1").arg(total - TLogForm::MaxLines));
    // Showing the hidden category lists what was kept of it, and no more.
    Click(form.CheckAr[3]);
    EXPECT_EQ(form.List->Count(), TLogForm::MaxLines);
    EXPECT_EQ(form.List->Line(form.List->Count() - 1), QStringLiteral("line %1").arg(total - 1));
}

// A long line after short ones is not cut: every row is as wide as the widest line. The
// list shows the newest line once the event loop has passed.
TEST(LogViewForm, LongLinesShowWholeAndTheListFollowsTheNewestLine)
{
    TLogForm form;
    form.show();
    for (int i = 0; i < 200; ++i)
        form.AddMsg(QStringLiteral("short %1").arg(i), 0);
    const QString longLine = QStringLiteral("a long line ") + QString(300, u'w');
    form.AddMsg(longLine, 0);
    form.AddMsg(QStringLiteral("short again"), 0);
    EXPECT_EQ(form.List->CurrentRow(), form.List->Count() - 1);
    QCoreApplication::processEvents();
    const int needed = form.List->fontMetrics().horizontalAdvance(longLine);
    for (int row : {0, 200, 201})
        EXPECT_GE(form.List->LineRect(row).width(), needed) << row;
    EXPECT_GT(form.List->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(form.List->verticalScrollBar()->value(), form.List->verticalScrollBar()->maximum());
    EXPECT_TRUE(form.List->viewport()->rect().intersects(form.List->LineRect(201)));
}

// The debug log's viewer is hidden most of the time: it keeps the lines without
// measuring them, and on showing (the first time, and again after it was put away)
// every row is as wide as the widest line and the newest line is in view.
TEST(LogViewForm, LinesListedWhileHiddenAreMeasuredWhenTheViewerShows)
{
    TLogForm form;
    const QString longLine = QStringLiteral("a long line ") + QString(300, u'w');
    const int needed = form.List->fontMetrics().horizontalAdvance(longLine);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 200; ++i)
            form.AddMsg(QStringLiteral("short %1").arg(i), 0);
        form.AddMsg(longLine, 0);
        form.AddMsg(QStringLiteral("short again"), 0);
        QCoreApplication::processEvents();
        if (round == 0) {
            EXPECT_LT(form.List->LineRect(0).width(), needed) << "measured while never shown";
        }
        form.ShowViewer();
        const int last = form.List->Count() - 1;
        for (int row : {0, last - 1, last})
            EXPECT_GE(form.List->LineRect(row).width(), needed) << row;
        EXPECT_EQ(form.List->verticalScrollBar()->value(), form.List->verticalScrollBar()->maximum());
        EXPECT_TRUE(form.List->viewport()->rect().intersects(form.List->LineRect(last)));
        form.HideViewer();
        form.List->Clear();
    }
}

TEST(LogViewForm, KeepsABoundedAmountOfText)
{
    TLogForm form;
    // Long lines: the byte bound is reached long before the line bound.
    const qsizetype chars = 100 * 1024;
    const int total = int(TLogForm::MaxBytes / (chars * 2)) * 3;
    for (int i = 0; i < total; ++i)
        form.AddMsg(QStringLiteral("%1 ").arg(i, 6) + QString(chars - 7, u'x'), i % 2 == 0 ? 0 : 3);
    qint64 held = 0;
    for (const auto& m : form.Messages)
        held += qint64(m.first.size()) * 2;
    EXPECT_EQ(held, form.KeptBytes());
    EXPECT_LE(form.KeptBytes(), TLogForm::MaxBytes);
    EXPECT_GT(form.KeptBytes(), TLogForm::MaxBytes - chars * 2);
    EXPECT_EQ(form.List->Count(), int(form.Messages.size()));
    EXPECT_TRUE(form.Messages.back().first.startsWith(QStringLiteral("%1 ").arg(total - 1, 6)));
    EXPECT_EQ(form.List->Line(0), form.Messages.front().first);
    // Clearing gives the room back whole; short lines are then kept by the line bound.
    form.ClearBtn->click();
    EXPECT_EQ(form.KeptBytes(), 0);
    form.AddMsg(QStringLiteral("short"), 0);
    EXPECT_EQ(form.KeptBytes(), 10);
}

TEST(LogViewForm, ReceivesTheLoggersLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        TLogForm form;
        EXPECT_EQ(Logger().Viewer(), &form);
        Logger().SetFileName(dir.filePath(QStringLiteral("log.txt")));
        Logger().Add(QStringLiteral("hello viewer"), false, 5);
        EXPECT_EQ(Listed(form), QStringList{"[5] hello viewer"});
        Logger().ShowViewer();
        EXPECT_TRUE(form.isVisible());
        EXPECT_NE(Logger().ViewerHandle(), 0u);
        Logger().HideViewer();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(Logger().Viewer(), nullptr);
    EXPECT_EQ(Logger().ViewerHandle(), 0u);
    Logger().Add(QStringLiteral("no viewer any more"));
    Logger().SetFileName(QString());
}

namespace {
void Key(QWidget* w, int K, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, K, mods);
    QApplication::sendEvent(w, &press);
}

// The line at the top of the list's view.
QString TopLine(const TLogForm& f)
{
    for (int row = 0; row < f.List->Count(); ++row)
        if (f.List->LineRect(row).bottom() >= 0)
            return f.List->Line(row);
    return QString();
}
}  // namespace

// Lines of a hidden category push the oldest listed lines out: the list keeps showing
// and selecting the lines the user moved to.
TEST(LogViewForm, TheLinesTheUserLooksAtStayInViewWhileTheOldestGo)
{
    TLogForm form;
    form.show();
    for (int i = 0; i < TLogForm::MaxLines; ++i)
        form.AddMsg(QStringLiteral("line %1").arg(i), 0);
    Click(form.CheckAr[3]);
    QCoreApplication::processEvents();
    Key(form.List, Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        Key(form.List, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    const int row = form.List->CurrentRow();
    ASSERT_GT(row, 20);
    const QString current = form.List->Line(row);
    const QString top = TopLine(form);
    ASSERT_NE(top, QStringLiteral("line 0"));

    for (int i = 0; i < 5; ++i)
        form.AddMsg(QStringLiteral("[3] hidden %1").arg(i), 3);
    QCoreApplication::processEvents();
    ASSERT_EQ(form.List->Count(), TLogForm::MaxLines - 5);
    EXPECT_EQ(form.List->Line(0), QStringLiteral("line 5"));
    EXPECT_EQ(form.List->CurrentRow(), row - 5);
    EXPECT_EQ(form.List->Line(form.List->CurrentRow()), current);
    EXPECT_EQ(TopLine(form), top);

    // A listed line brings the view back to the newest.
    form.AddMsg(QStringLiteral("newest"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.List->Line(form.List->CurrentRow()), QStringLiteral("newest"));
    EXPECT_EQ(form.List->verticalScrollBar()->value(), form.List->verticalScrollBar()->maximum());
}

// A click selects the line under the pointer, the keys move the selection, and Ctrl+C
// copies the selected line whole, also one longer than the list paints.
TEST(LogViewForm, ClickKeysAndCopy)
{
    TLogForm form;
    form.show();
    const QString longLine = QStringLiteral("long ") + QString(TLogList::ShownChars * 2, u'z');
    form.AddMsg(QStringLiteral("first"), 0);
    form.AddMsg(longLine, 0);
    form.AddMsg(QStringLiteral("third"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.List->CurrentRow(), 2);

    const QRect first = form.List->LineRect(0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(first.center()), form.List->viewport()->mapToGlobal(QPointF(first.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.List->viewport(), &press);
    EXPECT_EQ(form.List->CurrentRow(), 0);

    Key(form.List, Qt::Key_Down);
    EXPECT_EQ(form.List->CurrentRow(), 1);
    Key(form.List, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), longLine);
    Key(form.List, Qt::Key_End);
    EXPECT_EQ(form.List->CurrentRow(), 2);
    Key(form.List, Qt::Key_Home);
    EXPECT_EQ(form.List->CurrentRow(), 0);
    Key(form.List, Qt::Key_Up);
    EXPECT_EQ(form.List->CurrentRow(), 0);
}

// The viewer as a user sees it, full of lines of several kinds with a long one among
// them: rendered only with QUILLET_SCREENSHOT_DIR set (on a real X server).
TEST(LogViewForm, Screenshot)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR not set";
    TLogForm form;
    for (int i = 0; i < TLogForm::MaxLines; ++i)
        form.AddMsg(QStringLiteral("[3] (15.12.2026 08:%1:00) Key down: 0x%2").arg(i % 60, 2, 10, QLatin1Char('0')).arg(i, 4, 16, QLatin1Char('0')),
                    3);
    form.AddMsg(QStringLiteral("[1] (15.12.2026 09:00:00) Saving file: /home/anna/Documents/Quillet/phrases.phr"), 1);
    form.AddMsg(QStringLiteral("[8] (15.12.2026 09:00:01) Unexpected Error: a long line that goes on ") +
                    QString(40, u'-') + QStringLiteral(" to its end"),
                8);
    form.AddMsg(QStringLiteral("(15.12.2026 09:00:02) Quillet enabled [0]"), 0);
    form.ShowViewer();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(200);
    EXPECT_TRUE(form.grab().save(QDir(dir).filePath(QStringLiteral("log-viewer.png"))));
}

// The program's viewer is made only when the user first opens it: the lines logged
// before are kept meanwhile (within the form's limits) and listed once it shows.
TEST(LogViewForm, TheViewerIsMadeWhenFirstOpenedWithTheLinesLoggedBefore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Logger().SetFileName(dir.filePath(QStringLiteral("log.txt")));
    {
        TLogFormOnDemand viewer;
        EXPECT_EQ(Logger().Viewer(), &viewer);
        for (int i = 0; i < TLogForm::MaxLines + 2; ++i)
            Logger().Add(QStringLiteral("line %1").arg(i), false, 5);
        EXPECT_EQ(viewer.Form(), nullptr);
        EXPECT_EQ(Logger().ViewerHandle(), 0u);
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_NE(w->objectName(), QStringLiteral("LogForm"));

        Logger().ShowViewer();
        ASSERT_NE(viewer.Form(), nullptr);
        const TLogForm& form = *viewer.Form();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(Logger().Viewer(), viewer.Form());
        const QStringList listed = Listed(form);
        ASSERT_EQ(listed.size(), TLogForm::MaxLines);
        EXPECT_EQ(listed.first(), QStringLiteral("[5] line 2")); // the two oldest went
        EXPECT_EQ(listed.last(), QStringLiteral("[5] line %1").arg(TLogForm::MaxLines + 1));
        Logger().Add(QStringLiteral("after"), false, 5);
        EXPECT_EQ(Listed(form).last(), QStringLiteral("[5] after"));
        Logger().HideViewer();
        EXPECT_FALSE(form.isVisible());
    }
    EXPECT_EQ(Logger().Viewer(), nullptr);
    Logger().SetFileName(QString());
}
