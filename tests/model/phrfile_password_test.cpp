// File passwords: the stored form, the "pwd.xml" entry and the prompt loop.

#include "core/Scrambler.h"
#include "model/FilePassword.h"
#include "model/PhraseArchive.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>
#include <vector>

namespace phrfile_password_test {

struct ScriptedPrompt {
    std::vector<TPasswordPromptAnswer> answers;
    std::vector<TPasswordPromptRequest> requests;
    TPasswordPromptAnswer operator()(const TPasswordPromptRequest& r)
    {
        requests.push_back(r);
        if (requests.size() > answers.size())
            return {};
        return answers[requests.size() - 1];
    }
};

class FilePasswordTest : public ::testing::Test {
protected:
    void SetUp() override { SetPasswordRetryDelay(0); }
    void TearDown() override
    {
        SetPasswordPrompt(nullptr);
        SetPasswordRetryDelay(2000);
    }
};

} // namespace phrfile_password_test
using namespace phrfile_password_test;

TEST_F(FilePasswordTest, StoredFormRoundTripsAnyText)
{
    const QString cases[] = {
        QStringLiteral("secret"),
        QStringLiteral("P\u00e4ssw\u00f6rd \u00f1 \u5bc6\u7801 \U0001F511"),
        QString(90, QLatin1Char('x')) + QStringLiteral("\r\nline two"), // base64 spans lines
        QStringLiteral(" "),
    };
    for (const QString& plain : cases) {
        SCOPED_TRACE(plain.toStdString());
        const QString stored = EncodeFilePassword(plain);
        EXPECT_NE(stored, plain);
        EXPECT_EQ(DecodeFilePassword(stored), plain);
        for (const QChar c : stored) // base64 with line breaks only
            EXPECT_TRUE(c.isLetterOrNumber() || c == '+' || c == '/' || c == '=' || c == '\r' || c == '\n');
    }
    EXPECT_TRUE(EncodeFilePassword(QString()).isEmpty());
    EXPECT_TRUE(DecodeFilePassword(QString()).isEmpty());
    EXPECT_TRUE(DecodeFilePassword(QStringLiteral("not//scrambled")).isEmpty());
}

TEST_F(FilePasswordTest, PasswordEntryBytesAndRoundTrip)
{
    EXPECT_EQ(GenPasswordXML({}),
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<xml>\r\n<pwd></pwd>\r\n"
                   "<pwdonstart>0</pwdonstart>\r\n<pwdonopen>0</pwdonopen>\r\n</xml>\r\n"));

    TFilePasswordSettings s;
    s.Pwd = EncodeFilePassword(QStringLiteral("Zo\u00eb's long password that needs more than one base64 line"));
    s.OnStart = true;
    const QByteArray xml = GenPasswordXML(s);
    EXPECT_TRUE(xml.contains("<pwdonstart>-1</pwdonstart>\r\n<pwdonopen>0</pwdonopen>"));
    for (const char c : xml)
        EXPECT_GT(uchar(c), 0) << "ASCII only";
    TFilePasswordSettings back;
    ASSERT_TRUE(ParsePasswordXML(xml, back));
    EXPECT_EQ(back.Pwd, s.Pwd);
    EXPECT_TRUE(back.OnStart);
    EXPECT_FALSE(back.OnOpen);
    EXPECT_EQ(
        DecodeFilePassword(back.Pwd), QStringLiteral("Zo\u00eb's long password that needs more than one base64 line"));
}

TEST_F(FilePasswordTest, UnreadableValuesFallBackAndGarbageIsRefused)
{
    struct Case {
        const char* xml;
        bool parses;
        bool onStart;
        bool onOpen;
    } cases[] = {
        {"<xml><pwdonstart>True</pwdonstart><pwdonopen>1</pwdonopen></xml>", true, true, true},
        {"<xml><pwdonstart>yes</pwdonstart><pwdonopen>-1</pwdonopen></xml>", true, false, true},
        {"<xml><pwdonstart/><other>1</other></xml>", true, false, false},
        {"<xml><pwd>", false, false, false},
        {"\x01\x02 not xml", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        TFilePasswordSettings s;
        s.OnStart = !c.onStart; // must be overwritten on success
        QString error;
        EXPECT_EQ(ParsePasswordXML(QByteArray(c.xml), s, &error), c.parses);
        if (c.parses) {
            EXPECT_EQ(s.OnStart, c.onStart);
            EXPECT_EQ(s.OnOpen, c.onOpen);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

TEST_F(FilePasswordTest, EntryInsideTheArchive)
{
    const QString stored = EncodeFilePassword(QStringLiteral("letmein"));
    auto w = TPhraseArchive::Create(ScramblerKey);
    ASSERT_TRUE(SavePasswordEntry(*w, stored, false, true));
    auto r = TPhraseArchive::OpenBytes(w->Finish(), ScramblerKey);
    ASSERT_TRUE(r);
    QString pwd;
    bool onStart = true, onOpen = false;
    EXPECT_TRUE(LoadPasswordEntry(*r, pwd, onStart, onOpen));
    EXPECT_EQ(pwd, stored);
    EXPECT_FALSE(onStart);
    EXPECT_TRUE(onOpen);

    // No entry: no password, outputs untouched.
    auto w2 = TPhraseArchive::Create(ScramblerKey);
    w2->AddEntry("phrases.phr", "d");
    auto r2 = TPhraseArchive::OpenBytes(w2->Finish(), ScramblerKey);
    pwd = QStringLiteral("kept");
    EXPECT_FALSE(LoadPasswordEntry(*r2, pwd, onStart, onOpen));
    EXPECT_EQ(pwd, QStringLiteral("kept"));

    // An archive under another password: the error reaches the caller.
    auto w3 = TPhraseArchive::Create(QStringLiteral("other"));
    SavePasswordEntry(*w3, QString(), false, false);
    auto r3 = TPhraseArchive::OpenBytes(w3->Finish(), ScramblerKey);
    EXPECT_THROW(LoadPasswordEntry(*r3, pwd, onStart, onOpen), EVekFileError);
}

TEST_F(FilePasswordTest, PromptAsksUntilRightOrCancelled)
{
    const QString stored = EncodeFilePassword(QStringLiteral("Right1"));
    ScriptedPrompt script;
    script.answers = {{true, "wrong", false}, {true, "right1", false}, {true, "Right1", true}};
    SetPasswordPrompt(std::ref(script));
    bool reset = false;
    EXPECT_TRUE(DoCheckPassWord(stored, "Prompt %s", "/home/u/lib.phr", true, reset));
    EXPECT_TRUE(reset);
    ASSERT_EQ(script.requests.size(), 3u);
    EXPECT_FALSE(script.requests[0].LastWasWrong);
    EXPECT_TRUE(script.requests[1].LastWasWrong);
    EXPECT_TRUE(script.requests[2].LastWasWrong);
    EXPECT_EQ(script.requests[0].Description, QStringLiteral("/home/u/lib.phr"));
    EXPECT_TRUE(script.requests[0].CanReset);

    ScriptedPrompt cancel;
    cancel.answers = {{true, "nope", false}, {false, "", false}};
    SetPasswordPrompt(std::ref(cancel));
    EXPECT_FALSE(DoCheckPassWord(stored, QString(), "x", false, reset));
    EXPECT_EQ(cancel.requests.size(), 2u);
}

TEST_F(FilePasswordTest, PauseAfterWrongAnswerKeepsHandlingEvents)
{
    // The pause between a wrong answer and the next prompt lets the program's events
    // run (a timer and a posted call here, as the keyboard hook's reports would).
    SetPasswordRetryDelay(300);
    const QString stored = EncodeFilePassword(QStringLiteral("Right1"));
    bool timerRan = false, postedRan = false;
    std::vector<std::pair<bool, bool>> seenAtPrompt;
    int asked = 0;
    SetPasswordPrompt([&](const TPasswordPromptRequest&) -> TPasswordPromptAnswer {
        seenAtPrompt.emplace_back(timerRan, postedRan);
        if (asked++ == 0) {
            QTimer::singleShot(10, [&] { timerRan = true; });
            QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { postedRan = true; }, Qt::QueuedConnection);
            return {true, QStringLiteral("wrong"), false};
        }
        return {true, QStringLiteral("Right1"), false};
    });
    bool reset = false;
    EXPECT_TRUE(DoCheckPassWord(stored, QString(), QStringLiteral("x"), false, reset));
    ASSERT_EQ(seenAtPrompt.size(), 2u);
    EXPECT_EQ(seenAtPrompt[0], std::make_pair(false, false));
    EXPECT_EQ(seenAtPrompt[1], std::make_pair(true, true));
}
