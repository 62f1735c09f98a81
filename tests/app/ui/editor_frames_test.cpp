// The table of editor frames: which frame shows an item, when a frame's edits reach the
// item, when it lets go of it, and when a change from the data model reloads it.

#include "../../model/ModelTestSupport.h"

#include "app/ui/frames/EditorFrames.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QApplication>
#include <QFocusEvent>

namespace {

// A phrase frame reduced to its description and one field standing for the rest.
class TStubFrame : public TVekFrame {
public:
    TStubFrame()
    {
        SetDescEdit(new QLineEdit(this));
        Other = new QLineEdit(this);
    }
    bool Accepts(const TCustomVekData* Data) const override
    {
        return Data->DataType() == VekDataTypes::Phrase;
    }
    QLineEdit* Desc() const { return DescEdit(); }
    QLineEdit* Other;
    int Loads = 0, Saves = 0;

protected:
    void LoadFields() override
    {
        ++Loads;
        Other->setText(static_cast<TVekData*>(curData)->Autotext());
    }
    void SaveFields() override
    {
        ++Saves;
        static_cast<TVekData*>(curData)->SetAutotext(Other->text());
    }
};

struct FramesFixture : ::testing::Test {
    TTestLibrary Lib;
    TEditorFrames Frames;
    TStubFrame* Frame = new TStubFrame;
    TVekPhrase* A = Lib.Phrase(Lib.File, QStringLiteral("a"), QStringLiteral("aa"));
    TVekPhrase* B = Lib.Phrase(Lib.File, QStringLiteral("b"), QStringLiteral("bb"));
    FramesFixture() { Frames.SetFrame(VekDataTypes::Phrase, Frame); }
};

TEST_F(FramesFixture, SlotsAreNamedByKindAndOnlyMatchingItemsLoad)
{
    EXPECT_EQ(Frame->objectName(), QStringLiteral("DataFrame4"));
    EXPECT_EQ(Frames.Frame(VekDataTypes::Phrase), Frame);
    EXPECT_EQ(Frames.Frame(0), nullptr);
    EXPECT_EQ(Frames.Frame(42), nullptr);

    // A folder has no frame here: nothing changes.
    Frames.LoadFrameData(Lib.File, VekUpdateTypes::All);
    EXPECT_EQ(Frames.LastVisibleData, 0);
    EXPECT_EQ(Frame->curData, nullptr);

    Frames.LoadFrameData(A, VekUpdateTypes::All);
    EXPECT_EQ(Frames.LastVisibleData, VekDataTypes::Phrase);
    EXPECT_EQ(Frames.currentWidget(), Frame);
    EXPECT_FALSE(Frame->isHidden());
    EXPECT_EQ(Frame->curData, A);
    EXPECT_EQ(Frame->Desc()->text(), QStringLiteral("a"));
    EXPECT_EQ(Frame->Other->text(), QStringLiteral("aa"));
    EXPECT_FALSE(Frame->SkipCheck);

    // An item of another class given to the frame directly leaves it as it was.
    Frame->LoadData(Lib.File, VekUpdateTypes::All);
    EXPECT_EQ(Frame->curData, A);
}

TEST_F(FramesFixture, LoadTypeOneLoadsOnlyTheDescription)
{
    Frames.LoadFrameData(A, VekUpdateTypes::All);
    Frame->Other->setText(QStringLiteral("typed"));
    A->SetDescription(QStringLiteral("renamed"));
    Frames.LoadFrameData(A, VekUpdateTypes::Description);
    EXPECT_EQ(Frame->Desc()->text(), QStringLiteral("renamed"));
    EXPECT_EQ(Frame->Other->text(), QStringLiteral("typed"));
    EXPECT_EQ(Frame->Loads, 1);
}

TEST_F(FramesFixture, DescriptionIsWrittenAtOnceOtherFieldsOnSave)
{
    Frames.LoadFrameData(A, VekUpdateTypes::All);
    Frame->Desc()->setText(QStringLiteral("new name"));
    Frame->Other->setText(QStringLiteral("new"));
    EXPECT_EQ(A->Description(), QStringLiteral("new name"));
    EXPECT_EQ(A->Autotext(), QStringLiteral("aa"));

    // Without a selection, or inside an update bracket without Force, nothing is saved.
    Frames.SaveFrameData(false, false, false);
    Lib.Main.BeginUpdate();
    Frames.SaveFrameData(false, false, true);
    EXPECT_EQ(Frame->Saves, 0);
    Frames.SaveFrameData(false, true, true);
    Lib.Main.EndUpdate();
    EXPECT_EQ(A->Autotext(), QStringLiteral("new"));

    // Detached, the frame ignores saves.
    Frames.SaveFrameData(true, false, true);
    EXPECT_EQ(Frame->curData, nullptr);
    Frame->Other->setText(QStringLiteral("lost"));
    Frames.SaveFrameData(false, false, true);
    Frame->SaveData();
    EXPECT_EQ(A->Autotext(), QStringLiteral("new"));
}

TEST_F(FramesFixture, ModelUpdatesReloadOnlyTheItemOnShow)
{
    Frames.LoadFrameData(A, VekUpdateTypes::All);
    B->SetAutotext(QStringLiteral("changed"));
    Frames.DataUpdated(B);
    EXPECT_EQ(Frame->Loads, 1);
    A->SetAutotext(QStringLiteral("from model"));
    Frames.DataUpdated(A);
    EXPECT_EQ(Frame->Other->text(), QStringLiteral("from model"));

    Frames.ClearFrameData(VekDataTypes::Phrase);
    EXPECT_EQ(Frame->curData, nullptr);
    Frames.DataUpdated(A);
    EXPECT_EQ(Frame->Loads, 2);
}

TEST_F(FramesFixture, HandlersReachFramesAddedBeforeAndAfter)
{
    QList<QObject*> entered;
    TVekFrameEvents ev;
    ev.OnCtrlEnter = [&](QObject* Sender) { entered.append(Sender); };
    Frames.SetEvents(ev);
    auto* later = new TStubFrame;
    Frames.SetFrame(VekDataTypes::Variable, later);
    ASSERT_TRUE(Frame->Events.OnCtrlEnter);
    ASSERT_TRUE(later->Events.OnCtrlEnter);

    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(Frame->Desc(), &in);
    EXPECT_EQ(entered, QList<QObject*>{Frame->Desc()});
}

}  // namespace
