#pragma once
// The small modal dialogs of the phrase-file commands: file properties (THiddenDlg),
// no phrase file found (TNotFoundDlg), setting a password (TPassEditDlg), the merge
// question (TMergeActDlg), choosing a backup (TRestoreBackupDlg), a damaged phrase
// file (TXMLErrDlg) and the about box (TAbout). Each takes its texts by number, lays
// itself out from them and reports the choice through its modal result. TQtFileDialogs
// shows them (and the file dialogs) for the file commands.

#include "app/FileCommands.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QGroupBox;

class THiddenDlg : public QDialog {
    Q_OBJECT
public:
    explicit THiddenDlg(QWidget* Parent = nullptr);
    // The path row shows Value shortened to 60 characters (whole in its hint), with a
    // hand cursor when Value names an existing file.
    void SetFileName(const QString& Value);
    QString FileName() const { return fFileName; }
    // The hidden-options group and Cancel are shown only in the hidden-options mode;
    // the size and date rows only for files on a path.
    void SetModes(bool ShowHidden, bool ShowFileRows);

    QLabel* PathDataLbl;
    QLabel* SizeDataLbl;
    QLabel* CreatedDataLbl;
    QLabel* ModifiedDataLbl;
    QLabel* ItemsDataLbl;
    QLabel* FoldersDataLbl;
    QLabel* ReadOnlyDataLbl;
    QGroupBox* HiddenGroup;
    QCheckBox *ImportOnly, *Silent, *Optimize, *CanExport, *DoMerge, *ForceReadOnly, *HideSubitems, *HideInsertMenu;
    QPlainTextEdit* VersionMemo;
    QPushButton *OKBtn, *CancelBtn, *BackupBtn, *RestoreBtn, *OptimizeBtn;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QString fFileName;
    QList<QWidget*> fFileRows;
};

class TNotFoundDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNotFoundDlg(QWidget* Parent = nullptr);
    // 0, 1 or 2: the checked choice.
    int Choice() const;
    QLabel* MsgLbl;
    QRadioButton* Choices[3];
    QPushButton *OKBtn, *CancelBtn;
};

class TPassEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPassEditDlg(QWidget* Parent = nullptr);
    // The check boxes only while the password is given and confirmed; OK besides only
    // with at least one of them ticked.
    void UpdateState();
    QLabel* TipLbl;
    QLineEdit* PassEdit;
    QLineEdit* ConfirmEdit;
    QCheckBox* OnStartCheck;
    QCheckBox* OnOpenCheck;
    QPushButton *OKBtn, *CancelBtn;
};

class TMergeActDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMergeActDlg(QWidget* Parent = nullptr);
    int SelectedAction = 0;  // 0 merge, 1 keep own (RightBtn), 2 take the other (LeftBtn)
    QLabel* TipLbl;
    QRadioButton *MergeBtn, *RightBtn, *LeftBtn;
    QCheckBox* SaveCheck;
    QPushButton* OKBtn;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void Select(QRadioButton* Button);
};

class TRestoreBackupDlg : public QDialog {
    Q_OBJECT
public:
    explicit TRestoreBackupDlg(QWidget* Parent = nullptr);
    // Closes with 5 when the settings link is clicked.
    static constexpr int SettingsResult = 5;
    QComboBox* FileCombo;
    QLabel* SettingsLbl;
    QPushButton *OKBtn, *CancelBtn;
};

class TXMLErrDlg : public QDialog {
    Q_OBJECT
public:
    explicit TXMLErrDlg(QWidget* Parent = nullptr);
    // Modal results: 1 read only (also Esc), 6 restore from backup, 5 ignore.
    static constexpr int ReadOnlyResult = 1, RestoreResult = 6, IgnoreResult = 5;
    void SetMessage(const QString& Caption, const QString& Message, bool CanRestore);
    QLabel* MsgLbl;
    QPushButton *ReadOnlyBtn, *RestoreBtn, *IgnoreBtn;

protected:
    void reject() override { done(ReadOnlyResult); }
    // The dialog comes to the front: a damaged file may be found while the manager is hidden.
    void showEvent(QShowEvent* Event) override;
};

class TAbout : public QDialog {
    Q_OBJECT
public:
    explicit TAbout(QWidget* Parent = nullptr);
    QLabel* LogoImg;
    QLabel* NameLbl;
    QLabel* LinkLbl;
    QPushButton* OKBtn;
};

// The widget side of IFileDialogService.
class TQtFileDialogs : public IFileDialogService {
public:
    // Parent answers the window the dialogs stand over (nullptr: none).
    explicit TQtFileDialogs(std::function<QWidget*()> Parent = {}) : fParent(std::move(Parent)) {}
    QString SaveFileName(const QString& Title, const QString& Filter, const QString& Folder,
                         const QString& Name) override;
    QString OpenFileName(const QString& Title, const QString& Filter, const QString& Folder,
                         const QString& Name) override;
    TPassEditAnswer EditPassword(const TPassEditRequest& Request) override;
    TMergeDialogAnswer AskMergeAction(const QString& Tip) override;
    int ChooseBackup(const QStringList& Entries) override;
    void ShowAbout(const QString& NameText) override;
    bool EditSettings(TConfigValues& Values, int Page) override;

private:
    QWidget* Parent() const { return fParent ? fParent() : nullptr; }
    std::function<QWidget*()> fParent;
};

// "Phrase files (*.phr)|*.phr" as a file dialog takes it.
QString QtFileFilter(const QString& Filter);
