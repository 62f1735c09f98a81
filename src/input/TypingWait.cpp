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

void AddEnds(TTypingWaitRule& Rule, QStringView Chars)
{
    AddLowerCased(Rule.Ends, Chars);
    AddLowerCased(Rule.EndingChars, Chars);
}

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
    // Every abbreviation that an ending character ends; whether any of them takes
    // another character before it than those of the shared list.
    auto ending = std::make_shared<TTypedEndings>();
    std::size_t endingCount = 0, awaitedCount = 0;
    bool endingAnyBefore = Prefixed;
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
                AddLowerCased(rule.ExpandLasts, lastView);
            } else if (EndingKeysOnDemand && MayAwaitItsEnding(item) && EndedByEnterOrTab(item, Settings)) {
                AddLowerCased(rule.AwaitedLasts, lastView);
                if (!awaited)
                    awaited = std::make_shared<TTypedEndings>();
                e->Value.Visit([&](auto v) { awaited->Add(v); });
                ++awaitedCount;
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
        if (!e->Value.isEmpty()) {
            e->Value.Visit([&](auto v) { ending->Add(v); });
            ++endingCount;
            endingAnyBefore = endingAnyBefore || item->LeftAutoCharsMode() != AutotextCharsModes::GlobalSet;
        }
    }
    if (setSeen[AutotextCharsModes::GlobalSet])
        AddEnds(rule, Settings.CharsAfter);
    for (int mode = AutotextCharsModes::Letters; mode < AutotextCharsModes::OwnList; ++mode)
        if (setSeen[mode])
            AddEnds(rule, VekExpandableParts::FixedModeChars(mode));
    // (With the global prefix the character before an abbreviation is the one before
    // the prefix.)
    if (awaited && awaitedCount == endingCount) {
        // Every abbreviation an ending character ends may wait for Enter too: one set
        // serves both (their characters before are those of the shared list alike).
        awaited.reset();
        ending->SetBefore(Settings.CharsBefore, Prefixed);
        ending->Finish();
        rule.Ending = rule.Awaited = std::move(ending);
        return rule;
    }
    if (awaited) {
        awaited->SetBefore(Settings.CharsBefore, Prefixed);
        awaited->Finish();
        rule.Awaited = std::move(awaited);
    }
    if (endingCount > 0) {
        ending->SetBefore(Settings.CharsBefore, endingAnyBefore);
        ending->Finish();
        rule.Ending = std::move(ending);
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

namespace {

bool Printable(char32_t Ch)
{
    return Ch >= 32 && Ch != 127 && Ch <= 0xFFFF && !QChar::isSurrogate(Ch);
}

// The last characters of Typed, folded as the hashes compare (its first is read as
// unknown before it): the tail of Size characters ends at Buffer + Size.
int FoldedTail(QStringView Typed, char16_t* Buffer, int Room)
{
    const QStringView tail = Typed.right(Room);
    for (qsizetype i = 0; i < tail.size(); ++i)
        Buffer[i] = TTypedEndings::Fold(tail[i].unicode());
    return int(tail.size());
}

} // namespace

bool TypingMayWaitUnlessEnding(const TTypingWaitRule& Rule, char32_t Ch)
{
    if (!Rule.Ending || !Printable(Ch))
        return false;
    const QChar c{char16_t(Ch)};
    // At the last character of one that needs none it expands.
    return !InSet(Rule.ExpandLasts, c) && (!InSet(Rule.AwaitedLasts, c) || Rule.Awaited);
}

bool TypingMatchesNothingIn(const TTypingWaitRule& Rule, QStringView Typed)
{
    if (Typed.isEmpty())
        return false;
    const char16_t ch = Typed.back().unicode();
    if (TypingMatchesNothing(Rule, ch))
        return true;
    if (!Rule.Letters || !Printable(ch))
        return false;
    const QChar c(ch);
    // The first pass finds only abbreviations that end with the character, the second
    // only those that it ends.
    if (InSet(Rule.ExpandLasts, c) || InSet(Rule.Lasts, c))
        return false;
    const bool awaitedLast = InSet(Rule.AwaitedLasts, c), ends = InSet(Rule.EndingChars, c);
    if ((awaitedLast && !Rule.Awaited) || (ends && !Rule.Ending))
        return false;
    constexpr int kRoom = TTypedEndings::MaxLength + 2;
    char16_t tail[kRoom];
    const int n = FoldedTail(Typed, tail, kRoom);
    if (awaitedLast && Rule.Awaited->EndsOne(tail, n))
        return false;
    return !ends || !Rule.Ending->EndsOne(tail, n - 1);
}
