#pragma once
// Autotext matching: every ending of the typed text (up to 32 characters) is looked up
// in the autotext index, then every ending that stops before the last typed character;
// each candidate must accept the characters around it, its case rule and the
// application. The result lists items in a fixed order: longer abbreviations first,
// the first pass before the second, within one lookup the index's order
// with the items of one shared abbreviation last in the tree first; an item once,
// with the neighbours of its first match.

#include <QList>
#include <QString>
#include <cstdint>

class TCustomVekData;
class TVekMainFile;

// Longest abbreviation that typing can trigger.
constexpr int MaxAutotextLength = 32;

struct TAutotextMatchOptions {
    QString GlobalPrefix;   // glbAutotextPrefix: one character that must precede every abbreviation
    int MinRefineLength = 0;
    int MinRefineDif = 0;
    // Only the abbreviations that end at the caret are looked up: the last typed character
    // is known to end none (it is no ending character of any), so the second pass would
    // find nothing.
    bool EndingAtTheCaretOnly = false;
};

struct TAutotextMatch {
    QList<TCustomVekData*> Items;
    TCustomVekData* WaitingItem = nullptr;   // matched but for its ending character
    bool EndingAwaited = false;              // some item (one or more) waits for its ending character
    TCustomVekData* IgnoredPhrase = nullptr; // last match that the application may not use
    int Lookups = 0;                         // index lookups made
    int Candidates = 0;                      // index entries that came back
    std::int64_t KeysVisited = 0;            // index keys the searches compared
};

// Text is the buffer text up to the caret. Sets LastExecAutotext, LastExecPostfix and
// LastExecPrefix of every listed item.
void FindAutotexts(TVekMainFile& Main, const TAutotextMatchOptions& Options, const QString& Text,
                   bool RefineAllowed, const QString& WindowCaption, const QString& AppExe, TAutotextMatch& Result);
