#pragma once
// The dialog in which the user edits the applications an item is allowed or declined
// in: one row per condition (TAppSection), each a program, optionally narrowed to
// windows whose title matches. The programs offered are those with a visible window;
// a declined row can also take a typed program name. The rows' rules live in
// app/AppListRules.

#include "app/AppListRules.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class TAppSection : public QWidget {
    Q_OBJECT
public:
    explicit TAppSection(QWidget* Parent = nullptr);

    // Allowed, any program's prompt, no title condition, no title.
    void Clear();
    void SetAllowedApp(const QString& AppExe, const QString& AppTitle);
    void SetDeclinedApp(const QString& AppExe, const QString& AppTitle);
    // The row's list entry for its condition; empty otherwise or when not valid.
    QString AllowedApp() const;
    QString DeclinedApp() const;
    bool HasValidRestriction() const { return fHasValidRestriction; }
    void SetIsLast(bool Value);
    bool IsLast() const { return fIsLast; }
    void SetOneAndOnly(bool Value);
    // The row's state as the rules see it.
    TAppRowState State() const;
    // The row's programs ("program=title" lines): the running ones and those it showed.
    QStringList Apps;

    QComboBox* CondCombo = nullptr;
    QComboBox* AppCombo = nullptr;
    QComboBox* TitleCombo = nullptr;
    QComboBox* TitleEdit = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* AddBtn = nullptr;

signals:
    void Changed();
    void AddClicked();
    void DelClicked();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void SetStoredApp(int Condition, const QString& AppExe, const QString& AppTitle);
    // Refills the program entries from the running programs, keeping the choice.
    void FillApps();
    // The user chose an entry of the program list.
    void ProgramChosen();
    void ProgramChanged();
    void TitleConditionChanged();
    void Validate();
    QString Placeholder() const;

    bool fHasValidRestriction = false;
    bool fIsLast = true;
    bool fOneAndOnly = false;
    bool SkipIndexChange = false;
};

class TAppGridDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAppGridDlg(QWidget* Parent = nullptr);

    // Deletes every row.
    void Empty();
    // Adds one row per program and title of List.
    void LoadAllowed(const QString& List);
    void LoadDeclined(const QString& List);
    // The rows' entries joined, programs of several rows united.
    QString AllowedList() const;
    QString DeclinedList() const;
    // Shows the dialog modally, with an empty row to begin with when there is none;
    // True for OK.
    bool Execute();

    // A row below Row (at the end for nullptr).
    TAppSection* AddRow(TAppSection* After = nullptr);
    // The row's "-": the only row is cleared, any other deleted once the click is done.
    void DeleteRequest(TAppSection* Row);
    const QList<TAppSection*>& Rows() const { return fRows; }
    void Translate();

private:
    void DeleteRow(TAppSection* Row);
    void SingleRowRule();

    QList<TAppSection*> fRows;
    QLabel* fTip = nullptr;
    QScrollArea* fScroll = nullptr;
    QWidget* fRowPanel = nullptr;
    QVBoxLayout* fRowLayout = nullptr;
    QPushButton* fOk = nullptr;
    QPushButton* fCancel = nullptr;
};
