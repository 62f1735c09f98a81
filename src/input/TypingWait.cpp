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

// Whether an item's abbreviation may wait for its ending character (the matching's
// waiting item): its beginning is bound to the characters before it, and it needs a
// character after it.
bool MayAwaitItsEnding(const TVekData* Item)
{
    const int mode = Item->RightAutoCharsMode();
    return Item->LeftAutoCharsMode() == AutotextCharsModes::GlobalSet && mode != AutotextCharsModes::None
        && mode != AutotextCharsModes::Refine;
}

} // namespace

TTypingWaitRule TypingWaitRuleOf(const TDataStringList& AutoList, const TSharedDataModelSettings& Settings,
                                 bool EndingKeysOnDemand, bool Prefixed)
{
    TTypingWaitRule rule;
    // A refine entry matches at any character that continues its beginning.
    if (AutoList.RefinableCount() > 0)
        return rule;
    rule.Letters = rule.Digits = true;
    std::shared_ptr<TTypedEndings> awaited;
    // The shared list and the fixed sets are added once, at the end.
    bool setSeen[AutotextCharsModes::OwnList] = {};
    for (int i = 0, n = AutoList.Count(); i < n; ++i) {
        const TStringData* e = AutoList.GetItem(i);
        const auto* item = static_cast<const TVekData*>(e->Data);
        // Only an abbreviation that needs no ending character expands at its own last
        // character; one that waits for its ending character merely becomes the waiting
        // item there (whose hint comes a second later), and that may come late too,
        // unless Enter or Tab, grabbed on demand, may end it.
        if (!e->Value.isEmpty()) {
            const QChar last = e->Value.Visit([](auto v) { return QChar(v.at(v.size() - 1)); });
            const QStringView lastView(&last, 1);
            if (ExpandsAtItsLastCharacter(item, Settings)) {
                AddLowerCased(rule.Ends, lastView);
            } else if (EndingKeysOnDemand && MayAwaitItsEnding(item) && EndedByEnterOrTab(item, Settings)) {
                AddLowerCased(rule.AwaitedLasts, lastView);
                if (!awaited)
                    awaited = std::make_shared<TTypedEndings>();
                e->Value.Visit([&](auto v) { awaited->Add(v); });
            } else {
                AddLowerCased(rule.Lasts, lastView);
            }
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
    if (awaited) {
        // (With the global prefix the character before an abbreviation is the one before
        // the prefix.)
        awaited->SetBefore(Settings.CharsBefore, Prefixed);
        awaited->Finish();
        rule.Awaited = std::move(awaited);
    }
    return rule;
}

namespace {

bool InSet(const QString& Set, QChar C)
{
    return !Set.isEmpty() && (Set.contains(C.toLower()) || Set.contains(C.toUpper().toLower()));
}

} // namespace

bool TypingEndsNothing(const TTypingWaitRule& Rule, char32_t Ch)
{
    if (Ch > 0xFFFF)
        return false;
    const QChar c{char16_t(Ch)};
    if (!(c.isLetter() ? Rule.Letters : c.isDigit() && Rule.Digits))
        return false;
    return !InSet(Rule.Ends, c);
}

bool TypingMayWaitUnlessAwaited(const TTypingWaitRule& Rule, char32_t Ch)
{
    return TypingEndsNothing(Rule, Ch);
}

bool TypingMayWait(const TTypingWaitRule& Rule, char32_t Ch)
{
    return TypingEndsNothing(Rule, Ch) && !InSet(Rule.AwaitedLasts, QChar(char16_t(Ch)));
}

bool TypingMatchesNothing(const TTypingWaitRule& Rule, char32_t Ch)
{
    if (!TypingMayWait(Rule, Ch))
        return false;
    return !InSet(Rule.Lasts, QChar(char16_t(Ch)));
}
