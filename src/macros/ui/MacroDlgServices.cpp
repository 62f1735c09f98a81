#include "macros/ui/MacroDlgServices.h"

#include "core/Folders.h"
#include "macros/MacroDialogText.h"
#include "macros/MacroMail.h"
#include "macros/ui/MacroDlgShell.h"
#include "macros/ui/MacroDlgWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>

#include <algorithm>
#include <iterator>
#include <limits>

namespace {

TMacroKeyFieldFactory& KeyFieldFactory()
{
    static TMacroKeyFieldFactory f;
    return f;
}

TMacroKeyField MakeKeyField(QWidget* Parent)
{
    if (KeyFieldFactory())
        return KeyFieldFactory()(Parent);
    QSpinBox* spin = MakeNumber(Parent, "KeyEdit", 0, 65535, 0);
    return {spin, [spin] { return spin->value(); }, [spin](int W) { spin->setValue(W); }};
}

// The note under fields whose values the phrase keeps as readable text.
QLabel* MakeCredentialsWarning(TMacroInsertDialog* Dialog)
{
    auto* l = Named(new QLabel(Translated(1238, "Values written here are stored in the phrase as readable text: "
                                                "anyone who can read the phrase file can read them."),
                               Dialog),
                    "WarnLbl");
    l->setProperty("tag", 1238);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: #a05a00;"));
    return l;
}

QPlainTextEdit* ScrollingMemo(QWidget* Parent, const char* Name)
{
    QPlainTextEdit* m = MakeMemo(Parent, Name);
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    return m;
}

struct TLanguage {
    const char* Name;
    const char* Code;
};
// The languages the translation dialog offers; their names are shown untranslated.
constexpr TLanguage kLanguages[] = {
    {"Chinese", "zh"}, {"Dutch", "nl"},    {"English", "en"}, {"French", "fr"},  {"German", "de"},  {"Italian", "it"},
    {"Japanese", "ja"}, {"Polish", "pl"},  {"Russian", "ru"}, {"Serbian", "sr"}, {"Spanish", "es"}, {"Ukrainian", "uk"},
};
constexpr int kLanguageCount = int(std::size(kLanguages));

int LanguageOfCode(const QString& Code)
{
    for (int i = 0; i < kLanguageCount; ++i)
        if (Code.compare(QLatin1String(kLanguages[i].Code), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void SetMacroKeyFieldFactory(TMacroKeyFieldFactory Factory)
{
    KeyFieldFactory() = std::move(Factory);
}

TMailDialogKind MailDialogKind(int Method, bool AccountConfigured)
{
    if (Method == 1)
        return TMailDialogKind::WithAttachments;
    // The other methods open a "mailto:" address, which carries no attachments; with
    // an account the mail can be sent directly, as HTML too.
    if (Method == 2 && AccountConfigured)
        return TMailDialogKind::WithHtml;
    return TMailDialogKind::Plain;
}

// ---- mail -----------------------------------------------------------------------

TMailForm::TMailForm(QWidget* Parent) : TMailForm(Parent, false) {}

TMailForm::TMailForm(QWidget* Parent, bool WithAttachments) : TMacroInsertDialog(Parent)
{
    SetForm(WithAttachments ? "TMailFormMAPI" : "TMailForm", 1230, "Mail", "email");
    // Every option the mail command reads, also those this form does not write.
    OptionNames = {QStringLiteral("-to"),     QStringLiteral("-cc"),   QStringLiteral("-bcc"),
                   QStringLiteral("-subject"), QStringLiteral("-body"), QStringLiteral("-attach"),
                   QStringLiteral("-html"),    QStringLiteral("-send"), QStringLiteral("-from")};
    ToEdit = Named(new QLineEdit(this), "ToEdit");
    CCEdit = Named(new QLineEdit(this), "CCEdit");
    BccEdit = Named(new QLineEdit(this), "BccEdit");
    SubjEdit = Named(new QLineEdit(this), "SubjEdit");
    BodyMemo = ScrollingMemo(this, "BodyMemo");
    for (QWidget* w : {static_cast<QWidget*>(ToEdit), static_cast<QWidget*>(CCEdit), static_cast<QWidget*>(BccEdit),
                       static_cast<QWidget*>(SubjEdit), static_cast<QWidget*>(BodyMemo)})
        AttachMacroMenu(w);
    ToEdit->setMinimumWidth(Scaled(300));
    if (!WithAttachments) {
        AddRows({{Named(MakeLabel(1231, "To:"), "Label1"), ToEdit},
                 {Named(MakeLabel(1232, "CC:"), "Label2"), CCEdit},
                 {Named(MakeLabel(1233, "BCC:"), "Label3"), BccEdit},
                 {Named(MakeLabel(1234, "Subject:"), "Label4"), SubjEdit}});
        AddLabeled(nullptr, BodyMemo, 1);
        setMinimumSize(Scaled(311), Scaled(281));
        return;
    }
    AttachEdit = Named(new QLineEdit(this), "AttachEdit");
    AttachMacroMenu(AttachEdit);
    OpenBtn = Named(new QPushButton(QStringLiteral("..."), this), "OpenBtn");
    auto* attachRow = new QWidget(this);
    auto* h = new QHBoxLayout(attachRow);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(AttachEdit, 1);
    h->addWidget(OpenBtn);
    AddRows({{Named(MakeLabel(1231, "To:"), "Label1"), ToEdit},
             {Named(MakeLabel(1232, "CC:"), "Label2"), CCEdit},
             {Named(MakeLabel(1233, "BCC:"), "Label3"), BccEdit},
             {Named(MakeLabel(1234, "Subject:"), "Label4"), SubjEdit},
             {Named(MakeLabel(1235, "Attachments:"), "Label5"), attachRow}});
    AddLabeled(nullptr, BodyMemo, 1);
    SendCheck = Named(new QCheckBox(QStringLiteral("Send immediately"), this), "SendCheck");
    SetTag(SendCheck, 1237);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(SendCheck);
    if (!MailSettings().Account.Configured()) {
        // Sending goes through the SMTP account of the settings; without one the mail
        // opens in the mail program instead, and "-send" would fail.
        const QString folder = DataFolder();
        const QString config = folder.isEmpty() ? QStringLiteral("config.xml")
                                                : QDir::toNativeSeparators(folder + QStringLiteral("/config.xml"));
        SendNoteLbl = Named(new QLabel(QStringLiteral("Sending needs a mail account: Server=, User=, Password= and "
                                                      "From= in the [Mail] section of %1.")
                                           .arg(config),
                                       this),
                            "SendNoteLbl");
        SendNoteLbl->setWordWrap(true);
        SendNoteLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
        Body()->addWidget(SendNoteLbl);
        SendCheck->setEnabled(false);
        // A command that already sends keeps its choice, and the box stays open to undo it.
        connect(SendCheck, &QCheckBox::toggled, this, [this](bool On) {
            if (On)
                SendCheck->setEnabled(true);
        });
    }
    setMinimumSize(Scaled(311), Scaled(401));
    connect(OpenBtn, &QPushButton::clicked, this, [this] {
        const QString chosen = AskMacroPath(this, 2, MacroFileFilter({2077}));
        if (chosen.isEmpty())
            return;
        const QString now = AttachEdit->text();
        AttachEdit->setText(now.isEmpty() ? chosen : now + u'|' + chosen);
    });
}

QString TMailForm::GetParameters()
{
    // Every option but the first is written with its blank in front, also when the
    // ones before it are empty.
    QString t;
    const auto add = [this, &t](const char* Name, const QString& Value) {
        if (!Value.isEmpty())
            t += QLatin1String(Name) + FieldOut(Value);
    };
    add("-to ", ToEdit->text());
    add(" -cc ", CCEdit->text());
    add(" -bcc ", BccEdit->text());
    add(" -subject ", SubjEdit->text());
    if (AttachEdit)
        add(" -attach ", AttachEdit->text());
    add(" -body ", MemoText(BodyMemo));
    if (HTMLCheck && HTMLCheck->isChecked())
        t += QStringLiteral(" -html");
    if (SendCheck && SendCheck->isChecked())
        t += QStringLiteral(" -send");
    return t;
}

void TMailForm::SetParameters(const QString& Value)
{
    QStringList names{QStringLiteral("-to"), QStringLiteral("-cc"), QStringLiteral("-bcc"), QStringLiteral("-subject")};
    QList<QLineEdit*> fields{ToEdit, CCEdit, BccEdit, SubjEdit};
    if (AttachEdit) {
        names << QStringLiteral("-attach");
        fields << AttachEdit;
    }
    const qsizetype body = names.size();
    names << QStringLiteral("-body");
    const qsizetype send = SendCheck ? names.size() : -1;
    if (SendCheck)
        names << QStringLiteral("-send");
    const qsizetype html = HTMLCheck ? names.size() : -1;
    if (HTMLCheck)
        names << QStringLiteral("-html");
    ScanDialogOptions(Value, names, {.Guard = true}, [&](int Index, const QString& V) {
        if (Index < body)
            fields[Index]->setText(FieldIn(V));
        else if (Index == body)
            SetMemoText(BodyMemo, FieldIn(V));
        else if (Index == send)
            SendCheck->setChecked(true);
        else if (Index == html)
            HTMLCheck->setChecked(true);
        return true;
    });
}

TMailFormMAPI::TMailFormMAPI(QWidget* Parent) : TMailForm(Parent, true) {}

TMailFormOL::TMailFormOL(QWidget* Parent) : TMailFormMAPI(Parent)
{
    setObjectName(QStringLiteral("TMailFormOL"));
    HTMLCheck = Named(new QCheckBox(QStringLiteral("Create as HTML"), this), "HTMLCheck");
    SetTag(HTMLCheck, 1236);
    Body()->addSpacing(Scaled(6));
    Body()->addWidget(HTMLCheck);
}

// ---- link shortener -------------------------------------------------------------

TMacroDlgBitly::TMacroDlgBitly(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("MacroDlgBitly", 1790, "Shorten URL", "bitly");
    OptionNames = {QStringLiteral("-url"), QStringLiteral("-apikey"), QStringLiteral("-usr")};
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetTip(1794, "Shortens the given address with the link service.");
    UsrEdit = Named(new QLineEdit(this), "UsrEdit");
    PassEdit = Named(new QLineEdit(this), "PassEdit");
    UrlMemo = ScrollingMemo(this, "UrlMemo");
    for (QWidget* w : {static_cast<QWidget*>(UsrEdit), static_cast<QWidget*>(PassEdit), static_cast<QWidget*>(UrlMemo)})
        AttachMacroMenu(w);
    AddLabeled(Named(MakeLabel(1791, "Username:"), "UsrLbl"), UsrEdit);
    AddLabeled(Named(MakeLabel(1792, "API key:"), "PassLbl"), PassEdit);
    WarnLbl = MakeCredentialsWarning(this);
    Body()->addSpacing(Scaled(6));
    Body()->addWidget(WarnLbl);
    AddLabeled(Named(MakeLabel(1793, "Address:"), "StatusLbl"), UrlMemo, 1);
    setMinimumSize(Scaled(312), Scaled(300));
}

QString TMacroDlgBitly::GetParameters()
{
    return JoinOptions({{"-usr ", FieldOut(UsrEdit->text())},
                        {"-apikey ", FieldOut(PassEdit->text())},
                        {"-url ", FieldOut(MemoText(UrlMemo))}});
}

void TMacroDlgBitly::SetParameters(const QString& Value)
{
    QLineEdit* const edits[] = {nullptr, PassEdit, UsrEdit};
    bool any = false;
    ScanDialogOptions(Value, {QStringLiteral("-url"), QStringLiteral("-apikey"), QStringLiteral("-usr")}, {},
                      [&](int Index, const QString& V) {
                          any = true;
                          if (Index == 0)
                              SetMemoText(UrlMemo, FieldIn(V));
                          else
                              edits[Index]->setText(FieldIn(V));
                          return true;
                      });
    // A command with an address alone keeps it whole.
    if (!any && !Value.isEmpty())
        SetMemoText(UrlMemo, FieldIn(Value));
}

// ---- status update --------------------------------------------------------------

TMacroDlgTwitter::TMacroDlgTwitter(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("Twitter", 1256, "Status Update", "twitter");
    OptionNames = {QStringLiteral("-text"), QStringLiteral("-pass"), QStringLiteral("-usr")};
    UsrEdit = Named(new QLineEdit(this), "UsrEdit");
    PassEdit = Named(new QLineEdit(this), "PassEdit");
    PassEdit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    StatusMemo = ScrollingMemo(this, "StatusMemo");
    for (QWidget* w :
         {static_cast<QWidget*>(UsrEdit), static_cast<QWidget*>(PassEdit), static_cast<QWidget*>(StatusMemo)})
        AttachMacroMenu(w);
    SetTip(1265, "Posts the status text.");
    AddLabeled(Named(MakeLabel(1257, "Username:"), "UsrLbl"), UsrEdit);
    AddLabeled(Named(MakeLabel(1258, "Password:"), "PassLbl"), PassEdit);
    WarnLbl = MakeCredentialsWarning(this);
    Body()->addSpacing(Scaled(6));
    Body()->addWidget(WarnLbl);
    AddLabeled(Named(MakeLabel(1259, "Status:"), "StatusLbl"), StatusMemo, 1);
    setMinimumSize(Scaled(270), Scaled(300));
}

QString TMacroDlgTwitter::GetParameters()
{
    return JoinOptions({{"-usr ", FieldOut(UsrEdit->text())},
                        {"-pass ", FieldOut(PassEdit->text())},
                        {"-text ", FieldOut(MemoText(StatusMemo))}});
}

void TMacroDlgTwitter::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-text"), QStringLiteral("-pass"), QStringLiteral("-usr")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              SetMemoText(StatusMemo, FieldIn(V));
                          else
                              (Index == 1 ? PassEdit : UsrEdit)->setText(FieldIn(V));
                          return true;
                      });
}

// ---- translation ----------------------------------------------------------------

TMacroDlgTranslate::TMacroDlgTranslate(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("MacroDlgTranslate", 1795, "Translate", "gtranslate");
    OptionNames = {QStringLiteral("-text"), QStringLiteral("-fromlang"), QStringLiteral("-tolang")};
    SetTip(1799, "Translates a text with the translation service.");
    TextMemo = ScrollingMemo(this, "TextMemo");
    AttachMacroMenu(TextMemo);
    QStringList names;
    for (const TLanguage& l : kLanguages)
        names << QLatin1String(l.Name);
    FromEdit = Named(new QComboBox(this), "FromEdit");
    FromEdit->addItem(Translated(1855, "Detect language"));
    FromEdit->addItems(names);
    FromEdit->setCurrentIndex(0);
    ToEdit = Named(new QComboBox(this), "ToEdit");
    ToEdit->addItems(names);
    ToEdit->setCurrentIndex(LanguageOfCode(QStringLiteral("en")));
    AddLabeled(Named(MakeLabel(1796, "Text:"), "TextLbl"), TextMemo, 1);
    AddLabeled(Named(MakeLabel(1797, "From language:"), "FromLbl"), FromEdit);
    AddLabeled(Named(MakeLabel(1798, "To language:"), "ToLbl"), ToEdit);
    setMinimumSize(Scaled(318), Scaled(318));
}

QString TMacroDlgTranslate::GetParameters()
{
    const int from = FromEdit->currentIndex();
    const int to = ToEdit->currentIndex();
    return JoinOptions({{"-text ", FieldOut(MemoText(TextMemo))},
                        {"-fromlang ", from > 0 ? QLatin1String(kLanguages[from - 1].Code) : QString()},
                        {"-tolang ", to >= 0 ? QLatin1String(kLanguages[to].Code) : QString()}});
}

void TMacroDlgTranslate::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-text"), QStringLiteral("-fromlang"), QStringLiteral("-tolang")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 0) {
                              SetMemoText(TextMemo, FieldIn(V));
                              return true;
                          }
                          const int language = LanguageOfCode(V);
                          if (language >= 0)
                              (Index == 1 ? FromEdit : ToEdit)->setCurrentIndex(Index == 1 ? language + 1 : language);
                          return true;
                      });
}

// ---- wait for -------------------------------------------------------------------

TMacroDlgWaitFor::TMacroDlgWaitFor(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgWaitFor", 1857, "Wait for...", "waitfor");
    OptionNames = {QStringLiteral("-input"),         QStringLiteral("-chars"),   QStringLiteral("-window"),
                   QStringLiteral("-webpageloaded"), QStringLiteral("-timeout"), QStringLiteral("-datetime"),
                   QStringLiteral("-time")};
    SetTip(1871, "Waits until the chosen event happens.");
    auto* group = Named(new QGroupBox(QStringLiteral("Wait for:"), this), "TypeGroup");
    SetTag(group, 1858);
    TypeGroup = new QButtonGroup(this);
    auto* radios = new QHBoxLayout(group);
    int id = 0;
    for (const char* caption : {"Key press", "Characters", "Window"}) {
        auto* r = new QRadioButton(QString::fromLatin1(caption), group);
        r->setObjectName(QStringLiteral("TypeGroup%1").arg(id));
        SetTag(r, 1859 + id);
        TypeGroup->addButton(r, id++);
        radios->addWidget(r);
    }
    Body()->addWidget(group);

    PageControl = Named(new QStackedWidget(this), "PageControl");
    const auto page = [this](const char* Name) {
        auto* p = Named(new QWidget(PageControl), Name);
        auto* v = new QVBoxLayout(p);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(Scaled(6));
        PageControl->addWidget(p);
        return v;
    };
    QVBoxLayout* keyPage = page("KeyPage");
    KeyEdit = MakeKeyField(this);
    KeyEdit.Widget->setObjectName(QStringLiteral("KeyEdit"));
    KeyWarnLbl = Named(new QLabel(this), "KeyWarnLbl");
    KeyWarnLbl->setWordWrap(true);
    KeyWarnLbl->hide();
    keyPage->addWidget(Named(MakeLabel(1868, "Key:"), "Label3"));
    keyPage->addWidget(KeyEdit.Widget);
    keyPage->addWidget(KeyWarnLbl);
    keyPage->addStretch(1);
    QVBoxLayout* charPage = page("CharPage");
    CharMemo = MakeMemo(this, "CharMemo");
    CharMemo->setFixedHeight(Scaled(72));
    AttachMacroMenu(CharMemo);
    charPage->addWidget(Named(MakeLabel(1869, "Text:"), "Label4"));
    charPage->addWidget(CharMemo);
    QVBoxLayout* windowPage = page("WindowPage");
    TitleEdit = Named(new QComboBox(this), "TitleEdit");
    TitleEdit->setEditable(true);
    TitleEdit->setInsertPolicy(QComboBox::NoInsert);
    AttachMacroMenu(TitleEdit);
    TitleCombo = MakeList(this, "TitleCombo", 2886,
                          {QStringLiteral("exact window title"), QStringLiteral("window title contains"),
                           QStringLiteral("window title begins with"), QStringLiteral("window title ends with")});
    TitleCombo->setCurrentIndex(0);
    windowPage->addWidget(TitleEdit);
    windowPage->addWidget(TitleCombo);
    windowPage->addStretch(1);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(PageControl);

    // The titles of the visible top-level windows, each once, read at creation: a
    // window that comes or goes while the dialog is open does not change the list.
    TitleEdit->addItems(VisibleWindowTitles());
    TitleEdit->setCurrentIndex(-1);

    TimeoutEdit = MakeNumber(this, "TimeoutEdit", 0, std::numeric_limits<int>::max(), 60000);
    AddTimeoutRow(TimeoutEdit, 12);

    connect(TypeGroup, &QButtonGroup::idClicked, this, [this](int Id) {
        fWebPage = false;
        PageControl->setCurrentIndex(Id);
    });
    SetWaitType(KeyPress);
    setMinimumWidth(Scaled(280));
}

void TMacroDlgWaitFor::OnShowPrepare()
{
    // Resizable in width only.
    const int height = sizeHint().height();
    setMinimumHeight(height);
    setMaximumHeight(height);
}

TMacroDlgWaitFor::TWaitType TMacroDlgWaitFor::WaitType() const
{
    return TWaitType(std::max(0, TypeGroup->checkedId()));
}

void TMacroDlgWaitFor::SetWaitType(TWaitType Type)
{
    TypeGroup->button(int(Type))->setChecked(true);
    PageControl->setCurrentIndex(int(Type));
}

QString TMacroDlgWaitFor::GetParameters()
{
    QString t;
    switch (WaitType()) {
    case KeyPress:
        t = QStringLiteral("-input ") + QString::number(KeyEdit.Word());
        break;
    case Characters:
        t = QStringLiteral("-chars ") + FieldOut(MemoText(CharMemo));
        break;
    case Window: {
        const QString title = FieldOut(TitleEdit->currentText());
        if (fWebPage) {
            t = QStringLiteral("-webpageloaded ") + title;
            break;
        }
        const int match = TitleCombo->currentIndex();
        const QString star = QStringLiteral("*");
        t = QStringLiteral("-window ") + (match == 1 || match == 3 ? star : QString()) + title +
            (match == 1 || match == 2 ? star : QString());
        break;
    }
    }
    if (!t.isEmpty() && TimeoutEdit->value() > 0)
        t += QStringLiteral(" -timeout ") + QString::number(TimeoutEdit->value());
    return t;
}

void TMacroDlgWaitFor::SetParameters(const QString& Value)
{
    ScanDialogOptions(
        Value,
        {QStringLiteral("-input"), QStringLiteral("-chars"), QStringLiteral("-window"), QStringLiteral("-webpageloaded"),
         QStringLiteral("-timeout")},
        {.Guard = true}, [this](int Index, const QString& V) {
            switch (Index) {
            case 0: {
                SetWaitType(KeyPress);
                bool ok = false;
                const qint64 word = V.toLongLong(&ok);
                // The key word has 16 bits: a larger number names no key.
                const bool fits = ok && word >= 0 && word <= 65535;
                KeyEdit.SetWord(fits ? int(word) : 0);
                KeyWarnLbl->setVisible(ok && !fits);
                if (ok && !fits)
                    KeyWarnLbl->setText(
                        Translated(1890, "The key code %s is out of range (at most 65535); no key is chosen.")
                            .replace(QLatin1String("%s"), V));
                break;
            }
            case 1:
                SetWaitType(Characters);
                SetMemoText(CharMemo, FieldIn(V));
                break;
            case 2:
            case 3: {
                SetWaitType(Window);
                fWebPage = Index == 3;
                QString title = V;
                int match = 0;
                if (!fWebPage) {
                    if (title.size() >= 2 && title.startsWith(u'*') && title.endsWith(u'*')) {
                        match = 1;
                        title = title.mid(1, title.size() - 2);
                    } else if (title.endsWith(u'*')) {
                        match = 2;
                        title.chop(1);
                    } else if (title.startsWith(u'*')) {
                        match = 3;
                        title.remove(0, 1);
                    }
                }
                TitleCombo->setCurrentIndex(match);
                TitleEdit->setEditText(FieldIn(title));
                break;
            }
            default:
                TimeoutEdit->setValue(std::max(0, DialogNumber(V, 0)));
            }
            return true;
        });
}

// ---- DDE ------------------------------------------------------------------------

namespace {
QLabel* DdeNote(TMacroInsertDialog* Dialog)
{
    auto* l = Named(new QLabel(Translated(1889, "DDE is not available on this desktop: the command answers with an "
                                                "error when the phrase runs."),
                               Dialog),
                    "DdeNoteLbl");
    l->setProperty("tag", 1889);
    l->setWordWrap(true);
    return l;
}
} // namespace

TDDEForm::TDDEForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TDDEForm", 1875, "DDE", "dde");
    OptionNames = {QStringLiteral("-app"), QStringLiteral("-topic"), QStringLiteral("-item"), QStringLiteral("-macro")};
    AppEdit = Named(new QLineEdit(this), "AppEdit");
    TopicEdit = Named(new QLineEdit(this), "TopicEdit");
    ItemMemo = ScrollingMemo(this, "ItemMemo");
    DataParam = Named(new QLineEdit(QStringLiteral("-item"), this), "DataParam");
    DataParam->hide();
    for (QWidget* w : {static_cast<QWidget*>(AppEdit), static_cast<QWidget*>(TopicEdit), static_cast<QWidget*>(ItemMemo)})
        AttachMacroMenu(w);
    Body()->addWidget(DdeNote(this));
    AddLabeled(Named(MakeLabel(1876, "Service:"), "Label1"), AppEdit);
    AddLabeled(Named(MakeLabel(1877, "Topic:"), "Label2"), TopicEdit);
    ItemLbl = Named(MakeLabel(1878, "Item:"), "ItemLbl");
    AddLabeled(ItemLbl, ItemMemo, 1);
    setMinimumSize(Scaled(270), Scaled(260));
}

QString TDDEForm::GetParameters()
{
    return QStringLiteral("-app %1 -topic %2 %3 %4")
        .arg(FieldOut(AppEdit->text()), FieldOut(TopicEdit->text()), DataParam->text(),
             FieldOut(MemoLinesText(ItemMemo)));
}

void TDDEForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-app"), QStringLiteral("-topic"), QStringLiteral("-item"),
                              QStringLiteral("-macro")},
                      {.Guard = true}, [this](int Index, const QString& V) {
                          if (Index < 2)
                              (Index == 0 ? AppEdit : TopicEdit)->setText(FieldIn(V));
                          else
                              SetMemoText(ItemMemo, FieldIn(V));
                          return true;
                      });
}

TDDESetForm::TDDESetForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("DDESetForm", 0, "DDESetForm", "ddeset");
    OptionNames = {QStringLiteral("-app"), QStringLiteral("-topic"), QStringLiteral("-item"), QStringLiteral("-data")};
    AppEdit = Named(new QLineEdit(this), "AppEdit");
    TopicEdit = Named(new QLineEdit(this), "TopicEdit");
    ItemEdit = Named(new QLineEdit(this), "ItemEdit");
    DataMemo = ScrollingMemo(this, "DataMemo");
    for (QWidget* w : {static_cast<QWidget*>(AppEdit), static_cast<QWidget*>(TopicEdit),
                       static_cast<QWidget*>(ItemEdit), static_cast<QWidget*>(DataMemo)})
        AttachMacroMenu(w);
    Body()->addWidget(DdeNote(this));
    AddLabeled(Named(MakeLabel(1876, "Service:"), "Label1"), AppEdit);
    AddLabeled(Named(MakeLabel(1877, "Topic:"), "Label2"), TopicEdit);
    AddLabeled(Named(MakeLabel(1878, "Item:"), "ItemLbl"), ItemEdit);
    AddLabeled(Named(MakeLabel(1885, "Data:"), "Label3"), DataMemo, 1);
    setMinimumSize(Scaled(270), Scaled(300));
}

QString TDDESetForm::GetParameters()
{
    QString t = QStringLiteral("-app %1 -topic %2 -item %3")
                    .arg(FieldOut(AppEdit->text()), FieldOut(TopicEdit->text()), FieldOut(ItemEdit->text()));
    if (!DataMemo->toPlainText().isEmpty())
        t += QStringLiteral(" -data ") + FieldOut(MemoLinesText(DataMemo));
    return t;
}

void TDDESetForm::SetParameters(const QString& Value)
{
    QLineEdit* const edits[] = {AppEdit, TopicEdit, ItemEdit};
    ScanDialogOptions(Value, {QStringLiteral("-app"), QStringLiteral("-topic"), QStringLiteral("-item"),
                              QStringLiteral("-data")},
                      {.Guard = true}, [&](int Index, const QString& V) {
                          if (Index < 3)
                              edits[Index]->setText(FieldIn(V));
                          else
                              SetMemoText(DataMemo, FieldIn(V));
                          return true;
                      });
}
