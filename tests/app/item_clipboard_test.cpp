// Cut, copy and paste of tree items through the simulated desktop's clipboard, between
// two libraries as between two instances of the program.

#include "../model/ModelTestSupport.h"
#include "ItemDialogsFake.h"

#include "app/ItemClipboard.h"
#include "input/ClipboardUtils.h"
#include "model/PhraseArchive.h"
#include "platform/sim/SimDesktop.h"

#include <QMimeData>
#include <QtEndian>

#include <gtest/gtest.h>

namespace item_clipboard_test {

struct TClipFixture : ::testing::Test {
    TSimDesktop Sim;
    TTestLibrary Here;
    TTestLibrary There{nullptr, QStringLiteral("ben")};
    TFakeItemDialogs Dialogs;
    TItemClipboard Clip;
    TCustomVekFolder* Source = Here.Folder(Here.File, QStringLiteral("source"));
    TVekPhrase* A = Here.Phrase(Source, QStringLiteral("a"), QStringLiteral("aa"));
    TVekPhrase* B = Here.Phrase(Source, QStringLiteral("b"), QStringLiteral("bb"));
    TCustomVekFolder* Target = There.Folder(There.File, QStringLiteral("target"));
    TVekPhrase* T1 = There.Phrase(Target, QStringLiteral("t1"));

    TClipFixture()
    {
        Sim.Install();
        A->SetData(QStringLiteral("text of a"), {}, {}, nullptr, nullptr, {}, {}, {});
    }
};

} // namespace item_clipboard_test
using namespace item_clipboard_test;

TEST_F(TClipFixture, CopiedItemsPasteIntoAnotherLibrary)
{
    EXPECT_FALSE(TItemClipboard::HoldsItems());
    ASSERT_TRUE(Clip.Copy({A, B}));
    EXPECT_TRUE(TItemClipboard::HoldsItems());
    // Onto a folder: at its end.
    QList<TCustomVekData*> added = Clip.Paste(Target, Dialogs);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(ChildNames(Target), (QStringList{QStringLiteral("t1"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(static_cast<TVekPhrase*>(added[0])->GetPlainText(false), QStringLiteral("text of a"));
    EXPECT_EQ(static_cast<TVekData*>(added[1])->Autotext(), QStringLiteral("bb"));
    // Onto a phrase: right after it, and the originals stay.
    added = Clip.Paste(T1, Dialogs);
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0]->PrevData(), T1);
    EXPECT_EQ(Source->Count(), 2);
    EXPECT_TRUE(Dialogs.Asked.isEmpty());
}

TEST_F(TClipFixture, ACutGoesOnlyWhenItsPasteSucceeded)
{
    // A cut moves items within one library (one program).
    auto* second = static_cast<TCustomVekFile*>(
        Here.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("second"), QString(), false));
    TVekPhrase* s1 = Here.Phrase(second, QStringLiteral("s1"));
    ASSERT_TRUE(Clip.Cut({A}));
    EXPECT_TRUE(Clip.IsCut(A));
    EXPECT_FALSE(Clip.IsCut(B));
    // A read-only target refuses the paste: the cut item stays.
    second->SetReadOnly(true);
    EXPECT_TRUE(Clip.Paste(s1, Dialogs).isEmpty());
    EXPECT_EQ(Dialogs.Asked, QStringList{QStringLiteral("error:") + VekText(996)});
    EXPECT_EQ(A->ParentData(), Source);
    second->SetReadOnly(false);
    ASSERT_EQ(Clip.Paste(s1, Dialogs).size(), 1);
    EXPECT_EQ(ChildNames(Source), QStringList{QStringLiteral("b")});
    EXPECT_EQ(ChildNames(second), (QStringList{QStringLiteral("s1"), QStringLiteral("a")}));
    EXPECT_FALSE(Clip.IsCutting());

    // A folder cut and pasted into itself is copied, never deleted with its copy.
    TCustomVekFolder* folder = Here.Folder(Here.File, QStringLiteral("moved"));
    TVekPhrase* inner = Here.Phrase(folder, QStringLiteral("inner"));
    ASSERT_TRUE(Clip.Cut({folder}));
    ASSERT_EQ(Clip.Paste(inner, Dialogs).size(), 1);
    EXPECT_EQ(ChildNames(folder), (QStringList{QStringLiteral("inner"), QStringLiteral("moved")}));
    EXPECT_EQ(folder->ParentData(), Here.File);

    // Copying again forgets the cut.
    ASSERT_TRUE(Clip.Cut({B}));
    ASSERT_TRUE(Clip.Copy({B}));
    EXPECT_FALSE(Clip.IsCut(B));
}

TEST_F(TClipFixture, ForeignOrRefusedClipboardsChangeNothing)
{
    // A cut, then another program's archive under the same format name.
    ASSERT_TRUE(Clip.Cut({A}));
    auto foreign = TPhraseArchive::Create(QStringLiteral("not ours"));
    ASSERT_TRUE(foreign->AddEntry(QStringLiteral("phrases.phr"), QByteArray("\xFF\xFE<", 3)));
    auto* data = new QMimeData;
    data->setData(MimeXMLFormat, foreign->Finish());
    ASSERT_TRUE(Sim.Clipboard().SetMimeData(data));
    EXPECT_TRUE(Clip.Paste(Target, Dialogs).isEmpty());
    EXPECT_EQ(Dialogs.Asked, QStringList{QStringLiteral("error:") + VekText(2854)});
    EXPECT_EQ(A->ParentData(), Source); // the cut original stays
    EXPECT_EQ(Target->Count(), 1);

    // Plain text on the clipboard is no paste of items.
    Dialogs.Asked.clear();
    Sim.SetClipboardText(QStringLiteral("just text"));
    EXPECT_FALSE(TItemClipboard::HoldsItems());
    EXPECT_TRUE(Clip.Paste(Target, Dialogs).isEmpty());
    EXPECT_TRUE(Dialogs.Asked.isEmpty());

    Sim.SetClipboardRefuses(true);
    EXPECT_FALSE(Clip.Copy({B}));
}

// The items of a paste are built as its document inflates; a document that fails its
// check only at its very end (its authentication code is damaged) takes back every item
// it had read: the target is as before, and the cut originals stay.
TEST_F(TClipFixture, APasteThatFailsAtTheEndOfItsDocumentLeavesNothingBehind)
{
    QList<TCustomVekData*> cut{A, B};
    for (int i = 0; i < 50; ++i)
        cut << Here.Phrase(Source, QStringLiteral("more %1").arg(i));
    ASSERT_TRUE(Clip.Cut(cut));
    std::unique_ptr<QMimeData> held = Sim.Clipboard().MimeData();
    ASSERT_TRUE(held && held->hasFormat(MimeXMLFormat));
    // The last byte of the only entry's data, just before the central directory.
    QByteArray archive = held->data(MimeXMLFormat);
    const qsizetype end = archive.lastIndexOf("PK\x05\x06");
    ASSERT_GT(end, 0);
    const qsizetype directory = qsizetype(qFromLittleEndian<quint32>(archive.constData() + end + 16));
    ASSERT_EQ(archive.mid(directory, 4), QByteArray("PK\x01\x02"));
    archive[directory - 1] = char(archive[directory - 1] ^ 0x55);
    auto* damaged = new QMimeData;
    for (const QString& format : held->formats())
        damaged->setData(format, format == MimeXMLFormat ? archive : held->data(format));
    ASSERT_TRUE(Sim.Clipboard().SetMimeData(damaged));

    EXPECT_TRUE(Clip.Paste(Target, Dialogs).isEmpty());
    EXPECT_EQ(Dialogs.Asked, QStringList{QStringLiteral("error:") + VekText(2854)});
    EXPECT_EQ(ChildNames(Target), QStringList{QStringLiteral("t1")});
    EXPECT_TRUE(ChainIsSound(Target));
    EXPECT_EQ(Source->Count(), 52);
    EXPECT_EQ(A->ParentData(), Source);
}

// Two programs, each with its own library and its own item clipboard, on one desktop.
TEST_F(TClipFixture, ACutPastedByAnotherProgramGoesOnlyOnceThatPasteSucceeded)
{
    TItemClipboard thereClip;
    int told = 0;
    Clip.OnCutPastedElsewhere = [&] { ++told; };
    ASSERT_TRUE(Clip.Cut({A}));
    // The other program's paste fails on its read-only file: the original stays.
    There.File->SetReadOnly(true);
    EXPECT_TRUE(thereClip.Paste(Target, Dialogs).isEmpty());
    EXPECT_EQ(Dialogs.Asked, QStringList{QStringLiteral("error:") + VekText(996)});
    EXPECT_EQ(ChildNames(Source), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(Clip.IsCut(A));
    There.File->SetReadOnly(false);
    Dialogs.Asked.clear();
    // Its paste succeeds: the original goes here, once.
    ASSERT_EQ(thereClip.Paste(Target, Dialogs).size(), 1);
    EXPECT_EQ(ChildNames(Target), (QStringList{QStringLiteral("t1"), QStringLiteral("a")}));
    EXPECT_EQ(ChildNames(Source), QStringList{QStringLiteral("b")});
    EXPECT_FALSE(Clip.IsCutting());
    EXPECT_EQ(told, 1);
    // A second paste there is a copy; nothing more goes here.
    ASSERT_EQ(thereClip.Paste(T1, Dialogs).size(), 1);
    EXPECT_EQ(ChildNames(Source), QStringList{QStringLiteral("b")});
    EXPECT_EQ(told, 1);

    // A cut whose clipboard another program replaced is never deleted, not even by a
    // paste of that program's items here.
    ASSERT_TRUE(Clip.Cut({B}));
    ASSERT_TRUE(thereClip.Copy({T1}));
    ASSERT_EQ(Clip.Paste(Source, Dialogs).size(), 1);
    EXPECT_EQ(ChildNames(Source), (QStringList{QStringLiteral("b"), QStringLiteral("t1")}));
    EXPECT_FALSE(Clip.IsCut(B));
    EXPECT_TRUE(Dialogs.Asked.isEmpty());
}

// A phrase inserted through the clipboard while cut items wait there puts them back with
// their link to the cut: the other program's paste still removes the originals, once.
TEST_F(TClipFixture, ACutStaysLinkedWhenAPhraseWentOutThroughTheClipboard)
{
    TItemClipboard thereClip;
    int told = 0;
    Clip.OnCutPastedElsewhere = [&] { ++told; };
    ASSERT_TRUE(Clip.Cut({A}));
    for (int insertion = 0; insertion < 2; ++insertion) {
        SaveClipboard(true);
        auto* phrase = new QMimeData;
        phrase->setText(QStringLiteral("a phrase on its way out"));
        ASSERT_TRUE(Desktop().Clipboard().SetMimeData(phrase));
        RestoreClipboard(true);
        FinishClipboardRestore();
    }
    const std::unique_ptr<QMimeData> back = Desktop().Clipboard().MimeData();
    ASSERT_TRUE(back->hasFormat(MimeXMLFormat));
    EXPECT_FALSE(back->hasText());
    ASSERT_EQ(thereClip.Paste(Target, Dialogs).size(), 1);
    EXPECT_EQ(ChildNames(Target), (QStringList{QStringLiteral("t1"), QStringLiteral("a")}));
    EXPECT_EQ(ChildNames(Source), QStringList{QStringLiteral("b")});
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(Clip.IsCutting());
}
