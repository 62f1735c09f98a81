#include "input/TypingWait.h"

#include "model/DataListsU.h"
#include "model/VekData.h"
#include "model/VekExpandableInternal.h"
#include "model/VekTypes.h"

namespace {

void AddEnds(TTypingWaitRule& Rule, QStringView Chars)
{
    for (const QChar c : Chars) {
        const QChar lower = c.toLower();
        if (!Rule.Ends.contains(lower))
            Rule.Ends += lower;
    }
}

} // namespace

TTypingWaitRule TypingWaitRuleOf(const TDataStringList& AutoList, const TSharedDataModelSettings& Settings)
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
        if (!e->Value.isEmpty()) {
            const QChar last = e->Value.Visit([](auto v) { return QChar(v.at(v.size() - 1)); });
            AddEnds(rule, QStringView(&last, 1));
        }
        const auto* item = static_cast<const TVekData*>(e->Data);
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
