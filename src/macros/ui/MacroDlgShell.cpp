#include "macros/ui/MacroDlgShell.h"

#include "core/Directory.h"
#include "core/StrParseU.h"
#include "input/KeyBd.h"
#include "macros/BrowserWaiter.h"
#include "macros/MacroDialogText.h"
#include "macros/MacroMenu.h"
#include "macros/MacroSystem.h"
#include "macros/ui/MacroDlgWidgets.h"
#include "platform/Desktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>

namespace {

TMacroPathAsk& PathAsk()
{
    static TMacroPathAsk ask;
    return ask;
}

// A field with its browse button beside it.
QWidget* WithButton(QWidget* Parent, QLineEdit* Edit, QPushButton* Button)
{
    auto* row = new QWidget(Parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(Edit, 1);
    h->addWidget(Button);
    return row;
}

QPushButton* MakeBrowse(QWidget* Parent, const char* Name, int Tag)
{
    auto* b = Named(new QPushButton(QStringLiteral("..."), Parent), Name);
    b->setProperty("tag", Tag);
    return b;
}

// "%NAME%" from a name with or without its percent signs.
QString EnvName(const QString& Text)
{
    QString n = Text.trimmed();
    if (n.isEmpty())
        return n;
    if (!n.startsWith(u'%'))
        n.prepend(u'%');
    if (n.size() == 1 || !n.endsWith(u'%'))
        n.append(u'%');
    return n;
}

const char* const kWindowStates[] = {"maximize", "minimize", "restore", "show", "hide"};

} // namespace

QString MacroFileFilter(std::initializer_list<int> TextIds)
{
    // Each text is "description|patterns"; the file dialog shows the descriptions.
    QStringList parts;
    for (int id : TextIds) {
        const QString t = Translated(id, "");
        if (!t.isEmpty())
            parts << t.section(u'|', 0, 0);
    }
    return parts.join(QLatin1String(";;"));
}

void SetMacroPathAsk(TMacroPathAsk Ask)
{
    PathAsk() = std::move(Ask);
}

QString AskMacroPath(QWidget* Parent, int Kind, const QString& Filter)
{
    if (PathAsk())
        return PathAsk()(Parent, Kind, Filter);
    if (Kind == 1)
        return QFileDialog::getExistingDirectory(Parent);
    if (Kind == 2)
        return QFileDialog::getOpenFileNames(Parent, QString(), QString(), Filter).join(u'|');
    return QFileDialog::getOpenFileName(Parent, QString(), QString(), Filter);
}

// ---- program --------------------------------------------------------------------

TRunForm::TRunForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TRunForm", 1250, "Run", "run");
    OptionNames = {QStringLiteral("-file"), QStringLiteral("-params"), QStringLiteral("-workdir")};
    PathEdit = Named(new QLineEdit(this), "PathEdit");
    ParamEdit = Named(new QLineEdit(this), "ParamEdit");
    DirEdit = Named(new QLineEdit(this), "DirEdit");
    BrowsePathBtn = MakeBrowse(this, "BrowsePathBtn", 1252);
    BrowseDirBtn = MakeBrowse(this, "BrowseDirBtn", 1255);
    for (QLineEdit* e : {PathEdit, ParamEdit, DirEdit})
        AttachMacroMenu(e);
    AddLabeled(Named(MakeLabel(1251, "Filepath:"), "Label1"), WithButton(this, PathEdit, BrowsePathBtn));
    AddLabeled(Named(MakeLabel(1253, "Parameters:"), "Label2"), ParamEdit);
    AddLabeled(Named(MakeLabel(1254, "Working directory:"), "Label3"), WithButton(this, DirEdit, BrowseDirBtn));
    PathEdit->setMinimumWidth(Scaled(300));
    connect(BrowsePathBtn, &QPushButton::clicked, this, [this] {
        const QString f = AskMacroPath(this, 0, MacroFileFilter({2075, 2077}));
        if (!f.isEmpty())
            PathEdit->setText(f);
    });
    connect(BrowseDirBtn, &QPushButton::clicked, this, [this] {
        const QString d = AskMacroPath(this, 1, QString());
        if (!d.isEmpty())
            DirEdit->setText(d.endsWith(u'/') ? d : d + u'/');
    });
}

QString TRunForm::GetParameters()
{
    if (PathEdit->text().isEmpty())
        return QString();
    const auto quoted = [this](const QString& S) { return u'"' + FieldOut(S) + u'"'; };
    QString t = QStringLiteral("-file ") + quoted(PathEdit->text());
    if (!ParamEdit->text().isEmpty())
        t += QStringLiteral(" -params ") + quoted(ParamEdit->text());
    if (!DirEdit->text().isEmpty())
        t += QStringLiteral(" -workdir ") + quoted(DirEdit->text());
    return t;
}

void TRunForm::SetParameters(const QString& Value)
{
    if (Value.isEmpty())
        return;
    QLineEdit* const fields[] = {PathEdit, ParamEdit, DirEdit};
    bool any = false;
    ScanDialogOptions(Value, {QStringLiteral("-file"), QStringLiteral("-params"), QStringLiteral("-workdir")}, {},
                      [&](int Index, const QString& V) {
                          fields[Index]->setText(FieldIn(TrimUnquote(V)));
                          any = true;
                          return true;
                      });
    if (!any)
        PathEdit->setText(FieldIn(TrimUnquote(Value)));
}

// ---- file -----------------------------------------------------------------------

TOpenForm::TOpenForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TOpenForm", 1240, "Open", "open");
    SetTip(1243, "Opens a file with the program associated with it.");
    PathEdit = Named(new QLineEdit(this), "PathEdit");
    PathEdit->setMinimumWidth(Scaled(300));
    BrowsePathBtn = MakeBrowse(this, "BrowsePathBtn", 1242);
    AttachMacroMenu(PathEdit);
    AddLabeled(Named(MakeLabel(1241, "Filepath:"), "PathLbl"), WithButton(this, PathEdit, BrowsePathBtn));
    connect(BrowsePathBtn, &QPushButton::clicked, this, [this] {
        const QString f = AskMacroPath(this, 0, Filter);
        if (!f.isEmpty())
            PathEdit->setText(f);
    });
}

QString TOpenForm::GetParameters()
{
    return FieldOut(PathEdit->text());
}

void TOpenForm::SetParameters(const QString& Value)
{
    if (!Value.isEmpty())
        PathEdit->setText(FieldIn(Value));
}

TMacroDictDlg::TMacroDictDlg(QWidget* Parent) : TOpenForm(Parent)
{
    SetForm("TMacroDictDlg", 1786, "Open", "open");
    SetTag(TipLbl, 1787);
    ReadOnlyCheck = Named(new QCheckBox(QStringLiteral("Read Only"), this), "ReadOnlyCheck");
    SetTag(ReadOnlyCheck, 1788);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(ReadOnlyCheck);
}

QString TMacroDictDlg::GetParameters()
{
    return FieldOut(PathEdit->text()) + (ReadOnlyCheck->isChecked() ? QStringLiteral(" -readonly") : QString());
}

void TMacroDictDlg::SetParameters(const QString& Value)
{
    if (Value.isEmpty())
        return;
    QString t = Value;
    const qsizetype at = t.lastIndexOf(QLatin1String("-readonly"));
    if (at >= 3) {
        ReadOnlyCheck->setChecked(true);
        t.truncate(at - 1);
    }
    PathEdit->setText(FieldIn(t.trimmed()));
}

// ---- folder ---------------------------------------------------------------------

TFolderDlg::TFolderDlg(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TFolderDlg", 1330, "Open Folder", "openfolder");
    PathEdit = Named(new QLineEdit(this), "PathEdit");
    PathEdit->setMinimumWidth(Scaled(300));
    BrowsePathBtn = MakeBrowse(this, "BrowsePathBtn", 1332);
    SelCheck = Named(new QCheckBox(QStringLiteral("Select"), this), "SelCheck");
    SetTag(SelCheck, 1333);
    AttachMacroMenu(PathEdit);
    AddLabeled(Named(MakeLabel(1331, "Folder path:"), "Label1"), WithButton(this, PathEdit, BrowsePathBtn));
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(SelCheck);
    connect(BrowsePathBtn, &QPushButton::clicked, this, [this] {
        const QString d = AskMacroPath(this, 1, QString());
        if (!d.isEmpty())
            PathEdit->setText(d);
    });
}

QString TFolderDlg::GetParameters()
{
    const QString path = FieldOut(PathEdit->text());
    return SelCheck->isChecked() ? QStringLiteral("/select, \"") + path + u'"' : path;
}

void TFolderDlg::SetParameters(const QString& Value)
{
    QString t = Value;
    if (t.left(8).compare(QLatin1String("/select,"), Qt::CaseInsensitive) == 0) {
        t.remove(0, 9);
        if (t.size() >= 2 && t.startsWith(u'"') && t.endsWith(u'"'))
            t = t.mid(1, t.size() - 2);
        SelCheck->setChecked(true);
    }
    PathEdit->setText(FieldIn(t));
}

// ---- web address ----------------------------------------------------------------

TUrlForm::TUrlForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TUrlForm", 1275, "URL", "url");
    OptionNames = {QStringLiteral("-wait"), QStringLiteral("-timeout")};
    UrlEdit = Named(new QLineEdit(this), "UrlEdit");
    UrlEdit->setMinimumWidth(Scaled(300));
    WaitCheck = Named(new QCheckBox(QStringLiteral("Wait until loaded"), this), "WaitCheck");
    SetTag(WaitCheck, 1277);
    TimeoutEdit = MakeNumber(this, "TimeoutEdit", 0, std::numeric_limits<int>::max(), 60000);
    AttachMacroMenu(UrlEdit);
    AddLabeled(Named(MakeLabel(1276, "URL:"), "Label2"), UrlEdit);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(WaitCheck);
    AddTimeoutRow(TimeoutEdit, 6);
    if (FindWaiterBrowser().isEmpty()) {
        // Waiting opens the page in a Chromium that the program starts and watches.
        WaitNoteLbl = Named(new QLabel(QStringLiteral("Waiting until a page has loaded needs the Chromium browser "
                                                      "(Debian package chromium), which is not installed."),
                                       this),
                            "WaitNoteLbl");
        WaitNoteLbl->setWordWrap(true);
        Body()->addSpacing(Scaled(6));
        Body()->addWidget(WaitNoteLbl);
        WaitCheck->setEnabled(false);
        // A command that already waits keeps its choice, and the box stays open to undo it.
        connect(WaitCheck, &QCheckBox::toggled, this, [this](bool On) {
            if (On)
                WaitCheck->setEnabled(true);
        });
    }
}

QString TUrlForm::GetParameters()
{
    QString url = FieldOut(UrlEdit->text().trimmed());
    // Any scheme, in any case, is kept: only an address without one gets "http://".
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!scheme.match(url).hasMatch())
        url.prepend(QLatin1String("http://"));
    if (WaitCheck->isChecked()) {
        url += QStringLiteral(" -wait");
        if (TimeoutEdit->value() > 0)
            url += QStringLiteral(" -timeout ") + QString::number(TimeoutEdit->value());
    }
    return url;
}

void TUrlForm::SetParameters(const QString& Value)
{
    const QString url = ScanDialogOptions(Value, {QStringLiteral("-wait"), QStringLiteral("-timeout")}, {.Guard = true},
                                          [this](int Index, const QString& V) {
                                              if (Index == 0)
                                                  WaitCheck->setChecked(true);
                                              else
                                                  TimeoutEdit->setValue(DialogNumber(V, 0));
                                              return true;
                                          });
    UrlEdit->setText(FieldIn(TrimDialogValue(url)));
}

// ---- environment ----------------------------------------------------------------

TEnvForm::TEnvForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TEnvForm", 1210, "Environment Variable", "env");
    EnvCombo = Named(new QComboBox(this), "EnvCombo");
    EnvCombo->setEditable(true);
    EnvCombo->setInsertPolicy(QComboBox::NoInsert);
    QStringList names = QProcessEnvironment::systemEnvironment().keys();
    names.sort();
    for (const QString& n : std::as_const(names))
        EnvCombo->addItem(u'%' + n + u'%');
    PreviewLbl = Named(new QLabel(this), "PreviewLbl");
    PreviewLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AttachMacroMenu(EnvCombo);
    AddLabeled(Named(MakeLabel(1211, "Variable:"), "TntLabel1"), EnvCombo);
    AddLabeled(Named(MakeLabel(1200, "Preview:"), "Label1"), PreviewLbl);
    connect(EnvCombo, &QComboBox::editTextChanged, this,
            [this] { PreviewLbl->setText(RunCommand(QStringLiteral("env"), GetParameters())); });
    EnvCombo->setCurrentIndex(EnvCombo->count() > 0 ? 0 : -1);
}

QString TEnvForm::GetParameters()
{
    return EnvName(EnvCombo->currentText());
}

void TEnvForm::SetParameters(const QString& Value)
{
    if (!Value.isEmpty())
        EnvCombo->setEditText(Value);
}

// ---- window ---------------------------------------------------------------------

TFocusForm::TFocusForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TFocusForm", 1215, "Focus Window", "focus");
    OptionNames = {QStringLiteral("-windowstate")};
    WndEdit = Named(new QComboBox(this), "WndEdit");
    WndEdit->setEditable(true);
    WndEdit->setInsertPolicy(QComboBox::NoInsert);
    WndEdit->setMinimumWidth(Scaled(300));
    StateCombo = MakeList(this, "StateCombo", 1631,
                          {QStringLiteral("Do nothing"), QStringLiteral("Maximize"), QStringLiteral("Minimize"),
                           QStringLiteral("Restore"), QStringLiteral("Show"), QStringLiteral("Hide")});
    StateCombo->setCurrentIndex(0);
    AttachMacroMenu(WndEdit);
    AddLabeled(Named(MakeLabel(1216, "Window title:"), "Label2"), WndEdit);
    AddLabeled(Named(MakeLabel(1630, "Window state:"), "Label1"), StateCombo);
}

void TFocusForm::OnShowPrepare()
{
    // The titles of the visible top-level windows, each once, as the desktop lists them.
    const QString current = WndEdit->currentText();
    const QSignalBlocker block(WndEdit);
    WndEdit->clear();
    WndEdit->addItems(VisibleWindowTitles());
    WndEdit->setCurrentIndex(-1);
    WndEdit->setEditText(current);
}

QString TFocusForm::GetParameters()
{
    QString t = FieldOut(WndEdit->currentText());
    const int state = StateCombo->currentIndex();
    if (state >= 1 && state <= 5)
        t += QStringLiteral(" -windowstate ") + QLatin1String(kWindowStates[state - 1]);
    return t;
}

void TFocusForm::SetParameters(const QString& Value)
{
    StateCombo->setCurrentIndex(0);
    const QString title = ScanDialogOptions(Value, {QStringLiteral("-windowstate")}, {.Guard = true},
                                            [this](int, const QString& V) {
                                                for (int i = 0; i < 5; ++i)
                                                    if (V.toLower() == QLatin1String(kWindowStates[i]))
                                                        StateCombo->setCurrentIndex(i + 1);
                                                return true;
                                            });
    WndEdit->setEditText(FieldIn(TrimDialogValue(title)));
}

// ---- directory attribute --------------------------------------------------------

TLDAPForm::TLDAPForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TLDAPForm", 1370, "Active Directory Value", "adldap");
    ParamCombo = Named(new QComboBox(this), "ParamCombo");
    ParamCombo->setEditable(true);
    ParamCombo->setInsertPolicy(QComboBox::NoInsert);
    ParamCombo->setMinimumWidth(Scaled(300));
    // The list shows the attributes' captions; choosing one puts its name in the field.
    for (int i = 0; i < LDAPAttributeCount - 1; ++i)
        ParamCombo->addItem(Translated(GetLDAPAttributeTitleID(i), ""), GetLDAPAttributeName(i));
    ParamCombo->setCurrentIndex(-1);
    PreviewLbl = Named(new QLabel(this), "PreviewLbl");
    PreviewLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AttachMacroMenu(ParamCombo);
    AddLabeled(Named(MakeLabel(1371, "Field:"), "TntLabel1"), ParamCombo);
    AddLabeled(Named(MakeLabel(1200, "Preview:"), "Label1"), PreviewLbl);
    connect(ParamCombo, &QComboBox::activated, this, [this](int Index) {
        ParamCombo->setEditText(ParamCombo->itemData(Index).toString());
    });
    connect(ParamCombo, &QComboBox::editTextChanged, this, [this] { UpdatePreview(); });
}

void TLDAPForm::UpdatePreview()
{
    const QString attribute = ParamCombo->currentText().trimmed();
    PreviewLbl->clear();
    if (attribute.isEmpty())
        return;
    const int asked = ++PreviewsAsked;
    const TDirectorySettings settings = DirectorySettings();
    const QPointer<TLDAPForm> self(this);
    QThread* worker = QThread::create([self, settings, attribute, asked] {
        QString value;
        if (!ReadDirectoryAttribute(settings, attribute, QString(), value, nullptr))
            value.clear();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, value, asked] {
                if (!self)
                    return;
                self->PreviewsAnswered = std::max(self->PreviewsAnswered, asked);
                // Only the answer to the latest question is shown.
                if (asked == self->PreviewsAsked)
                    self->PreviewLbl->setText(value);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

QString TLDAPForm::GetParameters()
{
    return FieldOut(ParamCombo->currentText());
}

void TLDAPForm::SetParameters(const QString& Value)
{
    if (!Value.isEmpty())
        ParamCombo->setEditText(FieldIn(Value));
}

// ---- keyboard layout ------------------------------------------------------------

TLayoutForm::TLayoutForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TLayoutForm", 1360, "Set Keyboard Layout", "setlayout");
    LayCombo = Named(new QComboBox(this), "LayCombo");
    LayCombo->setMinimumWidth(Scaled(250));
    if (HasDesktop()) {
        for (std::uint32_t layout : Desktop().Keyboard().InstalledLayouts()) {
            if (LayCombo->count() == 16)
                break;
            LayCombo->addItem(MacroLayoutCaption(layout), KeyboardLayoutToName(layout));
        }
    }
    LayCombo->setCurrentIndex(LayCombo->count() > 0 ? 0 : -1);
    AddLabeled(Named(MakeLabel(1361, "Available layouts:"), "TntLabel1"), LayCombo);
}

QString TLayoutForm::GetParameters()
{
    return LayCombo->currentIndex() < 0 ? QString() : LayCombo->currentData().toString();
}

void TLayoutForm::SetParameters(const QString& Value)
{
    const int i = LayCombo->findData(Value);
    if (i >= 0)
        LayCombo->setCurrentIndex(i);
}
