#pragma once
// Phrase references of the macro language: {#insert autotext} (and its synonyms
// {#phrase ...} and {#var ...}) inserts another phrase or a counter variable found by
// its abbreviation, choosing among several at random or by number; {#msgbox ...}
// asks a question whose answer names the phrase to insert; {#setvar}, {#setphrase}
// and {#explode} change the library itself.

#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>

class TMacroContext;
class TVekMainFile;
class TVekData;
class TCustomVekData;
class TExMenuItem;

// Choice among the items found for an autotext.
constexpr int MacroChoiceRandom = -2;
constexpr int MacroChoiceAsk = -1;

// Kinds of text ChoosePhrase leaves in MacroResult for the chosen item.
constexpr int MacroResultPlain = 0;
constexpr int MacroResultRich = 1;
constexpr int MacroResultHTML = 3;

// The phrase library the references use: the main window's, or, where the
// interpreter runs without a window (tests, tools), the one set here.
void SetMacroPhraseLibrary(TVekMainFile* library);
TVekMainFile* MacroPhraseLibrary(TMacroContext& ctx);

// The pre-step of "insert", "phrase", "var" (the arguments unchanged) and "msgbox"
// (the text of the button chosen; Cancel without a cancel text sets error 1163).
QString MacroMsgBox(TMacroContext& ctx, const QString& keyword, const QString& arguments);

// The pause before a second choice menu of the same phrase.
constexpr int NextChoiceMenuDelayMs = 100;

// Chooses one item of List: random (MacroChoiceRandom), the N-th (N >= 1, the last
// when N is too large), or through the choice menu (MacroChoiceAsk, when there is
// more than one item or one folder; shown by the host after Delay ms). A folder
// chosen by chance or number gives one of its children by the same rule. Answers a
// phrase or variable, or nullptr with MacroError 1164 (nothing found, or no choice
// menu on this desktop), 1163 (the menu closed without a choice, or the host's
// PhraseAllowed refused the item chosen) or 1161 (the menu had nothing to show).
TCustomVekData* ChoosePhrase(TMacroContext& ctx, int& delay, const QList<TVekData*>& list,
                             int resultType, int choice);

// Adds Item to a choice menu under Parent: a folder (unless hidden in popups) with
// its subtree appended last, a phrase or variable first when AtTop, else last.
void AddPhraseMenuItem(TCustomVekData* item, TExMenuItem* parent, bool atTop);

// The steps of the interpreter.
void MacroInsertStep(TMacroContext& ctx, const QString& keyword, const QString& arguments);
void MacroSetVarStep(TMacroContext& ctx, const QString& keyword, const QString& arguments);
void MacroSetPhraseStep(TMacroContext& ctx, const QString& keyword, const QString& arguments);
void MacroExplodeStep(TMacroContext& ctx, const QString& keyword, const QString& arguments);

// Library changes behind the steps; each answers whether it changed something.
bool SetMacroVariable(TVekMainFile* library, const QString& var, const QString& value,
                      const QString& inc);
// ContentWrittenEmpty: "-content" was written without a value, which deletes the
// phrase; a value that only came out empty after expansion never does.
bool SetMacroPhrase(TMacroContext& ctx, TVekMainFile* library, const QString& folder,
                    const QString& description, const QString& content, const QString& autotext,
                    bool contentWrittenEmpty);
bool ExplodeMacroItems(TMacroContext& ctx, TVekMainFile* library, const QString& folder,
                       const QStringList& items);

// The popup font as text: name, "|", size, "|", and "1" or "0" for bold, italic and
// underline ("Tahoma|8|000").
QString FontToStr(const QFont& font);
// Reads such a text into Font; a text with fewer than three parts or a third part
// shorter than three characters leaves Font unchanged.
void StrToFont(QFont& font, const QString& text);

// The part of an HTML text between its body tags (all of it without them).
QString HTMLBodyOf(const QString& html);

void RegisterPhraseRefMacroSteps();
