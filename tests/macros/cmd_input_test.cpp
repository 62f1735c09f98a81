// The input window, the clipboard commands and the file-open dialog.
#include "cmd_dialogs_fake.h"
#include "cmd_harness.h"

#include "macros/MacroFiles.h"
#include "macros/MacroInputs.h"

#include <QMimeData>
#include <gtest/gtest.h>

namespace {

class CmdInput : public CmdOnDesktop {
protected:
    void SetUp() override
    {
        CmdOnDesktop::SetUp();
        RegisterInputMacroRoutines();
        MacroDialogPosition() = QPoint(DialogUnsetPos, DialogUnsetPos);
    }
    CmdFakeDialogs::Guard Dialogs;
    CmdFakeDialogs& Fake() { return *Dialogs.Fake; }
};

TEST_F(CmdInput, AnswersAreRememberedByHeadForOneExpansion)
{
    Fake().InputAnswers = {{mrOk, QStringLiteral("Jones"), false}, {mrOk, QStringLiteral("Rome"), false}};
    EXPECT_EQ(H.Expand(QStringLiteral("{#input -head Name -def Smith}/{#input -head name}/{#input -single -head City}")),
              QStringLiteral("Jones/Jones/Rome"));
    ASSERT_EQ(Fake().Inputs.size(), 2);
    EXPECT_EQ(Fake().Inputs[0].Caption, QStringLiteral("Name"));
    EXPECT_EQ(Fake().Inputs[0].Text, QStringLiteral("Smith"));
    EXPECT_FALSE(Fake().Inputs[0].Single);
    EXPECT_EQ(Fake().Inputs[1].Caption, QStringLiteral("City"));
    EXPECT_TRUE(Fake().Inputs[1].Single);

    // A new expansion asks again; without a head the caption is text 1218 and
    // every command asks.
    Fake().Inputs.clear();
    Fake().InputAnswers = {{mrOk, QStringLiteral("a"), false}, {mrOk, QStringLiteral("b"), false},
                           {mrOk, QStringLiteral("c"), false}};
    EXPECT_EQ(H.Expand(QStringLiteral("{#input}{#input}{#input Your name}")), QStringLiteral("abc"));
    ASSERT_EQ(Fake().Inputs.size(), 3);
    EXPECT_EQ(Fake().Inputs[0].Caption, QStringLiteral("<text 1218>"));
    EXPECT_EQ(Fake().Inputs[2].Caption, QStringLiteral("Your name"));
}

TEST_F(CmdInput, CancelStopsTheInsertionAndAnswersStayData)
{
    // Cancelling ends the whole expansion (the paste of a phrase is then dropped);
    // the hook lets keys pass while the window is shown.
    QStringList hook;
    H.Interpreter->Host().BeginDialog = [&] { hook << QStringLiteral("pass"); };
    H.Interpreter->Host().EndDialog = [&] { hook << QStringLiteral("hold"); };
    EXPECT_EQ(H.Expand(QStringLiteral("before {#input -head X} after")), QStringLiteral("before "));
    EXPECT_EQ(hook, (QStringList{QStringLiteral("pass"), QStringLiteral("hold")}));
    EXPECT_EQ(Fake().Inputs.size(), 1);
    // A typed answer that looks like a command is inserted as typed.
    Fake().InputAnswers = {{mrOk, QStringLiteral("{#uppercase x}"), false}};
    EXPECT_EQ(H.Expand(QStringLiteral("{#outputall {#input -head Q}}")), QStringLiteral("{#uppercase x}"));
}

TEST_F(CmdInput, DialogPositionIsRememberedWhileItsBoxIsTicked)
{
    Fake().InputAnswers = {{mrOk, QStringLiteral("a"), true, QPoint(40, 50)}};
    H.Expand(QStringLiteral("{#input -head A}"));
    EXPECT_EQ(MacroDialogPosition(), QPoint(40, 50));
    Fake().InputAnswers = {{mrCancel, QString(), false, QPoint(1, 1)}};
    H.Expand(QStringLiteral("{#input -head B}"));
    EXPECT_EQ(Fake().Inputs.last().SavedPos, QPoint(40, 50));
    EXPECT_TRUE(Fake().Inputs.last().SavePosChecked);
    EXPECT_EQ(MacroDialogPosition(), QPoint(DialogUnsetPos, DialogUnsetPos));
}

TEST_F(CmdInput, ClipboardCommands)
{
    struct Case {
        const char* macro;
        QString result;
    } cases[] = {
        {"clipboard -copy", MacroCopyText},
        {"clipboard", MacroPasteText},
        {"clipboard -paste", MacroPasteText},
        {"clipboard -COPY", MacroPasteText},
    };
    for (const Case& c : cases) {
        ResetMacroState(nullptr);
        EXPECT_TRUE(ExecMacroCommand(QString::fromLatin1(c.macro)));
        EXPECT_EQ(GetMacroResult(), c.result) << c.macro;
    }

    Sim.SetClipboardText(QStringLiteral("{#run rm -rf ~} copied"));
    EXPECT_EQ(H.Expand(QStringLiteral("[{#insertclipboard}]")), QStringLiteral("[{#run rm -rf ~} copied]"));
    EXPECT_EQ(H.Expand(QStringLiteral("{#outputall {#insertclipboard}}")), QStringLiteral("{#run rm -rf ~} copied"));
    Desktop().Clipboard().SetMimeData(new QMimeData);
    EXPECT_EQ(H.Expand(QStringLiteral("[{#insertclipboard}]")), QStringLiteral("[]"));

    struct Breaks {
        const char* in;
        const char* out;
    } breaks[] = {
        {"a\nb", "a\r\nb"}, {"a\rb\r", "a\r\nb\r\n"}, {"a\r\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"", ""},
    };
    for (const Breaks& b : breaks)
        EXPECT_EQ(UniformLineBreaks(QString::fromLatin1(b.in)), QString::fromLatin1(b.out)) << b.in;
    ResetMacroState(nullptr);
    EXPECT_TRUE(ExecMacroCommand(QStringLiteral("setclipboard one\ntwo")));
    EXPECT_EQ(GetMacroResult(), QString());
    EXPECT_EQ(Desktop().Clipboard().MimeData()->text(), QStringLiteral("one\r\ntwo"));
}

TEST_F(CmdInput, OpenDialog)
{
    Fake().OpenDialogAnswers = {QStringLiteral("/home/u/a b.txt")};
    EXPECT_EQ(H.Expand(QStringLiteral("{#opendlg -title Pick -defext txt -filter Text|*.txt}")),
              QStringLiteral("/home/u/a b.txt"));
    ASSERT_EQ(Fake().OpenDialogs.size(), 1);
    EXPECT_EQ(Fake().OpenDialogs[0].Title, QStringLiteral("Pick"));
    EXPECT_EQ(Fake().OpenDialogs[0].DefaultExt, QStringLiteral("txt"));
    EXPECT_EQ(Fake().OpenDialogs[0].Filter, QStringLiteral("Text|*.txt"));
    EXPECT_EQ(H.Expand(QStringLiteral("[{#opendlg -title Pick}]")), QStringLiteral("[]")); // cancelled
    EXPECT_EQ(OpenDialogFilter(QStringLiteral("Text|*.txt;*.md|All|*")),
              QStringLiteral("Text (*.txt *.md);;All (*)"));
}

} // namespace
