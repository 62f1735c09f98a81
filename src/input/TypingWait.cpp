#include "input/TypingWait.h"

#include "model/DataListsU.h"
#include "model/VekData.h"
#include "model/VekExpandableInternal.h"
#include "model/VekTypes.h"

namespace {

void AddLowerCased(QString& Set, QStringView Chars)
{
    for (const QChar c : Chars) {
        const QChar lower = c.toLower();
        if (!Set.contains(lower))
            Set += lower;
    }
}

void AddEnds(TTypingWaitRule& Rule, QStringView Chars) { AddLowerCased(Rule.Ends, Chars); }

// Whether an abbreviation matches with no character after it, as the first pass of the
// matching looks it up: it needs none, or its ending characters hold the character that
// stands for none, or its mode is one this rule does not know (which matches whatever
// follows).
bool ExpandsAtItsLastCharacter(const TVekData* Item, const TSharedDataModelSettings& Settings)
{
    const int mode = Item ? Item->RightAutoCharsMode() : AutotextCharsModes::None;
    const QChar none(0);
    return mode == AutotextCharsModes::None || mode > AutotextCharsModes::Refine
        || (mode == AutotextCharsModes::OwnList && Item->RightChars().contains(none))
        || (mode == AutotextCharsModes::GlobalSet && Settings.CharsAfter.contains(none));
}

// Whether Enter or Tab ends the abbreviation of an item (null: unknown, so it may).
bool EndedByEnterOrTab(const TVekData* Item, const TSharedDataModelSettings& Settings)
{
    if (!Item)
        return true;
    const int mode = Item->RightAutoCharsMode();
    QString ends;
    if (mode == AutotextCharsModes::GlobalSet)
        ends = Settings.CharsAfter;
    else if (mode == AutotextCharsModes::OwnList)
        ends = Item->RightChars();
    else if (mode > AutotextCharsModes::GlobalSet && mode < AutotextCharsModes::OwnList)
        ends = VekExpandableParts::FixedModeChars(mode);
    else
        return mode != AutotextCharsModes::None && mode != AutotextCharsModes::Refine;
    return ends.contains(u'\r') || ends.contains(u'\n') || ends.contains(u'\t');
}

} // namespace

TTypingWaitRule TypingWaitRuleOf(const TDataStringList& AutoList, const TSharedDataModelSettings& Settings,
                                 bool EndingKeysOnDemand)
{
    TTypingWaitRule rule;
    // A refine entry matches at any character that continues its beginning.
    if (AutoList.RefinableCount() > 0)
        return rule;
    rule.Letters = rule.Digits = true;
    // The shared list and the fixed sets are added once, at the end.
    bool setSeen[AutotextCharsModes::OwnList] = {};
    for (int i = 0, n = AutoList.Count(); i < n; ++i) {
        const TStringData* e = AutoList.GetItem(i);
        const auto* item = static_cast<const TVekData*>(e->Data);
        // Only an abbreviation that needs no ending character expands at its own last
        // character; one that waits for its ending character merely becomes the waiting
        // item there (whose hint comes a second later), and that may come late too.
        if (!e->Value.isEmpty()) {
            const QChar last = e->Value.Visit([](auto v) { return QChar(v.at(v.size() - 1)); });
            const bool atOnce = ExpandsAtItsLastCharacter(item, Settings)
                || (EndingKeysOnDemand && EndedByEnterOrTab(item, Settings));
            AddLowerCased(atOnce ? rule.Ends : rule.Lasts, QStringView(&last, 1));
        }
        if (!item)
            continue;
        const int mode = item->RightAutoCharsMode();
        if (mode == AutotextCharsModes::None)
            continue;
        if (mode == AutotextCharsModes::OwnList)
            AddEnds(rule, item->RightChars());
        else if (mode >= AutotextCharsModes::GlobalSet && mode < AutotextCharsModes::OwnList)
            setSeen[mode] = true;
        else
            return TTypingWaitRule{}; // any character ends it, or continues it (refine)
    }
    if (setSeen[AutotextCharsModes::GlobalSet])
        AddEnds(rule, Settings.CharsAfter);
    for (int mode = AutotextCharsModes::Letters; mode < AutotextCharsModes::OwnList; ++mode)
        if (setSeen[mode])
            AddEnds(rule, VekExpandableParts::FixedModeChars(mode));
    return rule;
}

bool TypingMayWait(const TTypingWaitRule& Rule, char32_t Ch)
{
    if (Ch > 0xFFFF)
        return false;
    const QChar c{char16_t(Ch)};
    if (!(c.isLetter() ? Rule.Letters : c.isDigit() && Rule.Digits))
        return false;
    return !Rule.Ends.contains(c.toLower()) && !Rule.Ends.contains(c.toUpper().toLower());
}

bool TypingMatchesNothing(const TTypingWaitRule& Rule, char32_t Ch)
{
    if (!TypingMayWait(Rule, Ch))
        return false;
    const QChar c{char16_t(Ch)};
    return !Rule.Lasts.contains(c.toLower()) && !Rule.Lasts.contains(c.toUpper().toLower());
}
