#pragma once
// The formatting toolbar of a rich-text editor: font dialog | bold, italic, underline |
// align left, centre, right, justify | paragraph dialog | bullets, numbering | insert
// picture, insert hyperlink. The phrase frame and the snippet frame share it; the
// snippet frame hides the picture button.

#include <QTextBlockFormat>
#include <QToolBar>
#include <functional>

class QAction;
class QTextEdit;

// The indents and spacing of a paragraph, in points, as the paragraph dialog edits them.
struct TParagraphSpacing {
    double LeftIndent = 0, RightIndent = 0, FirstLine = 0, Before = 0, After = 0;
    bool operator==(const TParagraphSpacing&) const = default;
};
TParagraphSpacing ParagraphSpacingOf(const QTextBlockFormat& Format);
void ApplyParagraphSpacing(QTextBlockFormat& Format, const TParagraphSpacing& Spacing);

class TRichTextBar : public QToolBar {
    Q_OBJECT
public:
    // The actions act on Editor; their shortcuts hold while the focus is inside
    // ShortcutOwner (the frame).
    TRichTextBar(QTextEdit* Editor, QWidget* ShortcutOwner, QWidget* Parent);

    QAction *FontAct, *BoldAct, *ItalicAct, *UnderlineAct, *AlignLeftAct, *AlignCenterAct, *AlignRightAct,
        *AlignJustifyAct, *ParagraphAct, *BulletsAct, *NumberingAct, *PictureAct, *HyperlinkAct;

    // Where the dialogs ask the user; tests answer in their place. Each answers false
    // (or an empty text) for Cancel.
    std::function<QString()> AskPictureFile;
    std::function<QString(const QString& Current)> AskHyperlink;
    std::function<bool(TParagraphSpacing& Spacing)> AskParagraph;

    // Enables every action (the editor may be changed) or none.
    void SetActionsEnabled(bool Value);
    // The check marks follow the format at the caret.
    void Sync();

private:
    void ToggleList(bool Numbered);
    void InsertPicture();
    void InsertHyperlink();
    void EditParagraph();

    QTextEdit* fEditor;
};
