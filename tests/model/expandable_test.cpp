// Expandable items: the characters around a typed abbreviation for every mode on both
// sides, application lists with program names of this desktop, registration in the
// indexes, and the option helpers.

#include "ModelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

const QString NUL = QString(QChar(0));

struct PositionCase {
    int Left;
    int Right;
    QString Prev;
    QString Next;
    bool Result;
    bool BadPostfix;
};

TEST(CheckAutotextPosition, EveryModeOnBothSides)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    const PositionCase cases[] = {
        // Left side (the right side always passes with mode 12).
        {0, 12, "x", "x", true, false},  {0, 12, NUL, "x", true, false}, {1, 12, "x", "x", true, false},
        {2, 12, NUL, "x", true, false},  {2, 12, " ", "x", true, false}, {2, 12, "(", "x", true, false},
        {2, 12, "x", "x", false, false}, {2, 12, "", "x", false, false}, {3, 12, "a", "x", true, false},
        {3, 12, "Z", "x", true, false},  {3, 12, "1", "x", false, false}, {4, 12, "5", "x", true, false},
        {4, 12, "a", "x", false, false}, {5, 12, "\r", "x", true, false}, {5, 12, "\n", "x", true, false},
        {5, 12, " ", "x", false, false}, {6, 12, "\t", "x", true, false}, {6, 12, " ", "x", false, false},
        {7, 12, " ", "x", true, false},  {7, 12, "\t", "x", false, false}, {8, 12, ".", "x", true, false},
        {8, 12, ",", "x", false, false}, {9, 12, ",", "x", true, false}, {9, 12, ".", "x", false, false},
        {10, 12, "#", "x", true, false}, {10, 12, "x", "x", false, false}, {11, 12, "x", "x", true, false},
        {12, 12, "x", "x", true, false},
        // Right side (the left side always passes with mode 1).
        {1, 0, "x", NUL, true, false},   {1, 0, "x", "y", false, false},  {1, 1, "x", "y", true, false},
        {1, 1, "x", NUL, false, false},  {1, 2, "x", " ", true, false},   {1, 2, "x", ".", true, false},
        {1, 2, "x", NUL, false, false},  {1, 2, "x", "y", false, false},  {1, 3, "x", "b", true, false},
        {1, 3, "x", "7", false, false},  {1, 4, "x", "7", true, false},   {1, 5, "x", "\r", true, false},
        {1, 6, "x", "\t", true, false},  {1, 7, "x", " ", true, false},   {1, 8, "x", ".", true, false},
        {1, 9, "x", ",", true, false},   {1, 10, "x", "!", true, false},  {1, 10, "x", "?", false, false},
        {1, 11, "x", NUL, true, false},  {1, 11, "x", "y", false, false}, {1, 12, "x", NUL, true, false},
        // A missing ending character makes the item wait only with the default left rule.
        {2, 2, NUL, " ", true, false},   {2, 2, NUL, "x", false, true},   {2, 2, NUL, NUL, false, true},
        {2, 11, NUL, "x", false, false}, {2, 0, NUL, "x", false, false},  {1, 2, NUL, "x", false, false},
        {2, 3, " ", "1", false, true},   {2, 2, "x", "x", false, false},
    };
    for (const PositionCase& c : cases) {
        p->SetLeftAutoCharsMode(c.Left);
        p->SetRightAutoCharsMode(c.Right);
        p->SetLeftChars(QStringLiteral("#@"));
        p->SetRightChars(QStringLiteral("!"));
        bool bad = !c.BadPostfix;
        EXPECT_EQ(p->CheckAutotextPosition(QStringLiteral("btw"), c.Prev, c.Next, bad), c.Result)
            << c.Left << "/" << c.Right << " prev " << c.Prev.toStdString() << " next " << c.Next.toStdString();
        EXPECT_EQ(bad, c.BadPostfix) << c.Left << "/" << c.Right;
    }
}

TEST(CheckAutotextPosition, LeftModeZeroReadsAsOne)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    lib.File->SetLoading(true);
    p->OnDataTag(QStringLiteral("amodeleft"), QStringLiteral("0"));
    lib.File->SetLoading(false);
    EXPECT_EQ(p->LeftAutoCharsMode(), 1);
    bool bad;
    EXPECT_TRUE(p->CheckAutotextPosition(QString(), QStringLiteral("q"), QStringLiteral(" "), bad));
}

struct AppCase {
    const char* Name;
    const char* Allowed;
    const char* Declined;
    bool Enabled;
    const char* App;
    const char* Title;
    bool Expected;
};

TEST(CanPasteToApp, ProgramsAndTitles)
{
    const AppCase cases[] = {
        {"allowed program and title", "word.exe \"*report*\"", "", true, "WORD.EXE", "Monthly Report", true},
        {"allowed program, other title", "word.exe \"*report*\"", "", true, "word.exe", "Letter", false},
        {"declined program", "", "notepad.exe", true, "notepad.exe", "x", false},
        {"other program not declined", "", "notepad.exe", true, "gedit", "x", true},
        {"title-only entry allows any program", "\"*mail*\"", "", true, "thunderbird", "Inbox - mail", true},
        {"title-only entry, no match", "\"*mail*\"", "", true, "thunderbird", "Calendar", false},
        {"lists switched off", "gedit", "", false, "kate", "x", true},
        {"no application given", "gedit", "", true, "", "x", true},
        {"name without extension", "gedit \"*.txt*\"|kate", "", true, "gedit", "notes.txt - gedit", true},
        {"name without extension, title misses", "gedit \"*.txt*\"|kate", "", true, "GEDIT", "notes.md", false},
        {"second program without titles", "gedit \"*.txt*\"|kate", "", true, "kate", "x", true},
        {"program not listed", "gedit \"*.txt*\"|kate", "", true, "vim", "x", false},
        {"allowed but declined by title", "kate", "\"*secret*\"", true, "kate", "secret.txt", false},
        {"title with a quote", "kate \"say \"\"hi\"\"*\"", "", true, "kate", "say \"hi\" now", true},
    };
    for (const AppCase& c : cases) {
        TTestLibrary lib;
        TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
        p->SetAllowedApps(QString::fromUtf8(c.Allowed));
        p->SetDeclinedApps(QString::fromUtf8(c.Declined));
        p->SetAppsEnabled(c.Enabled);
        EXPECT_EQ(p->CanPasteToApp(QString::fromUtf8(c.App), QString::fromUtf8(c.Title)), c.Expected) << c.Name;
        p->UpdateAppVisibility(QString::fromUtf8(c.App), QString::fromUtf8(c.Title));
        EXPECT_EQ(p->AppVisibility(), c.Expected) << c.Name;
    }
}

TEST(CanPasteToApp, ListsAreStoredLowerCased)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    p->SetAllowedApps(QStringLiteral("Gedit \"*Notes*\""));
    EXPECT_EQ(p->AllowedApps(), QStringLiteral("gedit \"*notes*\""));
    EXPECT_FALSE(p->HasOnlyTitleAppRestrictions());
    p->SetDeclinedApps(QStringLiteral("\"*x*\""));
    EXPECT_TRUE(p->HasOnlyTitleAppRestrictions());
}

TEST(Registration, AutotextAlternativesRegexAndHotkey)
{
    TTestLibrary lib;
    TRecordingHotkeys hotkeys;
    lib.Main.HotkeyRegistrar = &hotkeys;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"), QStringLiteral("a|b|a"));
    EXPECT_TRUE(p->AutotextRegistered());
    EXPECT_EQ(lib.Main.AutoList.Count(), 2);
    p->SetAutotext(QStringLiteral("Ab|ab"));
    EXPECT_EQ(lib.Main.AutoList.Count(), 2);
    QList<TVekData*> found;
    lib.Main.FindAutotext(QStringLiteral("AB"), &found, true);
    EXPECT_EQ(found, QList<TVekData*>{p});
    EXPECT_EQ(lib.Main.Find(QStringLiteral("a")), nullptr);
    // Left mode 12 moves the item from the autotext index to the expression index.
    p->SetRegEx(QStringLiteral("\\d{3}"));
    p->SetLeftAutoCharsMode(12);
    EXPECT_TRUE(p->IsRegEx());
    EXPECT_EQ(lib.Main.AutoList.Count(), 0);
    EXPECT_EQ(lib.Main.RegExList.Count(), 1);
    QList<TStringData> matches;
    lib.Main.FindRegExValue(QStringLiteral("call 555"), &matches, true);
    ASSERT_EQ(matches.size(), 1);
    EXPECT_EQ(matches[0].Value, QStringLiteral("555"));
    p->SetLeftAutoCharsMode(2);
    EXPECT_EQ(lib.Main.RegExList.Count(), 0);
    EXPECT_EQ(lib.Main.AutoList.Count(), 2);
    // Hotkeys: 0 is never registered; a change unregisters the old word.
    p->SetHotkey(0x0441);
    EXPECT_TRUE(p->HotkeyRegistered());
    p->SetHotkey(0x0442);
    ASSERT_EQ(hotkeys.Keys.size(), 1);
    EXPECT_EQ(hotkeys.Keys[0].first, 0x0442);
    p->SetHotkey(0);
    EXPECT_TRUE(hotkeys.Keys.isEmpty());
    EXPECT_FALSE(p->HotkeyRegistered());
    // Destruction removes what is registered.
    p->SetHotkey(0x0443);
    lib.File->DeleteChild(p);
    EXPECT_EQ(lib.Main.AutoList.Count(), 0);
    EXPECT_TRUE(hotkeys.Keys.isEmpty());
    lib.Main.HotkeyRegistrar = nullptr;
}

TEST(Registration, WithoutAHotkeyRegistryNothingIsRegistered)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    p->SetHotkey(0x0441);
    EXPECT_FALSE(p->HotkeyRegistered());
    EXPECT_EQ(p->Hotkey(), 0x0441);
}

TEST(Registration, UpdateBracketsSortOnceAtTheOuterEnd)
{
    TTestLibrary lib;
    lib.Main.BeginUpdate();
    TVekPhrase* c = lib.Phrase(lib.File, QStringLiteral("c"), QStringLiteral("zz"));
    lib.Main.BeginUpdate();
    lib.Phrase(lib.File, QStringLiteral("b"), QStringLiteral("mm"));
    lib.Main.EndUpdate();
    lib.Phrase(lib.File, QStringLiteral("a"), QStringLiteral("aa"));
    // Unregistering during the update removes every entry of the item.
    c->SetAutotext(QStringLiteral("yy"));
    lib.Main.EndUpdate();
    EXPECT_EQ(lib.Main.AutoList.Count(), 3);
    for (const char* key : {"aa", "mm", "yy"})
        EXPECT_NE(lib.Main.Find(QString::fromLatin1(key)), nullptr) << key;
    EXPECT_EQ(lib.Main.Find(QStringLiteral("zz")), nullptr);
    QStringList all;
    lib.Main.GetAutotextList(all);
    EXPECT_EQ(all, (QStringList{"aa", "mm", "yy"}));
}

TEST(Registration, RefineItemsAreLeftOutOfTheFilteredList)
{
    TTestLibrary lib;
    lib.Phrase(lib.File, QStringLiteral("a"), QStringLiteral("aa"));
    TVekPhrase* r = lib.Phrase(lib.File, QStringLiteral("r"), QStringLiteral("rr"));
    r->SetRightAutoCharsMode(11);
    QStringList filtered;
    lib.Main.GetAutotextListFiltered(filtered);
    EXPECT_EQ(filtered, QStringList{"aa"});
    QList<const TStringData*> entries;
    lib.Main.FindAutotextValue(QStringLiteral("r"), &entries, true, true, 0);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0]->Data, r);
}

TEST(Options, CharsReadersByMode)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"));
    struct Row {
        int Mode;
        QString Left;
    } rows[] = {{2, DefaultLeftChars()}, {0, QString()}, {11, QString()}, {12, QString()},
                {4, QStringLiteral("0123456789")}, {7, QStringLiteral(" ")}, {10, DefaultLeftChars()}};
    for (const Row& r : rows) {
        p->SetLeftAutoCharsMode(r.Mode);
        EXPECT_EQ(p->LeftChars(), r.Left) << r.Mode;
    }
    // Own lists are stored only while the side's mode is 10.
    p->SetLeftAutoCharsMode(3);
    p->SetLeftChars(QStringLiteral("#"));
    p->SetLeftAutoCharsMode(10);
    EXPECT_EQ(p->LeftChars(), DefaultLeftChars());
    p->SetLeftChars(QStringLiteral("#"));
    EXPECT_EQ(p->LeftChars(), QStringLiteral("#"));
    EXPECT_FALSE(p->StandardSettings());
}

// An item's own lists start as the system-wide sets of its making: a later change of
// those sets moves the items of mode 2 only, and the others still write what they had.
TEST(Options, OwnListsKeepTheSetsOfTheirMaking)
{
    struct Restore {
        ~Restore()
        {
            SharedDataModelSettings().CharsBefore = DefaultLeftChars();
            SharedDataModelSettings().CharsAfter = DefaultRightChars();
        }
    } restore;
    TTestLibrary lib;
    TVekPhrase* own = lib.Phrase(lib.File, QStringLiteral("own"));
    TVekPhrase* system = lib.Phrase(lib.File, QStringLiteral("system"));
    own->SetLeftAutoCharsMode(10);
    own->SetRightAutoCharsMode(10);
    own->SetLeftChars(DefaultLeftChars());
    SharedDataModelSettings().CharsBefore = QStringLiteral("x");
    SharedDataModelSettings().CharsAfter = QStringLiteral("y");
    TVekPhrase* later = lib.Phrase(lib.File, QStringLiteral("later"));
    later->SetLeftAutoCharsMode(10);
    SharedDataModelSettings().CharsBefore = DefaultLeftChars();
    SharedDataModelSettings().CharsAfter = DefaultRightChars();

    EXPECT_EQ(own->LeftChars(), DefaultLeftChars());
    EXPECT_EQ(own->RightChars(), DefaultRightChars());
    EXPECT_EQ(system->LeftChars(), DefaultLeftChars());
    EXPECT_EQ(later->LeftChars(), QStringLiteral("x"));
    EXPECT_TRUE(later->GenXMLNode(true).contains(
        GenXMLTag(QStringLiteral("leftchars"), QStringLiteral("x"), true, true, true)));
    bool bad = false;
    EXPECT_TRUE(later->CheckAutotextPosition(QStringLiteral("a"), QStringLiteral("x"), QStringLiteral(" "), bad));
    EXPECT_FALSE(later->CheckAutotextPosition(QStringLiteral("a"), QStringLiteral(" "), QStringLiteral(" "), bad));
    SharedDataModelSettings().CharsBefore = QStringLiteral("z");
    EXPECT_EQ(own->LeftChars(), DefaultLeftChars());
    EXPECT_EQ(system->LeftChars(), QStringLiteral("z"));
}

TEST(Options, SameOptionsAndAssign)
{
    TTestLibrary lib;
    TVekPhrase* a = lib.Phrase(lib.File, QStringLiteral("a"), QStringLiteral("aa"));
    TVekPhrase* b = lib.Phrase(lib.File, QStringLiteral("b"));
    EXPECT_TRUE(a->SameOptions(b));
    EXPECT_TRUE(a->StandardSettings());
    a->SetRemoveExecChar(true);
    a->SetRightAutoCharsMode(10);
    a->SetRightChars(QStringLiteral(";"));
    a->SetDeclinedApps(QStringLiteral("kate"));
    EXPECT_FALSE(a->SameOptions(b));
    b->Assign(a);
    EXPECT_TRUE(a->SameOptions(b));
    EXPECT_EQ(b->Autotext(), QStringLiteral("aa"));
    EXPECT_EQ(b->Description(), QStringLiteral("a"));
    TCustomVekFolder* f = lib.Folder(lib.File, QStringLiteral("f"));
    EXPECT_TRUE(a->SameOptionsFolder(b));  // b is no folder
    EXPECT_FALSE(a->SameOptionsFolder(f));
}

TEST(Options, SkipAndImmuneAndTiming)
{
    TTestLibrary lib;
    QStringList log;
    lib.Main.OnLog = [&](const QString& m, int) { log.append(m); };
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"), QStringLiteral("teh"));
    p->SetSkipAutotext(true);
    EXPECT_EQ(log, QStringList{"Autotext will be skipped next time: teh"});
    p->SetBadAutotextCount(3);
    p->SetImune(true);
    EXPECT_FALSE(p->SkipAutotext());
    EXPECT_EQ(p->BadAutotextCount(), 0);
    p->SetTimingEnabled(true);
    EXPECT_TRUE(p->TimingEnabled());
    EXPECT_EQ(p->TimingInterval(), 750);
    SharedDataModelSettings().GlobalTimingInterval = 0;
    EXPECT_FALSE(p->TimingEnabled());
    SharedDataModelSettings().GlobalTimingInterval = 750;
}

// The option setters keep an item's value when they are given one outside its range
// (the readers of files and rows refuse those already), and take every value inside it.
TEST(Options, SettersKeepTheValueForOneOutOfRange)
{
    TTestLibrary lib;
    TVekPhrase* p = lib.Phrase(lib.File, QStringLiteral("p"), QStringLiteral("teh"));
    const struct {
        const char* Name;
        std::function<void(int)> Set;
        std::function<int()> Get;
        int Low, High;
        std::vector<int> Outside;
    } options[] = {
        // Left mode 0 reads as 1.
        {"left mode", [&](int v) { p->SetLeftAutoCharsMode(v); }, [&] { return p->LeftAutoCharsMode(); }, 1, 12,
         {-1, 13, 16, 255, 256, -1000}},
        {"right mode", [&](int v) { p->SetRightAutoCharsMode(v); }, [&] { return p->RightAutoCharsMode(); }, 0, 12,
         {-1, 13, 16, 255, 256, -1000}},
        {"timing type", [&](int v) { p->SetTimingType(v); }, [&] { return p->TimingType(); }, 0, 1,
         {-1, 2, 3, 255, 256}},
        {"view mode", [&](int v) { p->SetViewMode(v); }, [&] { return p->ViewModeField(); }, -1, 5,
         {-2, 6, 7, 8, 16, 255, -1000}},
    };
    for (const auto& o : options) {
        for (int v = o.Low; v <= o.High; ++v) {
            o.Set(v);
            EXPECT_EQ(o.Get(), v) << o.Name;
        }
        o.Set(o.Low);
        for (int v : o.Outside) {
            o.Set(v);
            EXPECT_EQ(o.Get(), o.Low) << o.Name << " " << v;
        }
    }
}

TEST(OptionHelpers, DelimiterCodes)
{
    const QString chars = QStringLiteral("\t") + NUL + QStringLiteral("x\r\n");
    EXPECT_EQ(EncodeDelimiterChars(chars), QStringLiteral("#9#0x#13#10"));
    EXPECT_EQ(DecodeDelimiterChars(QStringLiteral("#9#0x#13#10")), chars);
    struct Row {
        QString Text;
        bool Left;
        int Mode;
    } rows[] = {
        {QString(), true, 0},
        {DefaultLeftChars(), true, 2},
        {DefaultRightChars(), false, 2},
        {DefaultRightChars(), true, 10},
        {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), true, 3},
        {QStringLiteral("9876543210"), true, 4},
        {QStringLiteral("Enter"), true, 5},
        {QStringLiteral("\n"), false, 5},
        {QStringLiteral("tab"), true, 6},
        {QStringLiteral("Space"), true, 7},
        {QStringLiteral("Leezeichen"), false, 7},
        {QStringLiteral("."), true, 8},
        {QStringLiteral(","), true, 9},
        {QStringLiteral(";:"), true, 10},
    };
    for (Row r : rows) {
        QString text = r.Text;
        EXPECT_EQ(DelimiterTextToMode(text, r.Left), r.Mode) << r.Text.toStdString();
    }
    EXPECT_EQ(DelimiterCharsToCommaText(QStringLiteral("a\t") + NUL), QStringLiteral("a, ") + VekText(1551) + ", #0");
}

TEST(OptionHelpers, SimpleTriggerMode)
{
    EXPECT_EQ(GetSimpleTriggerMode(1, 0, true, false, false), 0);
    EXPECT_EQ(GetSimpleTriggerMode(2, 2, true, false, false), 1);
    EXPECT_EQ(GetSimpleTriggerMode(1, 0, false, false, false), 2);
    EXPECT_EQ(GetSimpleTriggerMode(2, 2, false, false, false), 3);
    EXPECT_EQ(GetSimpleTriggerMode(2, 2, true, true, false), 3);
    EXPECT_EQ(GetSimpleTriggerMode(1, 0, true, false, true), 3);
}

TEST(OptionHelpers, AppListArithmetic)
{
    EXPECT_EQ(SubtractAppLists(QStringLiteral("gedit|kate"), QStringLiteral("kate")), QStringLiteral("gedit"));
    EXPECT_EQ(SubtractAppLists(QStringLiteral("gedit \"*a*\" \"*b*\""), QStringLiteral("GEDIT \"*A*\"")),
              QStringLiteral("gedit \"*b*\""));
    EXPECT_EQ(SubtractAppLists(QStringLiteral("gedit \"*a*\""), QStringLiteral("gedit \"*a*\"")), QString());
    EXPECT_EQ(SubtractAppLists(QStringLiteral("gedit"), QStringLiteral("gedit \"*a*\"")), QStringLiteral("gedit"));
    EXPECT_EQ(SubtractAppLists(QStringLiteral("gedit"), QString()), QStringLiteral("gedit"));
    EXPECT_EQ(MergeAppLists(QString(), QStringLiteral("kate")), QStringLiteral("kate"));
    EXPECT_EQ(MergeAppLists(QStringLiteral("gedit \"*a*\""), QStringLiteral("gedit \"*b*\"|kate")),
              QStringLiteral("gedit \"*a*\" \"*b*\"|kate"));
    QString onlyB, onlyA;
    DiffAppLists(QStringLiteral("gedit|kate"), QStringLiteral("kate|vim"), onlyB, onlyA);
    EXPECT_EQ(onlyB, QStringLiteral("vim"));
    EXPECT_EQ(onlyA, QStringLiteral("gedit"));
}

TEST(OptionHelpers, TextHelpers)
{
    EXPECT_TRUE(CanPasteByKeys(QString(750, u'x')));
    EXPECT_FALSE(CanPasteByKeys(QString(751, u'x')));
    EXPECT_EQ(ApplyTrimMode(QStringLiteral("  a  "), 0), QStringLiteral("a"));
    EXPECT_EQ(ApplyTrimMode(QStringLiteral("  a  "), 1), QStringLiteral("a  "));
    EXPECT_EQ(ApplyTrimMode(QStringLiteral("  a  "), 2), QStringLiteral("  a"));
    EXPECT_EQ(ApplyTrimMode(QStringLiteral("  a  "), 3), QStringLiteral("  a  "));
    EXPECT_EQ(ChangeTextCase(QStringLiteral("hello World"), true, true), QStringLiteral("Hello World"));
    EXPECT_EQ(ChangeTextCase(QStringLiteral("hello World"), false, false), QStringLiteral("hello world"));
    struct Row {
        const char *Text, *Old;
        int First, Last, Mode;
        bool Append, Each;
        const char* Expected;
    } rows[] = {
        {"best regards  to you", "", 1, 0, 0, false, false, "brty"},
        {"best regards", "", 3, 0, 1, false, false, "bes"},
        {"signature", "", 0, 2, 0, false, false, "re"},
        {"signature", "", 2, 2, 1, false, false, "sire"},
        {"abc", "", 2, 2, 1, false, false, "ab"},
        {"best regards", "x|y", 1, 0, 0, true, true, "xbr|ybr"},
        {"best regards", "x|y", 1, 0, 0, true, false, "x|ybr"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(GenerateAutotext(r.Text, r.Old, r.First, r.Last, r.Mode, r.Append, r.Each),
                  QString::fromLatin1(r.Expected))
            << r.Text;
    EXPECT_EQ(SplitAutotextList(QStringLiteral("a||b")), (QStringList{"a", "", "b"}));
    EXPECT_TRUE(SplitAutotextList(QString()).isEmpty());
}

}  // namespace
