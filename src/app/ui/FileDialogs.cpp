// The phrase-file dialogs (see FileDialogs.h).

#include "app/ui/FileDialogs.h"

#include "core/ui/VekDialogForms.h"

#include "app/ui/DialogText.h"
#include "app/ui/SettingsDlg.h"
#include "core/FTLanguage.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QIcon>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdlib>

namespace {

using dialog_text::Tagged;

QLabel* Label(QWidget* Parent, const char* Text, int Number, const char* Name)
{
    return Tagged(new QLabel(QString::fromUtf8(Text), Parent), Number, Name);
}

QPushButton* Button(QDialog* Form, const char* Text, int Number, const char* Name, int Result)
{
    auto* b = Tagged(new QPushButton(QString::fromUtf8(Text), Form), Number, Name);
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, Form, [Form, Result] { Form->done(Result); });
    return b;
}

QHBoxLayout* ButtonRow(std::initializer_list<QWidget*> Buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->setSpacing(6);
    for (QWidget* b : Buttons)
        row->addWidget(b);
    return row;
}

// Margins and spacing of the dialogs, in pixels at 96 dpi.
void Frame(QDialog* Form, QBoxLayout* Layout)
{
    Layout->setContentsMargins(12, 12, 12, 8);
    Form->setLayout(Layout);
    Form->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

// A label whose clicks go to a check box or radio button beside it.
class TClickLabel : public QLabel {
public:
    TClickLabel(const QString& Text, QWidget* Parent, std::function<void()> OnClick)
        : QLabel(Text, Parent), fClick(std::move(OnClick))
    {
        setWordWrap(true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (isEnabled() && fClick)
            fClick();
    }

private:
    std::function<void()> fClick;
};

QString Shortened(const QString& Path) { return ShortenTextMiddle(Path, 60, 8, 6, u"/\\"); }

} // namespace

QString QtFileFilter(const QString& Filter)
{
    const QStringList parts = Filter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.isEmpty() ? Filter : out.join(QStringLiteral(";;"));
}

// ------------------------------------------------------------------ THiddenDlg

THiddenDlg::THiddenDlg(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 2200, "HiddenDlg");
    setWindowTitle(QStringLiteral("Properties"));
    auto* rows = new QFormLayout;
    rows->setVerticalSpacing(8);
    auto row = [&](const char* caption, int number, const char* name) {
        auto* value = new QLabel(this);
        value->setObjectName(QString::fromLatin1(name));
        value->setTextFormat(Qt::PlainText);
        rows->addRow(Label(this, caption, number, ""), value);
        return value;
    };
    PathDataLbl = row("Path:", 2201, "PathDataLbl");
    PathDataLbl->installEventFilter(this);
    SizeDataLbl = row("Size:", 2202, "SizeDataLbl");
    CreatedDataLbl = row("Created:", 2203, "CreatedDataLbl");
    ModifiedDataLbl = row("Modified:", 2204, "ModifiedDataLbl");
    ItemsDataLbl = row("Phrases:", 2205, "ItemsDataLbl");
    FoldersDataLbl = row("Folders:", 2210, "FoldersDataLbl");
    ReadOnlyDataLbl = row("Read only:", 2206, "ReadOnlyDataLbl");
    fFileRows = {SizeDataLbl, CreatedDataLbl, ModifiedDataLbl};

    HiddenGroup = new QGroupBox(QStringLiteral("Hidden options:"), this);
    HiddenGroup->setObjectName(QStringLiteral("HiddenGroup"));
    auto* options = new QVBoxLayout(HiddenGroup);
    auto box = [&](const char* text, const char* name) {
        auto* c = new QCheckBox(QString::fromUtf8(text), HiddenGroup);
        c->setObjectName(QString::fromLatin1(name));
        options->addWidget(c);
        return c;
    };
    ImportOnly = box("Only import", "ImportOnly");
    Silent = box("Silent", "Silent");
    Optimize = box("Ignore duplicates", "Optimize");
    CanExport = box("Allow export (inheritable)", "CanExport");
    DoMerge = box("Merge", "DoMerge");
    ForceReadOnly = box("Read only (inheritable)", "ForceReadOnly");
    HideSubitems = box("Hide subitems", "HideSubitems");
    HideInsertMenu = box("Hide insert menu", "HideInsertMenu");
    VersionMemo = new QPlainTextEdit(HiddenGroup);
    VersionMemo->setObjectName(QStringLiteral("VersionMemo"));
    VersionMemo->setReadOnly(true);
    VersionMemo->setMaximumHeight(48);
    options->addWidget(VersionMemo);

    OKBtn = Button(this, "&OK", 813, "OKBtn", 1);
    OKBtn->setDefault(true);
    CancelBtn = Button(this, "&Cancel", 814, "CancelBtn", 2);
    // Kept for the SQL-server files' commands; the caller keeps them hidden.
    BackupBtn = Button(this, "Backup", 2950, "BackupBtn", 6);
    RestoreBtn = Tagged(new QPushButton(QStringLiteral("Restore"), this), 2951, "RestoreBtn");
    OptimizeBtn = Tagged(new QPushButton(QStringLiteral("Optimize"), this), 2952, "OptimizeBtn");
    for (QPushButton* b : {BackupBtn, RestoreBtn, OptimizeBtn})
        b->hide();

    auto* layout = new QVBoxLayout;
    layout->addLayout(rows);
    layout->addSpacing(12 - layout->spacing());
    layout->addWidget(HiddenGroup);
    layout->addSpacing(18 - layout->spacing());
    layout->addLayout(ButtonRow({BackupBtn, RestoreBtn, OptimizeBtn, OKBtn, CancelBtn}));
    Frame(this, layout);
    FTLanguage().Translate(this);
}

void THiddenDlg::SetFileName(const QString& Value)
{
    fFileName = Value;
    PathDataLbl->setText(Shortened(Value));
    PathDataLbl->setToolTip(Value);
    if (QFileInfo(Value).isFile())
        PathDataLbl->setCursor(Qt::PointingHandCursor);
    else
        PathDataLbl->unsetCursor();
}

void THiddenDlg::SetModes(bool ShowHidden, bool ShowFileRows)
{
    HiddenGroup->setVisible(ShowHidden);
    CancelBtn->setVisible(ShowHidden);
    auto* rows = findChild<QFormLayout*>();
    for (QWidget* w : fFileRows)
        if (rows)
            rows->setRowVisible(w, ShowFileRows);
    adjustSize();
}

bool THiddenDlg::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PathDataLbl && Event->type() == QEvent::MouseButtonRelease) {
        done(4);
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// ------------------------------------------------------------------ TNotFoundDlg

TNotFoundDlg::TNotFoundDlg(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 2700, "NotFoundDlg");
    setWindowTitle(QStringLiteral("File not found"));
    MsgLbl = Label(this,
                   "Quillet could not locate any existing file to load. Please choose one of the following actions:",
                   2701, "MsgLbl");
    MsgLbl->setWordWrap(true);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("LogoImg"));
    logo->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-question")).pixmap(48, 48));
    auto* choices = new QVBoxLayout;
    choices->setSpacing(6);
    const char* texts[3] = {"Create a new phrase file", "Open an existing phrase file", "Start without a phrase file"};
    for (int i = 0; i < 3; ++i) {
        Choices[i] = new QRadioButton(this);
        Choices[i]->setObjectName(QStringLiteral("Choice%1Btn").arg(i + 1));
        QRadioButton* radio = Choices[i];
        auto* label = new TClickLabel(QString::fromUtf8(texts[i]), this, [radio] { radio->setChecked(true); });
        Tagged(label, 2703 + i, "");
        label->setObjectName(QStringLiteral("Choice%1Lbl").arg(i + 1));
        auto* line = new QHBoxLayout;
        line->addWidget(radio, 0, Qt::AlignVCenter);
        line->addWidget(label, 1, Qt::AlignVCenter);
        choices->addLayout(line);
    }
    Choices[0]->setChecked(true);
    OKBtn = Button(this, "OK", 700, "OKBtn", 1);
    OKBtn->setDefault(true);
    CancelBtn = Button(this, "Cancel", 701, "CancelBtn", 2);
    auto* right = new QVBoxLayout;
    right->addWidget(MsgLbl);
    right->addSpacing(12 - right->spacing());
    right->addLayout(choices);
    auto* top = new QHBoxLayout;
    top->addWidget(logo, 0, Qt::AlignTop);
    top->addLayout(right, 1);
    auto* layout = new QVBoxLayout;
    layout->addLayout(top);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));
    Frame(this, layout);
    FTLanguage().Translate(this);
    setFixedWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TNotFoundDlg::Choice() const
{
    for (int i = 0; i < 3; ++i)
        if (Choices[i]->isChecked())
            return i;
    return 0;
}

// ------------------------------------------------------------------ TPassEditDlg

TPassEditDlg::TPassEditDlg(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 1901, "PassEditDlg");
    setWindowTitle(QStringLiteral("Set/Change Password"));
    TipLbl = Label(this, "Password of the phrase file %s:", 1902, "TipLbl");
    TipLbl->setWordWrap(true);
    TipLbl->setTextFormat(Qt::PlainText);
    auto edit = [&](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(128);
        connect(e, &QLineEdit::textChanged, this, [this] { UpdateState(); });
        return e;
    };
    PassEdit = edit("PassEdit");
    ConfirmEdit = edit("ConfirmEdit");
    OnStartCheck = Tagged(new QCheckBox(QStringLiteral("Check password on program start"), this), 1905, "OnStartCheck");
    OnOpenCheck =
        Tagged(new QCheckBox(QStringLiteral("Check password on opening main window"), this), 1906, "OnOpenCheck");
    for (QCheckBox* c : {OnStartCheck, OnOpenCheck})
        connect(c, &QCheckBox::toggled, this, [this] { UpdateState(); });
    OKBtn = Button(this, "OK", 700, "OKBtn", 1);
    OKBtn->setDefault(true);
    CancelBtn = Button(this, "Cancel", 701, "CancelBtn", 2);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(6);
    layout->addWidget(TipLbl);
    layout->addSpacing(6);
    layout->addWidget(Label(this, "Password:", 1903, "PassLbl"));
    layout->addWidget(PassEdit);
    layout->addSpacing(6);
    layout->addWidget(Label(this, "Confirm password:", 1904, "ConfirmLbl"));
    layout->addWidget(ConfirmEdit);
    layout->addSpacing(6);
    layout->addWidget(OnStartCheck);
    layout->addWidget(OnOpenCheck);
    layout->addSpacing(6);
    layout->addLayout(ButtonRow({OKBtn, CancelBtn}));
    Frame(this, layout);
    setMinimumWidth(340);
    FTLanguage().Translate(this);
    OnStartCheck->setChecked(true);
    OnOpenCheck->setChecked(false);
    UpdateState();
}

void TPassEditDlg::UpdateState()
{
    const bool confirmed = !PassEdit->text().isEmpty() && PassEdit->text() == ConfirmEdit->text();
    OnStartCheck->setEnabled(confirmed);
    OnOpenCheck->setEnabled(confirmed);
    OKBtn->setEnabled(confirmed && (OnStartCheck->isChecked() || OnOpenCheck->isChecked()));
}

// ------------------------------------------------------------------ TMergeActDlg

TMergeActDlg::TMergeActDlg(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 2985, "MergeActDlg");
    setWindowTitle(QStringLiteral("Select action"));
    TipLbl = Label(this, "The phrase file was changed by another user. What do you want to do?", 2986, "TipLbl");
    TipLbl->setWordWrap(true);
    TipLbl->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(6);
    layout->addWidget(TipLbl);
    layout->addSpacing(6);
    auto choice = [&](const char* name, const char* text, int number, int action) {
        auto* radio = new QRadioButton(this);
        radio->setObjectName(QString::fromLatin1(name));
        radio->setProperty("action", action);
        auto* label = new TClickLabel(QString::fromUtf8(text), this, [this, radio] { Select(radio); });
        Tagged(label, number, "");
        label->setObjectName(QString::fromLatin1(name).replace(QStringLiteral("Btn"), QStringLiteral("Lbl")));
        connect(radio, &QRadioButton::clicked, this, [this, radio] { Select(radio); });
        auto* line = new QHBoxLayout;
        line->addWidget(radio, 0, Qt::AlignTop);
        line->addWidget(label, 1);
        layout->addLayout(line);
        return radio;
    };
    MergeBtn = choice("MergeBtn", "Merge both versions", 2987, 0);
    RightBtn = choice("RightBtn", "Keep my version", 2988, -1);
    LeftBtn = choice("LeftBtn", "Take the other version", 2989, -2);
    MergeBtn->setChecked(true);
    layout->addSpacing(18);
    SaveCheck = new QCheckBox(this);
    SaveCheck->setObjectName(QStringLiteral("SaveCheck"));
    auto* saveLabel = new TClickLabel(QStringLiteral("Remember my choice"), this, [this] {
        if (SaveCheck->isEnabled())
            SaveCheck->setChecked(true);
    });
    Tagged(saveLabel, 2968, "SaveCheckLbl");
    auto* line = new QHBoxLayout;
    line->addWidget(SaveCheck);
    line->addWidget(saveLabel, 1);
    layout->addLayout(line);
    layout->addSpacing(2);
    OKBtn = Button(this, "OK", 700, "OKBtn", 1);
    OKBtn->setDefault(true);
    layout->addLayout(ButtonRow({OKBtn}));
    Frame(this, layout);
    setMinimumWidth(380);
    FTLanguage().Translate(this);
}

void TMergeActDlg::Select(QRadioButton* Button)
{
    Button->setChecked(true);
    SelectedAction = std::abs(Button->property("action").toInt());
    const bool canRemember = SelectedAction == 0 || SelectedAction == 1;
    SaveCheck->setEnabled(canRemember);
    if (auto* l = findChild<QLabel*>(QStringLiteral("SaveCheckLbl")))
        l->setEnabled(canRemember);
}

void TMergeActDlg::showEvent(QShowEvent* Event)
{
    Select(MergeBtn);
    QDialog::showEvent(Event);
}

// ------------------------------------------------------------------ TRestoreBackupDlg

TRestoreBackupDlg::TRestoreBackupDlg(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 2916, "RestoreBackupDlg");
    setWindowTitle(QStringLiteral("Select backup"));
    FileCombo = new QComboBox(this);
    FileCombo->setObjectName(QStringLiteral("FileCombo"));
    FileCombo->setMaxVisibleItems(20);
    FileCombo->setMinimumWidth(360);
    SettingsLbl = Label(this, "Settings", 2919, "SettingsLbl");
    SettingsLbl->setCursor(Qt::PointingHandCursor);
    SettingsLbl->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline"));
    OKBtn = Button(this, "&OK", 813, "OKBtn", 1);
    OKBtn->setDefault(true);
    CancelBtn = Button(this, "&Cancel", 814, "CancelBtn", 2);
    auto* layout = new QVBoxLayout;
    layout->setSpacing(8);
    layout->addWidget(Label(this, "File name:", 2917, "FileLbl"));
    layout->addWidget(FileCombo);
    layout->addSpacing(26);
    auto* row = new QHBoxLayout;
    row->addWidget(SettingsLbl, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    layout->addLayout(row);
    Frame(this, layout);
    FTLanguage().Translate(this);
    connect(SettingsLbl, &QLabel::linkActivated, this, [this] { done(SettingsResult); });
    SettingsLbl->setText(QStringLiteral("<a href=\"settings\">%1</a>").arg(SettingsLbl->text().toHtmlEscaped()));
    SettingsLbl->setTextFormat(Qt::RichText);
}

// ------------------------------------------------------------------ TXMLErrDlg

TXMLErrDlg::TXMLErrDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("XMLErrDlg"));
    setWindowTitle(QStringLiteral("Error"));
    MsgLbl = new QLabel(this);
    MsgLbl->setObjectName(QStringLiteral("MsgLbl"));
    MsgLbl->setWordWrap(true);
    MsgLbl->setTextFormat(Qt::PlainText);
    MsgLbl->setMinimumWidth(420);
    ReadOnlyBtn = Button(this, "Use in read only mode", 914, "ReadOnlyBtn", ReadOnlyResult);
    RestoreBtn = Button(this, "Restore from backup", 915, "RestoreBtn", RestoreResult);
    IgnoreBtn = Button(this, "Ignore", 916, "IgnoreBtn", IgnoreResult);
    auto* layout = new QVBoxLayout;
    layout->addWidget(MsgLbl);
    layout->addSpacing(40 - layout->spacing());
    layout->addLayout(ButtonRow({ReadOnlyBtn, RestoreBtn, IgnoreBtn}));
    Frame(this, layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    FTLanguage().Translate(this);
    setWindowFlag(Qt::WindowStaysOnTopHint);
}

void TXMLErrDlg::SetMessage(const QString& Caption, const QString& Message, bool CanRestore)
{
    setWindowTitle(Caption);
    MsgLbl->setText(LabelParagraphs(Message));
    RestoreBtn->setEnabled(CanRestore);
    QPushButton* main = CanRestore ? RestoreBtn : ReadOnlyBtn;
    main->setDefault(true);
    main->setFocus();
}

void TXMLErrDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    raise();
    if (!testAttribute(Qt::WA_ShowWithoutActivating))
        activateWindow();
}

// ------------------------------------------------------------------ TAbout

TAbout::TAbout(QWidget* Parent) : QDialog(Parent)
{
    Tagged(this, 599, "About");
    setWindowTitle(QStringLiteral("About"));
    LogoImg = new QLabel(this);
    LogoImg->setObjectName(QStringLiteral("LogoImg"));
    LogoImg->setPixmap(QIcon::fromTheme(QStringLiteral("accessories-text-editor")).pixmap(64, 64));
    NameLbl = new QLabel(QStringLiteral("Quillet"), this);
    NameLbl->setObjectName(QStringLiteral("NameLbl"));
    QFont big = NameLbl->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    NameLbl->setFont(big);
    LinkLbl = Label(this, "https://quillet.example.org", 601, "LinkLbl");
    LinkLbl->setCursor(Qt::PointingHandCursor);
    OKBtn = Button(this, "OK", 700, "OKBtn", 1);
    OKBtn->setDefault(true);
    auto* text = new QVBoxLayout;
    text->addWidget(NameLbl);
    auto* home = new QHBoxLayout;
    home->addWidget(Label(this, "Homepage:", 600, "HomepageLbl"));
    home->addWidget(LinkLbl, 1);
    text->addLayout(home);
    auto* top = new QHBoxLayout;
    top->addWidget(LogoImg, 0, Qt::AlignTop);
    top->addLayout(text, 1);
    auto* layout = new QVBoxLayout;
    layout->addLayout(top);
    layout->addLayout(ButtonRow({OKBtn}));
    Frame(this, layout);
    FTLanguage().Translate(this);
    const QString address = LinkLbl->text();
    LinkLbl->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
    LinkLbl->setTextFormat(Qt::RichText);
    connect(LinkLbl, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });
}

// ------------------------------------------------------------------ TQtFileDialogs

QString TQtFileDialogs::SaveFileName(const QString& Title, const QString& Filter, const QString& Folder,
                                     const QString& Name)
{
    TModalDialogGuard modal;
    QFileDialog d(Parent(), Title, Folder, QtFileFilter(Filter));
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setDefaultSuffix(QStringLiteral("phr"));
    d.selectFile(Name);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

QString TQtFileDialogs::OpenFileName(const QString& Title, const QString& Filter, const QString& Folder,
                                     const QString& Name)
{
    TModalDialogGuard modal;
    QFileDialog d(Parent(), Title, Folder, QtFileFilter(Filter));
    d.setAcceptMode(QFileDialog::AcceptOpen);
    // A name that does not exist yet is allowed: the file is then created.
    d.setFileMode(QFileDialog::AnyFile);
    d.setDefaultSuffix(QStringLiteral("phr"));
    d.selectFile(Name);
    return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
}

TPassEditAnswer TQtFileDialogs::EditPassword(const TPassEditRequest& Request)
{
    TModalDialogGuard modal;
    TPassEditDlg d(Parent());
    d.TipLbl->setText(Request.Tip);
    d.TipLbl->setToolTip(Request.Hint);
    TPassEditAnswer a;
    a.Ok = d.exec() == 1;
    a.Password = d.PassEdit->text();
    a.OnStart = d.OnStartCheck->isChecked();
    a.OnOpen = d.OnOpenCheck->isChecked();
    return a;
}

TMergeDialogAnswer TQtFileDialogs::AskMergeAction(const QString& Tip)
{
    TModalDialogGuard modal;
    TMergeActDlg d(Parent());
    d.TipLbl->setText(Tip);
    TMergeDialogAnswer a;
    a.Ok = d.exec() == 1;
    a.SelectedAction = d.SelectedAction;
    a.Remember = d.SaveCheck->isEnabled() && d.SaveCheck->isChecked();
    return a;
}

int TQtFileDialogs::ChooseBackup(const QStringList& Entries)
{
    TModalDialogGuard modal;
    TRestoreBackupDlg d(Parent());
    d.FileCombo->addItems(Entries);
    d.FileCombo->setCurrentIndex(0);
    const int r = d.exec();
    if (r == TRestoreBackupDlg::SettingsResult)
        return -2;
    return r == 1 ? d.FileCombo->currentIndex() : -1;
}

bool TQtFileDialogs::EditSettings(TConfigValues& Values, int Page)
{
    TModalDialogGuard modal;
    TSettingsDlg d(Parent());
    d.Load(Values, TSettingsDlg::TPage(qBound(0, Page, int(TSettingsDlg::DirectoryPage))));
    if (d.exec() != 1)
        return false;
    d.Store(Values);
    return true;
}

void TQtFileDialogs::ShowAbout(const QString& NameText)
{
    TModalDialogGuard modal;
    TAbout d(Parent());
    if (!NameText.isEmpty())
        d.NameLbl->setText(NameText);
    d.exec();
}
