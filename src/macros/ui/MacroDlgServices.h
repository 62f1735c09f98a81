#pragma once
// The dialogs of commands that reach other programs and services: the mail dialogs
// (one per mail method), the link shortener, the status update, the translation, the
// wait for a key, text or window, and the two DDE dialogs.

#include "macros/ui/MacroInsertDialog.h"

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;

// The one-key field of the wait-for dialog. The program installs its hotkey field
// (one key, mouse buttons offered); without it a number field holds the key word.
struct TMacroKeyField {
    QWidget* Widget = nullptr;
    std::function<int()> Word;
    std::function<void(int)> SetWord;
};
using TMacroKeyFieldFactory = std::function<TMacroKeyField(QWidget* Parent)>;
void SetMacroKeyFieldFactory(TMacroKeyFieldFactory Factory);

// Which mail dialog the mail command opens: Method is the mail method of the
// settings; a configured mail account sends directly, with HTML and attachments.
enum class TMailDialogKind { Plain, WithAttachments, WithHtml };
TMailDialogKind MailDialogKind(int Method, bool AccountConfigured);

// The plain mail dialog: recipients, subject and body.
class TMailForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMailForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* ToEdit;
    QLineEdit* CCEdit;
    QLineEdit* BccEdit;
    QLineEdit* SubjEdit;
    QPlainTextEdit* BodyMemo;

protected:
    TMailForm(QWidget* Parent, bool WithAttachments);
    QLineEdit* AttachEdit = nullptr;
    QPushButton* OpenBtn = nullptr;
    QCheckBox* SendCheck = nullptr;
    QLabel* SendNoteLbl = nullptr; // shown where no mail account is set
    QCheckBox* HTMLCheck = nullptr;
};

// The mail dialog of the default method: attachments and the send box too.
class TMailFormMAPI : public TMailForm {
    Q_OBJECT
public:
    explicit TMailFormMAPI(QWidget* Parent = nullptr);
    using TMailForm::AttachEdit;
    using TMailForm::OpenBtn;
    using TMailForm::SendCheck;
    using TMailForm::SendNoteLbl;
};

// As the default one, with "Create as HTML".
class TMailFormOL : public TMailFormMAPI {
    Q_OBJECT
public:
    explicit TMailFormOL(QWidget* Parent = nullptr);
    using TMailForm::HTMLCheck;
};

// Credentials written into a command are stored in the phrase as readable text: the
// web-service dialogs say so under their credentials fields.
class TMacroDlgBitly : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgBitly(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* UsrEdit;
    QLineEdit* PassEdit; // the service's key
    QPlainTextEdit* UrlMemo;
    QLabel* WarnLbl;
};

class TMacroDlgTwitter : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgTwitter(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* UsrEdit;
    QLineEdit* PassEdit;
    QPlainTextEdit* StatusMemo;
    QLabel* WarnLbl;
};

class TMacroDlgTranslate : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgTranslate(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QPlainTextEdit* TextMemo;
    QComboBox* FromEdit;
    QComboBox* ToEdit;
};

class TMacroDlgWaitFor : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TMacroDlgWaitFor(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;

    enum TWaitType { KeyPress, Characters, Window };
    TWaitType WaitType() const;
    void SetWaitType(TWaitType Type);

    QButtonGroup* TypeGroup;
    QStackedWidget* PageControl;
    TMacroKeyField KeyEdit;
    QLabel* KeyWarnLbl;
    QPlainTextEdit* CharMemo;
    QComboBox* TitleEdit;
    QComboBox* TitleCombo;
    QSpinBox* TimeoutEdit;

protected:
    void OnShowPrepare() override;

private:
    // Read from "-webpageloaded": written back as such while the type stays "Window".
    bool fWebPage = false;
};

// "dde" and "ddemacro": DataParam names the memo's option ("-item" or "-macro").
class TDDEForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TDDEForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* AppEdit;
    QLineEdit* TopicEdit;
    QLabel* ItemLbl;
    QPlainTextEdit* ItemMemo;
    QLineEdit* DataParam;
};

class TDDESetForm : public TMacroInsertDialog {
    Q_OBJECT
public:
    explicit TDDESetForm(QWidget* Parent = nullptr);
    QString GetParameters() override;
    void SetParameters(const QString& Value) override;
    QLineEdit* AppEdit;
    QLineEdit* TopicEdit;
    QLineEdit* ItemEdit;
    QPlainTextEdit* DataMemo;
};
