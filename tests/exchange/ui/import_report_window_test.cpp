// The window that tells what an import brought in and left out, on the offscreen
// platform: the sum by reason in the user's words, each line left out, and a window
// that does not hold the program up.

#include "exchange/ui/ImportReportWindow.h"

#include "QuilletTestPaths.h"
#include "core/FTLanguage.h"
#include "exchange/ImportText.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace import_report_window_test {

class ImportReportWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
        FTLanguage().SetCurrentLanguage(0);
    }
};

TEST_F(ImportReportWindowTest, TellsTheSumByReasonAndEachLineLeftOut)
{
    TImportReport r;
    r.FileName = QStringLiteral("mine.ahk");
    r.Imported = 30;
    r.Leave(TLeftOutReason::Code, 34, QStringLiteral(":X:code::MsgBox hi"));
    r.Leave(TLeftOutReason::Code, 35, QStringLiteral("::run::"));
    r.Leave(TLeftOutReason::NotUnderstood, 38, QStringLiteral("::unk:"));
    r.Leave(TLeftOutReason::Duplicate, 3);
    TImportReportWindow* w = TImportReportWindow::Show(r);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->isModal());
    EXPECT_EQ(w->objectName(), QStringLiteral("ImportReport"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Import Report"));
    auto* summary = w->findChild<QLabel*>(QStringLiteral("ReportSummary"));
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->text(), QStringLiteral("Imported from mine.ahk: 30 phrases.\nLeft out:\n  2 hotstrings that run code\n"
                                              "  1 lines not understood\n"
                                              "  3 duplicates of phrases already in the library removed"));
    auto* lines = w->findChild<QPlainTextEdit*>(QStringLiteral("ReportLines"));
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->toPlainText(), QStringLiteral("Line 34: :X:code::MsgBox hi  (runs code)\nLine 35: ::run::  (runs code)\n"
                                                   "Line 38: ::unk:  (not understood)"));
    // OK closes it, and the window goes.
    QPointer<TImportReportWindow> alive(w);
    auto* ok = w->findChild<QPushButton*>(QStringLiteral("OKBtn"));
    ASSERT_TRUE(ok);
    QTest::mouseClick(ok, Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
}

TEST_F(ImportReportWindowTest, NothingLeftOutShowsTheSumAlone)
{
    TImportReport r;
    r.FileName = QStringLiteral("list.glo");
    r.Imported = 4;
    TImportReportWindow w(r);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("ReportSummary"))->text(), QStringLiteral("Imported from list.glo: 4 phrases."));
    EXPECT_TRUE(w.findChild<QPlainTextEdit*>(QStringLiteral("ReportLines"))->isHidden());
}

} // namespace import_report_window_test
