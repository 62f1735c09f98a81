#pragma once
// The editor frame of a phrase: description, the content in a rich-text editor with a
// formatting toolbar, the autotext and the confirmation combo.

#include "app/ui/frames/VekFrame.h"

#include <QTimer>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTabWidget;
class QTextEdit;
class TRichTextBar;
class TVekPhrase;

class TPhraseFrame : public TVekFrame {
    Q_OBJECT
public:
    explicit TPhraseFrame(QWidget* Parent = nullptr);

    bool Accepts(const TCustomVekData* Data) const override;
    void UpdateControls() override;
    void Translate() override;

    // The format being edited (1 rich text; 0 for a plain phrase, 2 to 4 shown read only).
    TPhraseViewMode ViewMode() const { return fViewMode; }
    int CountMode() const { return fCountMode; }
    void SetCountMode(int Value);
    // Inserts S at the caret (replacing a selection) and focuses the editor.
    void DoInsertText(const QString& S);
    // Inserts the command of macro table row Tag at the caret: its insert dialog's
    // answer, or the bare command for a row without a dialog.
    void DoInsertMacro(int Tag);
    // Binds the manager's macro commands to this editor; they act only while the
    // frame is shown. OnMacroUsed is told when a command that marks macro use ran.
    void BindMacroActions(const std::function<QAction*(const char*)>& Action, std::function<void()> OnMacroUsed);
    // The document as plain text.
    QString GetCleanPlainText() const;
    // The two-step guide of a new phrase made by the wizard: its name, then its text.
    void ShowNewPhraseWizard() { NewPhraseWizStep(0); }
    void NewPhraseWizStep(int Step);
    // The content can be edited (rich text or plain text without pictures, HTML or OLE).
    bool ContentEditable() const { return fContentEditable; }
    // Opens the target of a link of the document (Ctrl+click) with the desktop's program
    // for it: web, FTP and mail addresses only; anything else, or an address the desktop
    // cannot open, is refused with a message and a log line. False when nothing opened.
    bool FollowLink(const QString& Target);

    QLabel* DescLbl = nullptr;
    QLabel* ContentLbl = nullptr;
    QTabWidget* ViewControl = nullptr;
    TRichTextBar* RTFPanel = nullptr;
    QTextEdit* RichMemo = nullptr;
    QLabel* AbbrevLabel = nullptr;
    class QLineEdit* AbbrevEdit = nullptr;
    QComboBox* SimpleCombo = nullptr;
    QMenu* PhrasePopup = nullptr;
    QMenu* MacroItem = nullptr;
    class TSynVekMacrosSyn* MacroHighlighter = nullptr;
    QTimer CharCountUpdateTimer;
    QAction *EditUndo, *EditCut, *EditCopy, *EditPaste, *EditDelete, *EditSelectAll;

protected:
    void LoadFields() override;
    void SaveFields() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TVekPhrase* Phrase() const;
    void BuildPopup();
    void FillMacroMenu();
    void UpdateContentLabel();

    TPhraseViewMode fViewMode = 1;
    int fCountMode = 0;
    bool fContentEditable = true;
    bool fWasPlain = false;
    bool SkipTextChange = false;
};
