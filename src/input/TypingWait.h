#pragma once
// Which typed characters the hook may keep back for a while and hand over together
// with later input (so that the main thread is not woken by every key). Keeping a key
// never changes what the typing buffer sees or in which order, only when: a character
// may wait when no abbreviation can match at it, neither ending with it nor ended by
// it, so that nothing the user sees waits for it.

#include <QString>

class TDataStringList;
struct TSharedDataModelSettings;

struct TTypingWaitRule {
    bool Letters = false; // letters may wait, but for those in Ends
    bool Digits = false;  // digits may wait, but for those in Ends
    QString Ends;         // lower-cased: characters an abbreviation ends with or is ended by
};

// The rule for an autotext index: every abbreviation's last character, and the
// characters that end an abbreviation by its ending-character rule (the shared list
// of the settings for those that follow it); an index with refine entries, or an
// abbreviation that any character ends or continues (a refine item), lets no letter or
// digit wait, and one that any letter (digit) ends lets no letter (digit) wait.
TTypingWaitRule TypingWaitRuleOf(const TDataStringList& AutoList, const TSharedDataModelSettings& Settings);

// True when a typed character may wait under the rule.
bool TypingMayWait(const TTypingWaitRule& Rule, char32_t Ch);
