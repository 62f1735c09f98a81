#pragma once
// The forms behind the message and prompt entry points of core/VekDialogs.h.
// Each form carries its language text numbers in the "tag" property of its
// widgets and is translated when made. Sizes marked as scaled in the comments grow
// with the screen's dots per inch (value x dpi / 96).

#include "core/VekDialogs.h"

#include <QDate>
#include <QDialog>
#include <QFrame>

class QCalendarWidget;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// Value x screen dpi / 96.
int DlgScaled(int value);

// A message for a label: the callers separate paragraphs with CR characters (the language
// file's #13), a label breaks lines at LF only.
QString LabelParagraphs(const QString& Message);
// Puts Origin (who opened the window: a link) above everything the laid-out Dialog
// shows, as a label named "LinkOriginLbl", and makes the window as much taller;
// nothing for an empty Origin.
void ShowDialogOrigin(QDialog& Dialog, const QString& Origin);

// A message with a check box ("do not show again") and a chosen set of buttons.
class TCheckBoxDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCheckBoxDlg(QWidget* owner = nullptr);

    void SetButtons(TVekDlgButtons buttons);
    // Button 1..6 (taken modulo 128) becomes the default button; others are refused.
    bool SetDefBtn(int button);
    void SetLabel(const QString& text);

    QLabel* MessageLbl;
    QCheckBox* CheckBox;
    QPushButton* YesBtn;
    QPushButton* NoBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* AllBtn;
    QPushButton* HelpBtn;

    QPushButton* Button(int n) const;

public slots:
    void reject() override;

private:
    void Relayout();
    TVekDlgButtons fButtons = 0;
};

// A message with a chosen set of buttons, centred.
class TExMsgForm : public QDialog {
    Q_OBJECT
public:
    explicit TExMsgForm(QWidget* owner = nullptr);

    void SetButtons(TVekDlgButtons buttons);
    void SetLabel(const QString& text);

    QLabel* MessageLbl;
    QPushButton* YesBtn;
    QPushButton* NoBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* AllBtn;
    QPushButton* HelpBtn;

    QPushButton* Button(int n) const;

public slots:
    void reject() override;

private:
    void Relayout();
    TVekDlgButtons fButtons = 0;
    int fClientWidth = 350;
};

// The password of a phrase file.
class TPassDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPassDlg(QWidget* owner = nullptr);
    void Setup(const QString& label, bool warn, bool offer);

    QLabel* PassLbl;
    QLineEdit* PassEdit;
    QCheckBox* ResetPwdCheck;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Relayout();
};

// The password box built for PasswordInputBox.
class TPasswordBox : public QDialog {
    Q_OBJECT
public:
    TPasswordBox(const QString& caption, const QString& prompt, QWidget* owner = nullptr);
    QLabel* PromptLbl;
    QLineEdit* PassEdit;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

// One line of text.
class TInputExDlg : public QDialog {
    Q_OBJECT
public:
    explicit TInputExDlg(QWidget* owner = nullptr);

    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QLineEdit* Edit;
    QLabel* PromtLbl;

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Relayout();
    bool fSkipResize = false;
};

// What to do after a failed save.
class TFailedSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit TFailedSaveDlg(QWidget* owner = nullptr);

    QLabel* MsgLbl;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLabel* BrowseLbl;
    QLabel* Lbl1;
    QRadioButton* Rad1;
    QRadioButton* Rad2;
    QString FileName;

    // 0 save again, 1 another location (after OK).
    int Choice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void Relayout();
    void Browse();
};

// Allowed characters with Tab and Enter as tokens.
class TCharsSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit TCharsSelectDlg(QWidget* owner = nullptr);

    // Tab when its token is on, then CR when the Enter token is on, then the edit.
    QString Chars() const;
    void SetChars(const QString& chars);

    QLabel* PromtLbl;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLineEdit* CharsEdit;
    QPushButton* TabBtn;
    QPushButton* EnterBtn;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
};

// How one edit applies to several selected items.
class TMultAppsEditDlg : public QDialog {
    Q_OBJECT
public:
    explicit TMultAppsEditDlg(QWidget* owner = nullptr);

    QLabel* TipLbl;
    QRadioButton* CloneRadio;
    QRadioButton* MergeRadio;
    QRadioButton* ChangesRadio;
    QCheckBox* SubFoldersCheck;
    QCheckBox* SubItemsCheck;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

// The input window of the input macro.
class TInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TInputForm(QWidget* owner = nullptr);
    ~TInputForm() override;

    void SetMode(bool single);
    bool IsSingle() const { return fSingle; }
    bool StayOnTop() const { return fStayOnTop; }
    void SetStayOnTop(bool value);
    bool IsMacroWindow() const { return fIsMacroWindow; }
    void SetIsMacroWindow(bool value) { fIsMacroWindow = value; }

    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPlainTextEdit* InputMemo;
    QToolButton* SpeedButton1;
    QCheckBox* OnTopCheck;
    QCheckBox* SavePosCheck;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void MemoChanged();
    bool fSingle = true;
    bool fStayOnTop = true;
    bool fIsMacroWindow = true;
    bool fFirstActivate = true;
    bool fMacroShown = false;
    bool fInChange = false;
};

// The date picker of the calendar macro.
class TCalendarDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCalendarDialog(QWidget* owner = nullptr);
    ~TCalendarDialog() override;

    QDate SelectedDate() const;
    void SetSelectedDate(const QDate& date);
    void SetShowManual(bool value);

    QCalendarWidget* Calendar;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QLineEdit* DateEdit;
    QCheckBox* SavePosCheck;

    // A day picked in the shown month (a click that turned the month does not count).
    void CalendarClicked(const QDate& date);
    void CalendarDoubleClicked(const QDate& date);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void DateTyped(const QString& text);
    bool fFirstActivate = true;
    bool fMacroShown = false;
    bool fDateChanged = false;
    int fOldMonth = 0;
};

