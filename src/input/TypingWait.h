#pragma once
// Which typed characters the hook may keep back for a while and hand over together
// with later input (so that the main thread is not woken by every key). Keeping a key
// never changes what the typing buffer sees or in which order, only when: a character
// may wait when no abbreviation can expand at it, neither one that needs no ending
// character ending with it nor one ended by it, so that nothing the user sees at once
// waits for it. An abbreviation that waits for its ending character expands at that
// character, so its own last letter may wait (the road sees it as waiting for its ending
// character only a little later, and hints at that a second later still).

#include "platform/TypedEndings.h"

#include <QString>

class TDataStringList;
struct TSharedDataModelSettings;

struct TTypingWaitRule {
    bool Letters = false; // letters may wait, but for those in Ends
    bool Digits = false;  // digits may wait, but for those in Ends
    QString Ends;         // lower-cased: characters an abbreviation can expand at
    QString Lasts;        // lower-cased: last characters of the others (they wait there)
    // Where Enter and Tab are grabbed on demand, lower-cased: the last characters of the
    // abbreviations that may wait for Enter or Tab (Awaited). Such a character may wait
    // only where the text typed with it ends none of them.
    QString AwaitedLasts;
    TTypedEndingsPtr Awaited;
    // Lower-cased: the last characters of the abbreviations that need no ending character
    // (such a character never waits), and the characters that end an abbreviation by its
    // ending-character rule. Ending: every abbreviation that an ending character ends,
    // so that a printable ending character may wait where the text before it ends none
    // of them (the same set as Awaited where every one of them waits for Enter too).
    QString ExpandLasts;
    QString EndingChars;
    TTypedEndingsPtr Ending;
};

// The rule for an autotext index: the last character of every abbreviation that needs no
// ending character, and the characters that end an abbreviation by its ending-character
// rule (the shared list of the settings for those that follow it); an index with refine entries, or an
// abbreviation that any character ends or continues (a refine item), lets no letter or
// digit wait, and one that any letter (digit) ends lets no letter (digit) wait.
// EndingKeysOnDemand: Enter and Tab are kept from the target only once the road has seen
// an abbreviation wait for them, so the last character of one that may wait for Enter or
// Tab may wait only where the typed text does not end with it (the grab must be there
// before the user's Enter). Prefixed: abbreviations are typed after the global prefix.
TTypingWaitRule TypingWaitRuleOf(const TDataStringList& AutoList, const TSharedDataModelSettings& Settings,
                                 bool EndingKeysOnDemand = false, bool Prefixed = false);

// True when a typed character may wait under the rule wherever it is typed.
bool TypingMayWait(const TTypingWaitRule& Rule, char32_t Ch);

// True when a typed character may wait under the rule where the text typed with it ends
// no abbreviation of Rule.Awaited (it may wait anywhere, or it is one of AwaitedLasts).
bool TypingMayWaitUnlessAwaited(const TTypingWaitRule& Rule, char32_t Ch);

// True when no abbreviation can be ended by the character (it is no ending character of
// any): the match need only look at abbreviations that end with it.
bool TypingEndsNothing(const TTypingWaitRule& Rule, char32_t Ch);

// True when no abbreviation matches at a typed character under the rule, not even as
// one waiting for its ending character: the index need not be asked.
bool TypingMatchesNothing(const TTypingWaitRule& Rule, char32_t Ch);

// True when a typed printable character that ends abbreviations (a blank, a full stop)
// may wait where the text before it ends none of those of Rule.Ending (and, where it is
// the last character of one that may wait for Enter, where the text typed with it ends
// none of Rule.Awaited): it expands nothing there.
bool TypingMayWaitUnlessEnding(const TTypingWaitRule& Rule, char32_t Ch);

// True when nothing matches at the last character of Typed (the text before the caret
// with the character just typed), not even an abbreviation waiting for its ending
// character, as told from the rule and the hashes of its abbreviations: the index need
// not be asked. False whenever that cannot be told (an answer of the hashes may only
// be a false yes, so a no here is the index's no).
bool TypingMatchesNothingIn(const TTypingWaitRule& Rule, QStringView Typed);
