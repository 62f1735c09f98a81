// Drag and drop rules of the phrase tree as plain functions: the drag-over matrix,
// where drops go, and moving and copying the dropped items.

#include "../model/ModelTestSupport.h"

#include "app/DragRules.h"
#include "model/ExtendedFile.h"

#include <gtest/gtest.h>

namespace drag_rules_test {

struct TDragFixture : ::testing::Test {
    TTestLibrary Lib;
    TCustomVekFolder* A = Lib.Folder(Lib.File, QStringLiteral("A"));
    TVekPhrase* A1 = Lib.Phrase(A, QStringLiteral("a1"));
    TVekPhrase* A2 = Lib.Phrase(A, QStringLiteral("a2"));
    TCustomVekFolder* Inner = Lib.Folder(A, QStringLiteral("inner"));
    TCustomVekFolder* B = Lib.Folder(Lib.File, QStringLiteral("B"));
    TVekPhrase* B1 = Lib.Phrase(B, QStringLiteral("b1"));
    TCustomVekFile* Second = static_cast<TCustomVekFile*>(
        Lib.Main.Add(VekDataTypes::PhraseFile, QStringLiteral("second"), QString(), false));
    TExtendedFile* List = static_cast<TExtendedFile*>(
        Lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("Clipboard"), QString(), false));
    TVekPhrase* InList = Lib.Phrase(List, QStringLiteral("listed"));
};

const char* PosName(TDropPosition P)
{
    switch (P) {
    case TDropPosition::Above:
        return "above";
    case TDropPosition::On:
        return "on";
    case TDropPosition::Below:
        return "below";
    default:
        return "nowhere";
    }
}

} // namespace drag_rules_test
using namespace drag_rules_test;

TEST_F(TDragFixture, DragOverMatrix)
{
    using P = TDropPosition;
    struct Case {
        const char* Source;
        QList<TCustomVekData*> Dragged; // empty: from another program
        TCustomVekData* Target;
        // Verdicts above, on, below.
        bool Above, On, Below;
    };
    const Case cases[] = {
        {"phrase onto a phrase", {A1}, B1, true, true, true},
        {"phrase onto a folder", {A1}, B, true, true, true},
        {"phrase among phrase files", {A1}, Second, false, true, false},
        {"phrase onto a special list", {A1}, List, false, false, false},
        {"phrase onto an item of a list", {A1}, InList, false, false, false},
        {"folder onto its own descendant", {A}, A1, false, false, false},
        {"folder onto itself", {A}, A, false, false, false},
        {"folder onto its inner folder", {A}, Inner, false, false, false},
        {"phrase file between files", {Second}, Lib.File, true, false, true},
        {"the main phrase file keeps its place", {Lib.File}, Second, false, false, false},
        {"phrase file into a folder", {Second}, B, false, false, false},
        {"outside text onto a phrase", {}, B1, true, true, true},
        {"outside text among phrase files", {}, Second, false, true, false},
        {"outside text onto a special list", {}, List, false, false, false},
    };
    for (const Case& c : cases)
        for (const P pos : {P::Above, P::On, P::Below})
            for (const bool ctrl : {false, true}) {
                TDragOver d;
                d.Dragged = c.Dragged;
                d.FromTree = !c.Dragged.isEmpty();
                d.Target = c.Target;
                d.Position = pos;
                d.Ctrl = ctrl;
                const TDragVerdict v = DragOverRule(d);
                const bool expected = pos == P::Above ? c.Above : pos == P::On ? c.On : c.Below;
                EXPECT_EQ(v.Accept, expected) << c.Source << " " << PosName(pos) << (ctrl ? " ctrl" : "");
                // Tree items move unless Ctrl is held; outside data is always copied.
                EXPECT_EQ(v.Copy, c.Dragged.isEmpty() || ctrl) << c.Source << " " << PosName(pos);
            }
    // No node under the mouse, and a tree drag that lost its item.
    TDragOver none;
    EXPECT_FALSE(DragOverRule(none).Accept);
    TDragOver lost;
    lost.FromTree = true;
    lost.Target = B1;
    EXPECT_FALSE(DragOverRule(lost).Accept);
    // A phrase file below an expanded top-level node would land inside it.
    TDragOver file;
    file.Dragged = {Second};
    file.FromTree = true;
    file.Target = Lib.File;
    file.Position = P::Below;
    file.TargetExpanded = true;
    EXPECT_FALSE(DragOverRule(file).Accept);
    // Items of a read-only file are copied, and nothing lands in it.
    TVekPhrase* ro = Lib.Phrase(Second, QStringLiteral("ro"));
    Second->SetReadOnly(true);
    TDragOver fromRo;
    fromRo.Dragged = {ro};
    fromRo.FromTree = true;
    fromRo.Target = B1;
    EXPECT_EQ(DragOverRule(fromRo), (TDragVerdict{true, true}));
    TDragOver intoRo;
    intoRo.Dragged = {B1};
    intoRo.FromTree = true;
    intoRo.Target = ro;
    EXPECT_FALSE(DragOverRule(intoRo).Accept);
}

TEST_F(TDragFixture, DropsGoWhereTheMarkSays)
{
    using P = TDropPosition;
    struct Case {
        const char* Name;
        TCustomVekData* Target;
        P Pos;
        bool Expanded;
        TCustomVekFolder* Folder;
        TCustomVekData* After;
    };
    const Case cases[] = {
        {"above the first child", A1, P::Above, false, A, nullptr},
        {"above a later child", A2, P::Above, false, A, A1},
        {"below a phrase", A1, P::Below, false, A, A1},
        {"below an expanded folder: first inside", B, P::Below, true, B, nullptr},
        {"below a collapsed folder: after it", B, P::Below, false, Lib.File, B},
        {"on a folder: at its end", A, P::On, false, A, Inner},
        {"on a phrase: after it", B1, P::On, false, B, B1},
        {"nowhere: the end of the main phrase file", nullptr, P::Nowhere, false, Lib.File, B},
    };
    for (const Case& c : cases) {
        const TDropPlace p = DropPlaceFor(&Lib.Main, c.Target, c.Pos, c.Expanded, false);
        EXPECT_EQ(p.Folder, c.Folder) << c.Name;
        EXPECT_EQ(p.After, c.After) << c.Name;
    }
    // Phrase files stay among the phrase files.
    const TDropPlace files = DropPlaceFor(&Lib.Main, Lib.File, P::Below, false, true);
    EXPECT_EQ(files.Folder, &Lib.Main);
    EXPECT_EQ(files.After, Lib.File);
}

TEST_F(TDragFixture, DroppedItemsMoveOrCopyInTheirOrder)
{
    // Moving keeps the order and leaves the source.
    QList<TCustomVekData*> placed = DropItems({A1, A2}, {B, B1}, false, QStringLiteral("anna"));
    EXPECT_EQ(ChildNames(B), (QStringList{QStringLiteral("b1"), QStringLiteral("a1"), QStringLiteral("a2")}));
    EXPECT_EQ(ChildNames(A), QStringList{QStringLiteral("inner")});
    EXPECT_EQ(placed, (QList<TCustomVekData*>{A1, A2}));
    // Copying a folder copies its subtree.
    Lib.Phrase(Inner, QStringLiteral("deep"));
    placed = DropItems({Inner}, {B, nullptr}, true, QStringLiteral("anna"));
    ASSERT_EQ(placed.size(), 1);
    EXPECT_NE(placed.first(), Inner);
    EXPECT_EQ(ChildNames(static_cast<TCustomVekFolder*>(placed.first())), QStringList{QStringLiteral("deep")});
    EXPECT_EQ(Inner->Count(), 1);
    // A folder never goes into itself or its own subtree; special lists never move.
    EXPECT_TRUE(DropItems({A}, {Inner, nullptr}, false, {}).isEmpty());
    EXPECT_TRUE(DropItems({List}, {B, nullptr}, false, {}).isEmpty());
    EXPECT_TRUE(DropItems({B1}, {List, nullptr}, false, {}).isEmpty());
    // An item of a read-only file is copied instead of moved.
    TVekPhrase* ro = Lib.Phrase(Second, QStringLiteral("ro"));
    Second->SetReadOnly(true);
    placed = DropItems({ro}, {B, nullptr}, false, QStringLiteral("anna"));
    ASSERT_EQ(placed.size(), 1);
    EXPECT_NE(placed.first(), ro);
    EXPECT_EQ(ro->ParentData(), Second);
    // A read-only target takes nothing and the moved item stays where it was.
    placed = DropItems({B1}, {Second, nullptr}, false, QStringLiteral("anna"));
    EXPECT_TRUE(placed.isEmpty());
    EXPECT_EQ(B1->ParentData(), B);
    EXPECT_TRUE(ChainIsSound(B));
}

// CF_HTML from another program: its offsets are checked before they are used.
TEST(DragRules, CFHtmlOffsetsAreCheckedBeforeUse)
{
    // Header, then the document; offsets count bytes from the start.
    const auto cf = [](int StartHtml, int EndHtml, int StartFrag, int EndFrag) {
        return QStringLiteral("Version:0.9\r\nStartHTML:%1\r\nEndHTML:%2\r\nStartFragment:%3\r\nEndFragment:%4\r\n")
                   .arg(StartHtml, 8, 10, QLatin1Char('0'))
                   .arg(EndHtml, 8, 10, QLatin1Char('0'))
                   .arg(StartFrag, 8, 10, QLatin1Char('0'))
                   .arg(EndFrag, 8, 10, QLatin1Char('0'))
                   .toLatin1() +
               "<HTML><BODY>frag</BODY></HTML>";
    };
    const int header = int(cf(0, 0, 0, 0).indexOf("<HTML>"));
    const int total = header + 30;
    struct TCase {
        const char* Name;
        QByteArray Text;
        QByteArray Expected;
    };
    const QByteArray beyond = cf(header, total, header + 12, total + 100);
    const QByteArray reversed = cf(header, total, header + 16, header + 12);
    const QByteArray noFragment = cf(header, total, header + 12, header + 12);
    const QByteArray nothing = cf(total + 5, total + 9, total + 5, total + 9);
    const TCase cases[] = {
        {"the fragment", cf(header, total, header + 12, header + 16), "frag"},
        {"fragment end beyond the text: the whole text", beyond, beyond},
        {"fragment end before its start: the whole text", reversed, reversed},
        {"an empty fragment: the document", noFragment, "<HTML><BODY>frag</BODY></HTML>"},
        {"every offset beyond the text: the whole text", nothing, nothing},
        {"no header: the whole text", "<b>x</b>", "<b>x</b>"},
        {"a header cut short", "Version:0.9\r\nStartFragment:", "Version:0.9\r\nStartFragment:"},
        {"offsets of more than ten digits", "StartFragment:99999999999999999999\r\nEndFragment:1\r\n",
         "StartFragment:99999999999999999999\r\nEndFragment:1\r\n"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(HTMLFromCFHtml(c.Text), c.Expected) << c.Name;
}
