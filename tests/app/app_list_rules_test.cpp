// The rows of the application list dialog as rules: a row's list entry and validity,
// stored entries back into rows, and finding a stored program among running ones.

#include "app/AppListRules.h"

#include <gtest/gtest.h>

namespace {

const QString kPlaceholder = QStringLiteral("<window title>");

TAppRowState Row(int code, const QString& program, int titleCondition, const QString& title,
                 const QString& typed = QString())
{
    TAppRowState r;
    r.AppCode = code;
    r.Program = program;
    r.TypedName = typed;
    r.TitleCondition = titleCondition;
    r.Title = title;
    return r;
}

} // namespace

TEST(AppListRules, RowEntriesAndValidity)
{
    struct Case {
        const char* name;
        TAppRowState row;
        QString entry; // empty: not valid
    };
    const Case cases[] = {
        {"program with contains", Row(100, "/usr/bin/winword.exe", tcContains, "Report"), "winword.exe \"*Report*\""},
        {"program alone", Row(101, "/usr/bin/firefox", tcNone, "ignored"), "firefox"},
        {"equals", Row(100, "/usr/bin/gedit", tcEquals, "Notes"), "gedit \"Notes\""},
        {"starts with, stars stripped", Row(100, "/usr/bin/gedit", tcStartsWith, "*Draft*"), "gedit \"Draft*\""},
        {"ends with", Row(100, "/usr/bin/gedit", tcEndsWith, "txt"), "gedit \"*txt\""},
        {"any program needs a title", Row(AppCodes::AnyProgram, {}, tcContains, "Inbox"), "\"*Inbox*\""},
        {"any program without title", Row(AppCodes::AnyProgram, {}, tcNone, {}), {}},
        {"typed name needs no extension", Row(-1, {}, tcNone, {}, "gnome-terminal"), "gnome-terminal"},
        {"typed name with an extension", Row(-1, {}, tcNone, {}, "notepad.exe"), "notepad.exe"},
        {"forbidden characters dropped", Row(-1, {}, tcNone, {}, "fi<re>fox|?"), "firefox"},
        {"typed nothing", Row(-1, {}, tcNone, {}, " :* "), {}},
        {"prompt entry", Row(AppCodes::Prompt, {}, tcNone, {}), {}},
        {"type-a-name entry without a name", Row(AppCodes::TypeName, {}, tcNone, {}), {}},
        {"placeholder is no title", Row(100, "/usr/bin/gedit", tcContains, "<Window Title>"), {}},
        {"title condition without text", Row(100, "/usr/bin/gedit", tcEquals, "  "), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppRowEntry(c.row, kPlaceholder), c.entry) << c.name;
        EXPECT_EQ(AppRowValid(c.row, kPlaceholder), !c.entry.isEmpty()) << c.name;
    }
    TAppRowState none = Row(100, "/usr/bin/gedit", tcNone, {});
    none.Condition = -1;
    EXPECT_FALSE(AppRowValid(none, kPlaceholder));
}

TEST(AppListRules, StoredTitlesBecomeConditions)
{
    struct Case {
        const char* pattern;
        int condition;
        const char* text;
    };
    const Case cases[] = {{"*Report*", tcContains, "Report"}, {"Report*", tcStartsWith, "Report"},
                          {"*Report", tcEndsWith, "Report"},  {"Report", tcEquals, "Report"},
                          {"", tcNone, ""},                    {"*", tcStartsWith, ""}};
    for (const Case& c : cases) {
        int condition = -1;
        QString text;
        TitlePatternToCondition(QString::fromUtf8(c.pattern), condition, text);
        EXPECT_EQ(condition, c.condition) << c.pattern;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.pattern;
    }
}

TEST(AppListRules, StoredListsBecomeOneRowPerTitleAndRowsJoinBack)
{
    const QString stored = QStringLiteral("winword.exe \"*Report*\" \"Memo*\"|firefox|\"*Inbox*\"");
    const QList<TStoredAppRow> rows = StoredAppRows(stored);
    const QList<TStoredAppRow> expected{{"winword.exe", "*Report*"},
                                        {"winword.exe", "Memo*"},
                                        {"firefox", ""},
                                        {"", "*Inbox*"}};
    EXPECT_EQ(rows, expected);
    // The rows' entries give the list again, one program with both titles.
    const QString joined = JoinAppEntries(
        {"winword.exe \"*Report*\"", QString(), "winword.exe \"Memo*\"", "firefox", "\"*Inbox*\""});
    EXPECT_EQ(StoredAppRows(joined), expected);
    EXPECT_TRUE(StoredAppRows(QString()).isEmpty());
}

TEST(AppListRules, AStoredProgramIsFoundByItsWholeNameIgnoringCase)
{
    const QStringList lines{"/usr/bin/notepad=Untitled", "/opt/office/winword.exe=Report", "/usr/bin/pad"};
    EXPECT_EQ(FindAppLine(lines, "notepad"), 0);
    EXPECT_EQ(FindAppLine(lines, "NotePad"), 0);
    EXPECT_EQ(FindAppLine(lines, "/usr/bin/notepad"), 0);
    EXPECT_EQ(FindAppLine(lines, "WINWORD.EXE"), 1);
    EXPECT_EQ(FindAppLine(lines, "pad"), 2);
    EXPECT_EQ(FindAppLine(lines, "note"), -1);
    EXPECT_EQ(FindAppLine(lines, "winword"), -1);
    EXPECT_EQ(FindAppLine(lines, ""), -1);
    EXPECT_EQ(FindAppLine({"/usr/bin/notepad"}, "pad"), -1);
}
