#include "macros/ui/MacroHighlighter.h"

#include <QTextBlockUserData>
#include <QTextDocument>
#include <functional>

namespace {

class TStateData : public QTextBlockUserData {
public:
    TTokenState State;
};

// The block state Qt compares to decide whether the next block must be coloured
// again: a digest of the whole lexer state.
int Digest(const TTokenState& S)
{
    std::size_t h = std::size_t(S.Range) * 31 + std::size_t(S.TokenID);
    const auto mix = [&h](int v) { h = h * 1000003u ^ std::hash<int>{}(v); };
    mix(S.Level);
    mix(S.Group);
    for (int v : S.PrevGroups)
        mix(v);
    for (int v : S.GroupLevels)
        mix(v);
    mix(int(S.CommentToken));
    mix(int(S.CommentRange));
    mix(S.CommentLevel);
    mix(S.CommentGroup);
    // -1 is Qt's "no state": keep digests non-negative.
    return int(h & 0x3FFFFFFF);
}

int FormatIndex(TtkTokenKind Kind, int Group, int Shade)
{
    return int(Kind) * MacroHighlightGroups * MacroHighlightShades + Group * MacroHighlightShades + Shade;
}

} // namespace

TSynVekMacrosSyn::TSynVekMacrosSyn(QTextDocument* Parent) : QSyntaxHighlighter(Parent)
{
    for (int kind = 0; kind < 4; ++kind) {
        for (int g = 0; g < MacroHighlightGroups; ++g) {
            for (int s = 0; s < MacroHighlightShades; ++s) {
                QTextCharFormat f;
                f.setBackground(MacroGroupColor(g, s));
                if (TtkTokenKind(kind) == TtkTokenKind::tkKey)
                    f.setFontWeight(QFont::Bold);
                else if (TtkTokenKind(kind) == TtkTokenKind::tkParam)
                    f.setFontItalic(true);
                else if (TtkTokenKind(kind) == TtkTokenKind::tkVal)
                    f.setForeground(MacroValueColor());
                fFormats[FormatIndex(TtkTokenKind(kind), g, s)] = f;
            }
        }
    }
    fCommentFormat.setForeground(MacroCommentColor());
}

TTokenState TSynVekMacrosSyn::BlockEndState(const QTextBlock& Block)
{
    if (Block.isValid())
        if (auto* d = dynamic_cast<TStateData*>(Block.userData()))
            return d->State;
    return {};
}

void TSynVekMacrosSyn::SetColouring(bool On)
{
    if (fColouring == On)
        return;
    fColouring = On;
    rehighlight();
}

void TSynVekMacrosSyn::highlightBlock(const QString& Text)
{
    TTokenState start = BlockEndState(currentBlock().previous());
    start.Line = currentBlock().blockNumber();
    TMacroLexer lexer;
    lexer.SetLine(Text, start);
    // Runs of tokens with one look are given their format at once: plain text is a
    // token per character.
    qsizetype runStart = 0;
    int runFormat = -2;
    const auto flush = [&](qsizetype End) {
        if (fColouring && runFormat >= -1 && End > runStart) {
            if (runFormat == -1)
                setFormat(int(runStart), int(End - runStart), fCommentFormat);
            else if (runFormat < int(fFormats.size()))
                setFormat(int(runStart), int(End - runStart), fFormats[runFormat]);
        }
    };
    while (lexer.Next()) {
        const TtkTokenKind kind = lexer.TokenKind();
        int f = int(fFormats.size());
        if (kind == TtkTokenKind::tkComment || kind == TtkTokenKind::tkMultiComment)
            f = -1;
        else if (kind != TtkTokenKind::tkUnknown)
            f = FormatIndex(kind, lexer.Group(), lexer.Shade());
        if (f != runFormat) {
            flush(lexer.TokenStart());
            runStart = lexer.TokenStart();
            runFormat = f;
        }
    }
    flush(Text.size());
    auto* data = dynamic_cast<TStateData*>(currentBlockUserData());
    if (!data) {
        data = new TStateData;
        setCurrentBlockUserData(data);
    }
    data->State = lexer.State();
    setCurrentBlockState(Digest(data->State));
}
