#pragma once
// The macro highlighter of the editors: colours "{#...}" commands by the group of
// their keyword and their nesting, keywords bold, option names italic, option values
// navy, comments green. The lexer's state at the end of each block is kept with the
// block, so commands and comments continue on the next line.

#include "macros/MacroHighlight.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>

class TSynVekMacrosSyn : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TSynVekMacrosSyn(QTextDocument* Parent);

    // The lexer state at the end of Block (reset state for an unknown block).
    static TTokenState BlockEndState(const QTextBlock& Block);

    // With colouring off the text shows plain; the states of the blocks are kept all
    // the same, for whoever reads the commands under the mouse.
    void SetColouring(bool On);
    bool Colouring() const { return fColouring; }

    static QString LanguageName() { return QStringLiteral("Quillet Macros"); }

protected:
    void highlightBlock(const QString& Text) override;

private:
    std::array<QTextCharFormat, 4 * MacroHighlightGroups * MacroHighlightShades> fFormats;
    QTextCharFormat fCommentFormat;
    bool fColouring = true;
};
