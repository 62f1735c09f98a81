// The main road on a real X server: the user (xdotool) types an abbreviation into
// the target editor, the program (its main window, in this process, on the X11
// desktop) erases it and writes the phrase, and the editor holds exactly the text;
// with and without a window manager, on US, German and French layouts.

#include "X11Road.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace {

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

const QString kType = QStringLiteral("type");
const QString kKey = QStringLiteral("key");

const TX11PhraseSpec kBtw{QStringLiteral("btw"), QStringLiteral("by the way")};
const TX11PhraseSpec kCafe{QStringLiteral("cg"), QStringLiteral("{#pasteoptions -method kbk}café ☕ Grüße")};
const TX11PhraseSpec kHotkey{QString(), QStringLiteral("hotkey phrase"), 0x0C50}; // Ctrl+Alt+P

struct TRoadCase {
    const char* Name;
    const char* Layout;
    bool WindowManager;
    std::vector<QStringList> Actions; // xdotool invocations, in order
    QString Expected;                 // what the editor holds afterwards
};

void PrintTo(const TRoadCase& c, std::ostream* os)
{
    *os << c.Name;
}

class X11Road : public ::testing::TestWithParam<TRoadCase> {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
    }
    void TearDown() override
    {
        Env().StopWindowManager();
        Env().SetLayout(QStringLiteral("us"));
    }
};

TEST_P(X11Road, TheEditorHoldsExactlyThePhrase)
{
    const TRoadCase& c = GetParam();
    ASSERT_TRUE(Env().SetLayout(QString::fromLatin1(c.Layout)));
    if (c.WindowManager) {
        ASSERT_TRUE(Env().StartWindowManager());
    }
    TX11Road road;
    ASSERT_TRUE(road.Desk) << road.Error.toStdString();
    for (const TX11PhraseSpec& p : {kBtw, kCafe, kHotkey})
        road.Phrase(p);
    TTargetEditor editor;
    ASSERT_TRUE(editor.Started());
    ASSERT_TRUE(road.Start());
    ASSERT_TRUE(editor.Focus());
    for (const QStringList& a : c.Actions)
        Env().Xdotool(a);
    EXPECT_TRUE(editor.WaitForText(c.Expected)) << editor.Text().toStdString() << "\n"
                                                << road.Log.join(QLatin1Char('\n')).right(3000).toStdString();
    EXPECT_TRUE(WaitUntil([&] { return !road.Wnd->Input.fisPasting; }));
    // The program's own keys never came back as typing: no expansion follows.
    EXPECT_EQ(road.Desk->OwnKeyCounts().Unseen, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, X11Road,
    ::testing::Values(
        TRoadCase{"ClipboardPaste", "us", true, {{kType, "x btw "}}, "x by the way "},
        TRoadCase{"ClipboardPasteWithoutWindowManager", "us", false, {{kType, "x btw "}}, "x by the way "},
        TRoadCase{"KeyByKeyNonAscii", "us", true, {{kType, "x cg "}}, "x café ☕ Grüße "},
        // Enter reaches the editor: it is erased with the abbreviation and typed again.
        TRoadCase{"EnterEndsTheAbbreviation", "us", true, {{kType, "x btw"}, {kKey, "Return"}}, "x by the way\n"},
        TRoadCase{"HotkeyInsertsItsPhrase", "us", true, {{kType, "x "}, {kKey, "ctrl+alt+p"}}, "x hotkey phrase"},
        TRoadCase{"CorrectedAbbreviation", "us", true, {{kType, "btx"}, {kKey, "BackSpace"}, {kType, "w "}},
                  "by the way "},
        TRoadCase{"GermanClipboardPaste", "de", true, {{kType, "x btw "}}, "x by the way "},
        TRoadCase{"GermanKeyByKey", "de", false, {{kType, "x cg "}}, "x café ☕ Grüße "},
        TRoadCase{"FrenchClipboardPaste", "fr", true, {{kType, "x btw "}}, "x by the way "},
        TRoadCase{"FrenchKeyByKey", "fr", false, {{kType, "x cg "}}, "x café ☕ Grüße "}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
