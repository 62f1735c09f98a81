#pragma once
// The insert-macro dialogs: TMacroInsertDialog, the base of every dialog that builds
// one command's arguments, and the driver RunMacroInsertDialog that opens the dialog
// of a command-table row and answers the finished command text.
//
// A dialog turns argument text into controls (SetParameters) and controls back into
// argument text (GetParameters). The driver wraps the answer as "{#" keyword " "
// arguments "}". Opening an existing command and pressing OK without changing a
// control answers the old arguments unchanged, so that what the controls cannot hold
// (another spelling of an option, a rounding the list does not offer) is kept.

#include "macros/Macros.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <utility>

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

class TMacroInsertDialog : public QDialog {
    Q_OBJECT
public:
    explicit TMacroInsertDialog(QWidget* Parent = nullptr);

    // The argument text built from the controls.
    virtual QString GetParameters() = 0;
    // The command's syntax line (shown by the Help button).
    virtual void SetFormat(const QString& Value);
    // Fills the controls from the arguments of an existing command ("" for a new one).
    virtual void SetParameters(const QString& Value) = 0;

    // Runs the member's show-time preparation once (also when shown without it).
    void Prepare();

    QString HelpKeyword;
    // The command's option names that a field value may not hold unescaped.
    QStringList OptionNames;
    QLabel* TipLbl = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    // Gives a text field the macro menu as its context menu: a chosen command is
    // inserted at the caret (a selection is kept, not replaced).
    void AttachMacroMenu(QWidget* Field);

    // Distances are given at 96 dots per inch.
    int Scaled(int Pixels) const;

protected:
    // The member's show-time step (lay-out, rebuilding text from the controls).
    virtual void OnShowPrepare() {}
    void showEvent(QShowEvent* Event) override;

    // Names the form, gives it its text number, English caption and help keyword.
    void SetForm(const char* Name, int Tag, const char* Caption, const char* Help);
    // The column of rows between the tip and the buttons.
    QVBoxLayout* Body() const { return fBody; }
    // A caption label with its text number (design caption English).
    QLabel* MakeLabel(int Tag, const char* English);
    // Adds a label above a field, 12 pixels below what is above (6 between them).
    void AddLabeled(QLabel* Label, QWidget* Field, int Stretch = 0);
    // Adds the row "Timeout (0 - no timeout): <Edit> ms", Spacing pixels below what is above.
    void AddTimeoutRow(QWidget* Edit, int Spacing);
    void SetTip(int Tag, const char* English);
    // Adds rows of a caption (or nothing) beside its field, 12 pixels below what is above.
    void AddRows(std::initializer_list<std::pair<QWidget*, QWidget*>> Rows);
    // Sets a widget's text number for the translator.
    static void SetTag(QObject* Object, int Tag);

    // Field values are written with the language's escapes (braces, and the dash of
    // an option name of OptionNames) and read back without.
    QString FieldOut(const QString& Value) const;
    static QString FieldIn(const QString& Value);

private:
    QVBoxLayout* fBody = nullptr;
    QString fSyntax;
    bool fPrepared = false;
};

// Creates the dialog of a row; registered per row.
using TMacroDialogFactory = std::function<TMacroInsertDialog*(QWidget* Parent)>;
void RegisterMacroInsertDialog(int Row, TMacroDialogFactory Factory);
bool HasMacroInsertDialog(int Row);
// Registers the dialogs of this library (idempotent).
void InstallMacroInsertDialogs();

// The command text built by the dialog of table row Index from OldArguments, or the
// bare command for a row without a dialog; empty when cancelled or Index is no row.
QString RunMacroInsertDialog(int Index, const QString& OldArguments, QWidget* Parent = nullptr);

// Tests replace the modal run of a dialog (answering QDialog::Accepted or Rejected);
// an empty function restores exec().
using TMacroDialogRunner = std::function<int(TMacroInsertDialog& Dialog, int Row)>;
void SetMacroDialogRunner(TMacroDialogRunner Runner);

// The size the condition dialog had when last accepted (invalid until then).
QSize& MacroConditionDialogSize();
