#pragma once
// The dialogs of commands that name something outside the phrase: a program, a
// file, a folder, a web address, an environment variable, a window, a dictionary.

#include "macros/ui/MacroInsertDialog.h"

#include <initializer_list>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// Where the browse buttons ask for a file or folder; tests answer in their place.
// Kind: 0 an existing file, 1 a folder, 2 several existing files; answers the chosen
// path (several joined by "|") or empty.
using TMacroPathAsk = std::function<QString(QWidget* Parent, int Kind, const QString& Filter)>;
void SetMacroPathAsk(TMacroPathAsk Ask);
QString AskMacroPath(QWidget* Parent, int Kind, const QString& Filter);
// The file dialog filter of the language's filter texts ("description|patterns").
QString MacroFileFilter(std::initializer_list<int> TextIds);

class TRunForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TRunForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* PathEdit;
    QLineEdit* ParamEdit;
    QLineEdit* DirEdit;
    QPushButton* BrowsePathBtn;
    QPushButton* BrowseDirBtn;
};

// "open" and the file-inserting commands; the driver sets the filter per row.
class TOpenForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TOpenForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* PathEdit;
    QPushButton* BrowsePathBtn;
    QCheckBox* ReadOnlyCheck = nullptr; // the dictionary's
    QString Filter;
};

class TMacroDictDlg : public TOpenForm {
    Q_OBJECT
public:
    explicit TMacroDictDlg(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
};

class TFolderDlg : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TFolderDlg(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* PathEdit;
    QPushButton* BrowsePathBtn;
    QCheckBox* SelCheck;
};

class TUrlForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TUrlForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* UrlEdit;
    QCheckBox* WaitCheck;
    QSpinBox* TimeoutEdit;
    QLabel* WaitNoteLbl = nullptr; // shown where no browser to wait with is installed
};

class TEnvForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TEnvForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QComboBox* EnvCombo;
    QLabel* PreviewLbl;
};

class TFocusForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TFocusForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QComboBox* WndEdit;
    QComboBox* StateCombo;

protected:
    void OnShowPrepare() override;
};

// "adldap": an attribute of the current user's directory entry, with its value as a
// preview (read on a worker thread, so that a slow directory never stops the dialog).
class TLDAPForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TLDAPForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QComboBox* ParamCombo;
    QLabel* PreviewLbl;
    // Lookups started and answered so far (tests wait for the preview).
    int PreviewsAsked = 0;
    int PreviewsAnswered = 0;

private:
    void UpdatePreview();
};

// "setlayout": the keyboard layouts the user can switch between.
class TLayoutForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TLayoutForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QComboBox* LayCombo;
};
