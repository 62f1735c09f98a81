#pragma once
// The editor frames of a Snipwright library opened as a phrase file: the group frame
// (data type 8: name, the characters after which an abbreviation expands, whether the
// group's snippets are suggested) and the snippet frame (data type 9: label,
// abbreviation, case mode, and the content as plain text with macro commands or as
// rich text). They offer exactly what the library can store.

#include "app/ui/frames/VekFrame.h"

#include <QPoint>
#include <QTimer>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QStackedWidget;
class QTextEdit;
class TGutterMemo;
class TRichTextBar;
class TSWData;
class TSWGroup;
class TSynVekMacrosSyn;

class TSWGroupFrame : public TVekFrame {
    Q_OBJECT
public:
    explicit TSWGroupFrame(QWidget* Parent = nullptr);
    bool Accepts(const TCustomVekData* Data) const override;

    QLabel* DescLbl = nullptr;
    QLabel* ExpandLbl = nullptr;
    QComboBox* ExpandCombo = nullptr;
    QCheckBox* SuggestCheck = nullptr;

protected:
    void LoadFields() override;
    void SaveFields() override;
};

class TSWPhraseFrame : public TVekFrame {
    Q_OBJECT
public:
    explicit TSWPhraseFrame(QWidget* Parent = nullptr);
    bool Accepts(const TCustomVekData* Data) const override;
    void UpdateControls() override;
    void Translate() override;

    // The format being edited: 0 plain text, 1 rich text.
    TPhraseViewMode ViewMode() const { return fViewMode; }
    bool Supported() const { return fSupported; }
    // The snippet still has the name of a new phrase and no text of its own: the name
    // is copied into the text while it is typed. The window clears it when the name
    // field loses the focus.
    bool WasNew = false;
    // Converts the snippet to plain text (asking first when it has rich text) or to
    // rich text.
    void ConvertToPlain();
    void ConvertToRich();
    // Opens the insert dialog of the command under the last mouse press and puts its
    // answer in place of the command.
    void EditMacro();
    // Binds the window's view and format actions to this frame's menu; PlainAct and
    // RTFAct of the window act on the frame while it is shown.
    void BindWindowActions(const std::function<QAction*(const char*)>& Action);

    QLabel* DescLbl = nullptr;
    QLabel* ContentLbl = nullptr;
    QStackedWidget* ViewControl = nullptr;
    TGutterMemo* Memo = nullptr;
    TRichTextBar* RTFPanel = nullptr;
    QTextEdit* RichMemo = nullptr;
    QLabel* AbbrevLabel = nullptr;
    class QLineEdit* AbbrevEdit = nullptr;
    QComboBox* CaseCombo = nullptr;
    QMenu* PhrasePopup = nullptr;
    QMenu* MacroItem = nullptr;
    QMenu* FontItem = nullptr;
    QAction* PlainAct = nullptr;
    QAction* RTFAct = nullptr;
    QAction *EditUndo, *EditCut, *EditCopy, *EditPaste, *EditDelete, *EditSelectAll;
    TSynVekMacrosSyn* Highlighter = nullptr;
    QTimer HintTimer;

    // What the last press in the plain editor hit, and the command or argument there.
    bool InGutter = false, InMacro = false, InComment = false, InAutotext = false, InPath = false;
    int SelMacroStart = 0;
    QString SelMacroText;

    // The question before rich text is dropped (Yes = 6); tests answer in its place.
    std::function<int()> AskDropRichText;
    // The insert dialog of a command (row, arguments); tests answer in its place.
    std::function<QString(int Row, const QString& Arguments)> RunInsertDialog;
    // Shows a path of a path argument; tests record it in its place.
    std::function<void(const QString& Path)> ShowPath;

    // Runs the press handling for text index Pos of the plain editor, as a click does.
    void PressAt(int Pos);
    // A press on the gutter of line numbers.
    void PressInGutter();
    // Runs the double-click handling after a press.
    void DoubleClicked();

protected:
    void LoadFields() override;
    void SaveFields() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(class QResizeEvent* Event) override;

private:
    TSWData* Snippet() const;
    void ShowContent();
    void BuildPopup();
    void ShowHintAt(int Pos, QPoint Global);

    TPhraseViewMode fViewMode = 0;
    bool fSupported = true;
    bool fSkipTextChange = false;
    bool fWasClicked = false;
    QPoint fLastHintPos;
    QString fPendingHint;
    QAction* fGutterAct = nullptr; // the window's: it shows the gutter
};
