// Clipboard utilities: CF_HTML text as pure functions, and putting and reading the
// clipboard of the simulated desktop.

#include "input/ClipboardUtils.h"
#include "platform/sim/SimDesktop.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeData>
#include <gtest/gtest.h>

namespace {

int Offset(const QByteArray& cf, const char* label)
{
    const qsizetype at = cf.indexOf(label);
    return at < 0 ? -1 : cf.mid(at + qsizetype(strlen(label)), 8).toInt();
}

TEST(CFHtml, OffsetsCountBytes)
{
    struct TCase {
        QByteArray Fragment;
        int EndHTML, EndFragment;
    };
    const TCase cases[] = {
        {"", 301, 269},
        {"<b>", 304, 272},
        {QString::fromUtf8("<i>Grüße ☕</i>").toUtf8(), 301 + 18, 269 + 18}, // 14 characters, 18 bytes
    };
    for (const TCase& c : cases) {
        const QByteArray cf = MakeHTMLClipboardText(c.Fragment);
        EXPECT_EQ(cf.size(), c.EndHTML) << c.Fragment.constData();
        EXPECT_EQ(Offset(cf, "StartHTML:"), 97);
        EXPECT_EQ(Offset(cf, "EndHTML:"), c.EndHTML);
        EXPECT_EQ(Offset(cf, "StartFragment:"), 269);
        EXPECT_EQ(Offset(cf, "EndFragment:"), c.EndFragment);
        // The offsets point where they say.
        EXPECT_EQ(cf.mid(97, 15), "<!DOCTYPE HTML ");
        EXPECT_EQ(cf.mid(269, c.Fragment.size()), c.Fragment);
        EXPECT_TRUE(cf.mid(c.EndFragment).startsWith("<!--EndFragment-->"));
        EXPECT_EQ(ExtractHTMLFragment(cf), c.Fragment);
    }
    EXPECT_TRUE(MakeHTMLClipboardText("").contains("<!--StartFragment--><!--EndFragment-->"));
    EXPECT_TRUE(MakeHTMLClipboardText("x").startsWith("Version:1.0\r\nStartHTML:00000097\r\nEndHTML:00000302\r\n"));
}

TEST(CFHtml, FragmentsAndBodies)
{
    const QByteArray word = "Version:1.0\r\n<html xmlns:o><head><meta name=Generator content=Word.Document>"
                            "<style>p{}</style></head><body><!--StartFragment--><p>Hi</p><!--EndFragment--></body></html>";
    EXPECT_EQ(ExtractHTMLFragment(word),
              "<html xmlns:o><head><meta name=Generator content=Word.Document><style>p{}</style></head><body><p>Hi</p>");
    EXPECT_EQ(ExtractHTMLFragment("<!--STARTFRAGMENT-->x<!--endFragment-->"), "x");
    EXPECT_EQ(ExtractHTMLFragment("no markers"), "");
    EXPECT_EQ(ExtractHTMLFragment("only <!--EndFragment-->"), "");

    EXPECT_EQ(ExtractHTMLBody("<html><BODY>Gr\xC3\xBC\xC3\x9F" "e</BODY></html>"), QString::fromUtf8("Grüße"));
    EXPECT_EQ(ExtractHTMLBody("<body>x</body>"), "x");
    EXPECT_EQ(ExtractHTMLBody("<body class=a>x</body>"), "<body class=a>x");
    EXPECT_EQ(ExtractHTMLBody("plain"), "plain");
    EXPECT_EQ(ExtractHTMLBody("<body>\xFF\xFE</body>"), QString::fromLatin1("\xFF\xFE")); // not UTF-8: as it is
}

class SimClipboard : public ::testing::Test {
protected:
    void SetUp() override { Sim.Install(); }
    TSimDesktop Sim;
};

TEST_F(SimClipboard, PutsEveryPartAndReadsThemBack)
{
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(SetDataToClipboard("plain", "{\\rtf1 x}", "<b>x</b>", picture));
    const auto data = Sim.Clipboard().MimeData();
    EXPECT_EQ(data->text(), "plain");
    EXPECT_EQ(data->data(MimeRichText), "{\\rtf1 x}");
    EXPECT_EQ(data->data(MimeHTML), "<b>x</b>");
    EXPECT_TRUE(QImage::fromData(data->data(MimePNG), "PNG").pixelColor(1, 1) == QColor(Qt::red));

    TClipboardContent c = GetDataFromClipboard(true, true);
    EXPECT_EQ(c.Text, "plain");
    EXPECT_EQ(c.RTF, "{\\rtf1 x}");
    EXPECT_EQ(c.HTML, "<b>x</b>");
    EXPECT_EQ(c.PictureExt, ".png");
    c = GetDataFromClipboard(true, false); // text present, no formats: no picture
    EXPECT_TRUE(c.RTF.isEmpty());
    EXPECT_TRUE(c.Picture.isEmpty());
}

TEST_F(SimClipboard, RichTextWithoutTextAndPublishedCFHtml)
{
    auto* data = new QMimeData;
    data->setData(MimeRichText, "{\\rtf1 y}");
    data->setData(MimeHTML, MakeHTMLClipboardText("<i>y</i>"));
    Sim.Clipboard().SetMimeData(data);
    TClipboardContent c = GetDataFromClipboard(false, true);
    EXPECT_TRUE(c.RTF.isEmpty()); // RTF only with text
    EXPECT_EQ(c.HTML, "<i>y</i>");
    const auto copy = Sim.Clipboard().MimeData();
    c = GetDataFromDataObject(*copy); // a dropped object keeps its RTF
    EXPECT_EQ(c.RTF, "{\\rtf1 y}");
}

TEST_F(SimClipboard, NothingToPutOrRefusedAnswersFalse)
{
    Sim.SetClipboardText("old");
    EXPECT_FALSE(SetDataToClipboard({}, {}, {}, {}));
    EXPECT_FALSE(Sim.Clipboard().MimeData()->hasText()); // emptied
    Sim.SetClipboardText("secret");
    Sim.SetClipboardRefuses(true);
    EXPECT_FALSE(SetDataToClipboard("phrase", {}, {}, {}));
    EXPECT_EQ(Sim.Clipboard().MimeData()->text(), "secret");
}

TEST_F(SimClipboard, WaitingForTheTargetToFetch)
{
    const HWND w = Sim.CreateWindow("Target");
    SetDataToClipboard("x", {}, {}, {});
    Sim.After(30, [&] { Sim.Press("Ctrl+V"); });
    const qint64 t0 = Sim.Now();
    EXPECT_TRUE(WaitForClipboard());
    EXPECT_EQ(Sim.Now() - t0, 30);
    EXPECT_EQ(Sim.WindowText(w), "x");
    SetDataToClipboard("y", {}, {}, {});
    const qint64 t1 = Sim.Now();
    EXPECT_FALSE(WaitForClipboard()); // nobody pastes
    EXPECT_EQ(Sim.Now() - t1, ClipboardWaitMs);
}

TEST_F(SimClipboard, SaveAndRestoreOnlyWhenSwitchedOnOrForced)
{
    Sim.SetClipboardText("mine");
    SaveClipboard(false);
    Sim.SetClipboardText("phrase");
    RestoreClipboard(false);
    EXPECT_EQ(Sim.Clipboard().MimeData()->text(), "phrase");
    SetClipboardSaveSwitch(true);
    Sim.SetClipboardText("mine");
    SaveClipboard(false);
    Sim.SetClipboardText("phrase");
    RestoreClipboard(false);
    EXPECT_EQ(Sim.Clipboard().MimeData()->text(), "phrase"); // put back a moment later
    FinishClipboardRestore();
    EXPECT_EQ(Sim.Clipboard().MimeData()->text(), "mine");
    SetClipboardSaveSwitch(false);
}

TEST_F(SimClipboard, TheViewerReportsABurstOnce)
{
    TClipboardViewer viewer;
    int reports = 0;
    viewer.OnClipboardChanged = [&](TClipboardViewer*) { ++reports; };
    Sim.SetClipboardText("a");
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewer.ChangePending()); // not connected
    viewer.SetConnected(true);
    Sim.SetClipboardText("b");
    Sim.SetClipboardText("c");
    SetDataToClipboard("d", {}, {}, {});
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer.ChangePending());
    EXPECT_EQ(reports, 0);
    viewer.DrawTimerTick();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(viewer.ChangePending());
    viewer.Reconnect();
    EXPECT_TRUE(viewer.Connected());
    viewer.SetConnected(false);
    Sim.SetClipboardText("e");
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewer.ChangePending());
}

} // namespace
