#pragma once
// The lexer behind the macro highlighter: it cuts one line of macro text into tokens
// (command braces, keywords, option names, option values, comments, plain text) and
// carries its state from line to line, so that commands and comments may span lines.
// Commands are coloured by the group of their keyword, in five shades by how many
// commands of that group are open, so nested commands stand out.

#include <QColor>
#include <QStringView>
#include <array>
#include <cstdint>

enum class TtkTokenKind : std::uint8_t { tkMacro, tkKey, tkParam, tkVal, tkComment, tkMultiComment, tkUnknown };
enum class TRangeState : std::uint8_t { rsVekMacro, rsKey, rsParam, rsVal, rsComment, rsMultiComment, rsUnknown };

constexpr int MacroHighlightMaxLevel = 16;
constexpr int MacroHighlightGroups = 10;
constexpr int MacroHighlightShades = 5;

// The state at the end of a line.
struct TTokenState {
    TRangeState Range = TRangeState::rsUnknown;
    TtkTokenKind TokenID = TtkTokenKind::tkUnknown;
    int Level = 0;
    int Group = 0;
    int Line = 0;
    std::array<int, MacroHighlightMaxLevel + 1> PrevGroups{};
    std::array<int, MacroHighlightGroups> GroupLevels{};
    // What a comment interrupted, restored when it ends.
    TtkTokenKind CommentToken = TtkTokenKind::tkUnknown;
    TRangeState CommentRange = TRangeState::rsUnknown;
    int CommentLevel = 0;
    int CommentGroup = 0;

    bool operator==(const TTokenState&) const = default;
    void Reset();
};

class TMacroLexer {
public:
    // Starts a line with the state the previous line ended with.
    void SetLine(QStringView Line, const TTokenState& Start);
    // Advances to the next token; false at the end of the line.
    bool Next();

    qsizetype TokenStart() const { return fTokenPos; }
    qsizetype TokenLength() const { return fRun - fTokenPos; }
    TtkTokenKind TokenKind() const { return fState.TokenID; }
    // Group and shade of the attributes of a command token.
    int Group() const { return fState.Group; }
    int Shade() const { return fState.GroupLevels[fState.Group] % MacroHighlightShades; }
    const TTokenState& State() const { return fState; }

    // The group of the keyword that starts at Pos (0 when none of the listed ones).
    static int KeywordGroup(QStringView Text, qsizetype Pos);

private:
    bool OptionAt(qsizetype Pos, qsizetype& Length) const;
    void ScanValue();
    void ResetState();
    void CloseBefore(qsizetype P);

    QStringView fLine;
    TTokenState fState;
    qsizetype fRun = 0;
    qsizetype fTokenPos = 0;
    bool fEolDone = false;
};

// Background of commands of Group at Shade.
QColor MacroGroupColor(int Group, int Shade);
// Foreground of option values (navy) and comments (green).
QColor MacroValueColor();
QColor MacroCommentColor();
