// The automatic lists filled while the program runs: the clipboard history takes what
// another program copies (not the program's own pastes), the last used list the
// phrases inserted, the last sentences what the user types up to a sentence's end.
// A list switched off or deactivated collects nothing.

#include "SimInput.h"

#include "core/Folders.h"
#include "input/ClipboardUtils.h"
#include "model/ExtendedFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QStringList Texts(TCustomVekFolder* list)
{
    QStringList r;
    for (TCustomVekData* c = list ? list->FirstChild() : nullptr; c; c = c->NextData())
        if (auto* p = dynamic_cast<TVekPhrase*>(c))
            r << p->GetPlainText(false);
    return r;
}

class AutomaticListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fOld = Folders();
        TFolderSet folders = fOld;
        folders.DataFolder = fDir.filePath("data/");
        folders.DocumentsFolder = fDir.filePath("Documents/Quillet/");
        folders.TempFolder = fDir.filePath("tmp/");
        SetFolders(folders);
        SharedDataModelSettings().CharsBefore = DefaultLeftChars();
        SharedDataModelSettings().CharsAfter = DefaultRightChars();
        Main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("anna"), QString(), QString());
        Main->SetDocumentsPath(folders.DocumentsFolder);
        Main->LoadFromXML(QString());
        auto* hw = static_cast<TVekPhrase*>(Main->MainFile()->Add(VekDataTypes::Phrase, "hw", QString(), true));
        hw->SetData("Hello", QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        hw->SetAutotext("hw");
        T.Wnd->PhraseData = Main.get();
        T.Wnd->Settings.SetDoClipCache(true);
        Main->SetLastItemsActive(true);
        Main->SetLastSentenceActive(true);
        // The shell connects the viewer when the history comes into being.
        ClipboardViewer().SetConnected(true);
        T.Start();
    }
    void TearDown() override
    {
        ClipboardViewer().SetConnected(false);
        T.Wnd->Input.StopHook();
        T.Pump();
        T.Wnd->PhraseData = nullptr;
        Main.reset();
        SetFolders(fOld);
    }
    // Another program copies Text; the viewer reports it after its delay.
    void OtherProgramCopies(const QString& Text)
    {
        T.Sim.SetClipboardText(Text);
        T.Pump();
        if (ClipboardViewer().ChangePending())
            ClipboardViewer().DrawTimerTick();
    }

    QTemporaryDir fDir;
    TFolderSet fOld;
    TSimInput T;
    std::unique_ptr<TVekMainFile> Main;
};

TEST_F(AutomaticListsTest, TheClipboardHistoryTakesOtherProgramsCopiesNewestFirstOnce)
{
    ASSERT_TRUE(T.Wnd->Settings.DoClipCache());
    TExtendedFile* history = Main->ClipboardCache();
    ASSERT_TRUE(history);
    OtherProgramCopies("first");
    OtherProgramCopies("second line one\nline two");
    OtherProgramCopies("   ");
    OtherProgramCopies("first");
    EXPECT_EQ(Texts(history), QStringList({"first", "second line one\nline two"}));
    EXPECT_EQ(history->FirstChild()->NextData()->Description(), QStringLiteral("second line one"));

    // The program's own paste of a phrase is not a copy of the user's.
    const HWND w = T.Editor();
    for (QChar c : QString("hw "))
        T.Type(c);
    EXPECT_EQ(T.Sim.WindowText(w), "Hello ");
    if (ClipboardViewer().ChangePending())
        ClipboardViewer().DrawTimerTick();
    EXPECT_FALSE(Texts(history).contains("Hello"));
    // What the user had there comes back after the paste; it stays the newest entry.
    FinishClipboardRestore();
    T.Pump();
    if (ClipboardViewer().ChangePending())
        ClipboardViewer().DrawTimerTick();
    EXPECT_FALSE(Texts(history).contains("Hello"));
    EXPECT_EQ(Texts(history).value(0), "first");

    // Trimmed when asked; a deactivated list takes nothing; switched off, it is gone.
    T.Wnd->Settings.ClipTrim = true;
    OtherProgramCopies("  padded  ");
    EXPECT_EQ(Texts(history).value(0), "padded");
    history->SetActive(false);
    OtherProgramCopies("while off");
    EXPECT_FALSE(Texts(history).contains("while off"));
    T.Wnd->Settings.SetDoClipCache(false);
    EXPECT_FALSE(Main->ClipboardCache());
    OtherProgramCopies("after");
}

TEST_F(AutomaticListsTest, InsertedPhrasesAndTypedSentencesAreKept)
{
    const HWND w = T.Editor();
    for (QChar c : QString("Nice to meet you. hw Ok. How are you? hw "))
        T.Type(c);
    EXPECT_EQ(T.Sim.WindowText(w), "Nice to meet you. Hello Ok. How are you? Hello ");
    // The phrase once, however often inserted.
    EXPECT_EQ(Texts(Main->LastItemsFolder()), QStringList({"Hello"}));
    EXPECT_EQ(Main->LastItemsFolder()->FirstChild()->Description(), QStringLiteral("hw"));
    // Sentences of two words or more, the newest first; "Ok." is a word alone.
    EXPECT_EQ(Texts(Main->LastSentenceFolder()), QStringList({"How are you?", "Nice to meet you."}));
}

} // namespace
