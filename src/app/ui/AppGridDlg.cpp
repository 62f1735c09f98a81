#include "app/ui/AppGridDlg.h"

#include "app/ui/frames/VekFrame.h"
#include "core/GenFuncU.h"
#include "platform/ProcessList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int RowHeight = 31;

template <typename W>
W* Named(QWidget* Owner, const char* Name)
{
    auto* w = NamedControl<W>(Owner, Name);
    // Hidden controls keep their column, so the rows stay aligned.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
    return w;
}

int CodeOf(const QComboBox* Combo, int Index)
{
    return Index < 0 ? -1 : Combo->itemData(Index).toInt();
}

} // namespace

// ====================================================================== one row

TAppSection::TAppSection(QWidget* Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("AppSection"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    CondCombo = Named<QComboBox>(this, "CondCombo");
    AppCombo = Named<QComboBox>(this, "AppCombo");
    TitleCombo = Named<QComboBox>(this, "TitleCombo");
    TitleEdit = Named<QComboBox>(this, "TitleEdit");
    DelBtn = Named<QPushButton>(this, "DelBtn");
    AddBtn = Named<QPushButton>(this, "AddBtn");
    // The condition combo is as wide as its longest entry in the interface language.
    CondCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    AppCombo->setMinimumWidth(144);
    AppCombo->setMaxVisibleItems(10);
    AppCombo->setInsertPolicy(QComboBox::NoInsert);
    TitleCombo->setMinimumWidth(173);
    TitleEdit->setMinimumWidth(169);
    TitleEdit->setEditable(true);
    TitleEdit->setInsertPolicy(QComboBox::NoInsert);
    TitleEdit->setMaxVisibleItems(10);
    DelBtn->setText(QStringLiteral("-"));
    AddBtn->setText(QStringLiteral("+"));
    for (QPushButton* b : {DelBtn, AddBtn}) {
        b->setFixedSize(26, 24);
        b->setAutoDefault(false);
    }
    row->addWidget(CondCombo);
    row->addWidget(AppCombo);
    row->addWidget(TitleCombo);
    row->addWidget(TitleEdit, 1);
    row->addWidget(DelBtn);
    row->addWidget(AddBtn);

    CondCombo->addItem(FrameCaption(2880, "allowed in"));
    CondCombo->addItem(FrameCaption(2881, "declined in"));
    static const char* const titleConditions[] = {"no title condition", "exact window title",
                                                  "window title contains", "window title begins with",
                                                  "window title ends with"};
    for (int i = 0; i <= 4; ++i)
        TitleCombo->addItem(FrameCaption(2885 + i, titleConditions[i]));
    // Opening the program list shows the programs running now.
    AppCombo->installEventFilter(this);

    connect(CondCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (SkipIndexChange)
            return;
        SkipIndexChange = true;
        // Only a declined row takes a typed name.
        if (CondCombo->currentIndex() == 0 && AppCombo->isEditable())
            AppCombo->setEditable(false);
        FillApps();
        SkipIndexChange = false;
        ProgramChanged();
    });
    connect(AppCombo, &QComboBox::activated, this, [this] {
        if (!SkipIndexChange)
            ProgramChosen();
    });
    connect(TitleCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!SkipIndexChange)
            TitleConditionChanged();
    });
    connect(TitleEdit, &QComboBox::editTextChanged, this, [this] {
        if (!SkipIndexChange)
            Validate();
    });
    connect(AddBtn, &QPushButton::clicked, this, &TAppSection::AddClicked);
    connect(DelBtn, &QPushButton::clicked, this, &TAppSection::DelClicked);
    Clear();
}

bool TAppSection::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == AppCombo && Event->type() == QEvent::MouseButtonPress && !AppCombo->isEditable())
        FillApps();
    return QWidget::eventFilter(Watched, Event);
}

QString TAppSection::Placeholder() const
{
    return FrameCaption(2890, "<window title>");
}

void TAppSection::FillApps()
{
    // The program chosen now stays listed when it no longer runs.
    QString chosen;
    const int code = CodeOf(AppCombo, AppCombo->currentIndex());
    if (code >= AppCodes::FirstProgram && code - AppCodes::FirstProgram < Apps.size())
        chosen = Apps[code - AppCodes::FirstProgram];
    const QString typed = AppCombo->isEditable() ? AppCombo->currentText() : QString();
    QList<TWindowApp> running;
    EnumVisibleWindowApps(running);
    QStringList apps;
    for (const TWindowApp& a : running)
        apps.append(a.ExePath + u'=' + a.Title);
    if (!chosen.isEmpty() && FindAppLine(apps, AppLineProgram(chosen)) < 0)
        apps.append(chosen);
    Apps = apps;

    const bool skip = SkipIndexChange;
    SkipIndexChange = true;
    AppCombo->clear();
    AppCombo->addItem(FrameCaption(2884, "choose a program..."), AppCodes::Prompt);
    AppCombo->addItem(FrameCaption(2882, "any program (window title only)"), AppCodes::AnyProgram);
    AppCombo->insertSeparator(AppCombo->count());
    for (int i = 0; i < Apps.size(); ++i)
        AppCombo->addItem(GetProgramDisplayName(AppLineProgram(Apps[i])), AppCodes::FirstProgram + i);
    if (CondCombo->currentIndex() == 1) {
        AppCombo->insertSeparator(AppCombo->count());
        AppCombo->addItem(FrameCaption(2883, "type a program name..."), AppCodes::TypeName);
    }
    int index = 0;
    if (!chosen.isEmpty())
        index = AppCombo->findData(AppCodes::FirstProgram + FindAppLine(Apps, AppLineProgram(chosen)));
    else if (code == AppCodes::AnyProgram || (code == AppCodes::TypeName && CondCombo->currentIndex() == 1))
        index = AppCombo->findData(code);
    AppCombo->setCurrentIndex(std::max(0, index));
    if (!typed.isEmpty() && CondCombo->currentIndex() == 1)
        AppCombo->setEditText(typed);
    SkipIndexChange = skip;
}

TAppRowState TAppSection::State() const
{
    TAppRowState s;
    s.Condition = CondCombo->currentIndex();
    const int code = CodeOf(AppCombo, AppCombo->currentIndex());
    if (AppCombo->isEditable()) {
        s.AppCode = -1;
        s.TypedName = AppCombo->currentText();
    } else {
        s.AppCode = std::max(0, code);
        if (code >= AppCodes::FirstProgram && code - AppCodes::FirstProgram < Apps.size())
            s.Program = AppLineProgram(Apps[code - AppCodes::FirstProgram]);
    }
    s.TitleCondition = TitleCombo->isHidden() ? int(tcNone) : std::max(0, TitleCombo->currentIndex());
    s.Title = TitleEdit->currentText();
    return s;
}

void TAppSection::ProgramChosen()
{
    // "Type a program name" makes the combo an edit; any other entry a list again.
    const int code = CodeOf(AppCombo, AppCombo->currentIndex());
    if (code == AppCodes::TypeName && !AppCombo->isEditable()) {
        SkipIndexChange = true;
        AppCombo->setEditable(true);
        AppCombo->setEditText(QString());
        AppCombo->lineEdit()->setPlaceholderText(FrameCaption(2883, "type a program name..."));
        connect(AppCombo->lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (!SkipIndexChange)
                ProgramChanged();
        });
        SkipIndexChange = false;
    } else if (code != AppCodes::TypeName && AppCombo->isEditable()) {
        SkipIndexChange = true;
        const int index = AppCombo->currentIndex();
        AppCombo->setEditable(false);
        AppCombo->setCurrentIndex(index);
        SkipIndexChange = false;
    }
    ProgramChanged();
}

void TAppSection::ProgramChanged()
{
    const bool skip = SkipIndexChange;
    SkipIndexChange = true;
    if (!AppCombo->isEditable() && AppCombo->currentIndex() < 0)
        AppCombo->setCurrentIndex(0);
    const TAppRowState s = State();
    const bool listed = s.AppCode >= AppCodes::FirstProgram || s.AppCode == AppCodes::AnyProgram;
    const bool typed = s.AppCode == -1 && !CleanProgramName(s.TypedName).isEmpty();
    TitleCombo->setVisible(listed || typed);
    if (s.AppCode == AppCodes::AnyProgram && TitleCombo->currentIndex() == tcNone)
        TitleCombo->setCurrentIndex(tcContains);
    // The titles of the chosen program's windows are offered.
    const QString title = TitleEdit->currentText();
    TitleEdit->clear();
    QStringList titles;
    if (listed || typed)
        EnumWindowsMatching(titles, s.AppCode == -1 ? CleanProgramName(s.TypedName) : s.Program);
    if (titles.size() >= 2)
        titles.prepend(Placeholder());
    TitleEdit->addItems(titles);
    TitleEdit->setEditText(titles.isEmpty() ? title : titles.first());
    TitleEdit->setVisible(!TitleCombo->isHidden() && TitleCombo->currentIndex() != tcNone);
    SkipIndexChange = skip;
    Validate();
}

void TAppSection::TitleConditionChanged()
{
    TitleEdit->setVisible(!TitleCombo->isHidden() && TitleCombo->currentIndex() != tcNone);
    Validate();
}

void TAppSection::Validate()
{
    fHasValidRestriction = AppRowValid(State(), Placeholder());
    AddBtn->setVisible(fHasValidRestriction && fIsLast);
    DelBtn->setVisible(!fOneAndOnly);
    emit Changed();
}

void TAppSection::Clear()
{
    SkipIndexChange = true;
    CondCombo->setCurrentIndex(0);
    AppCombo->setEditable(false);
    FillApps();
    AppCombo->setCurrentIndex(0);
    TitleCombo->setCurrentIndex(tcNone);
    TitleEdit->clear();
    TitleEdit->setEditText(QString());
    SkipIndexChange = false;
    ProgramChanged();
}

void TAppSection::SetStoredApp(int Condition, const QString& AppExe, const QString& AppTitle)
{
    SkipIndexChange = true;
    CondCombo->setCurrentIndex(Condition);
    AppCombo->setEditable(false);
    FillApps();
    const QString name = AppExe.trimmed().toLower();
    int code = AppCodes::Prompt;
    if (!name.isEmpty()) {
        int line = FindAppLine(Apps, name);
        if (line < 0) {
            Apps.append(name);
            line = int(Apps.size()) - 1;
            // Listed before the declined rows' own entries.
            const int at = AppCombo->findData(AppCodes::TypeName) >= 0 ? AppCombo->count() - 2 : AppCombo->count();
            AppCombo->insertItem(at, GetProgramDisplayName(name), AppCodes::FirstProgram + line);
        }
        code = AppCodes::FirstProgram + line;
    } else if (!AppTitle.trimmed().isEmpty()) {
        code = AppCodes::AnyProgram;
    }
    AppCombo->setCurrentIndex(std::max(0, AppCombo->findData(code)));
    int condition = tcNone;
    QString text;
    TitlePatternToCondition(AppTitle, condition, text);
    TitleCombo->setCurrentIndex(condition);
    SkipIndexChange = false;
    ProgramChanged();
    SkipIndexChange = true;
    TitleCombo->setCurrentIndex(condition);
    if (condition != tcNone)
        TitleEdit->setEditText(text);
    TitleEdit->setVisible(!TitleCombo->isHidden() && condition != tcNone);
    SkipIndexChange = false;
    Validate();
}

void TAppSection::SetAllowedApp(const QString& AppExe, const QString& AppTitle)
{
    SetStoredApp(0, AppExe, AppTitle);
}

void TAppSection::SetDeclinedApp(const QString& AppExe, const QString& AppTitle)
{
    SetStoredApp(1, AppExe, AppTitle);
}

QString TAppSection::AllowedApp() const
{
    return CondCombo->currentIndex() == 0 && fHasValidRestriction ? AppRowEntry(State(), Placeholder()) : QString();
}

QString TAppSection::DeclinedApp() const
{
    return CondCombo->currentIndex() == 1 && fHasValidRestriction ? AppRowEntry(State(), Placeholder()) : QString();
}

void TAppSection::SetIsLast(bool Value)
{
    fIsLast = Value;
    AddBtn->setVisible(fHasValidRestriction && fIsLast);
}

void TAppSection::SetOneAndOnly(bool Value)
{
    fOneAndOnly = Value;
    DelBtn->setVisible(!fOneAndOnly);
}

// ====================================================================== the dialog

TAppGridDlg::TAppGridDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AppGridDlg"));
    auto* layout = new QVBoxLayout(this);
    fTip = new QLabel(this);
    fTip->setObjectName(QStringLiteral("TipLbl"));
    fTip->setWordWrap(true);
    layout->addWidget(fTip);
    fScroll = new QScrollArea(this);
    fScroll->setObjectName(QStringLiteral("ScrollBox"));
    fScroll->setWidgetResizable(true);
    fScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    fRowPanel = new QWidget(fScroll);
    fRowPanel->setObjectName(QStringLiteral("RowPanel"));
    fRowLayout = new QVBoxLayout(fRowPanel);
    fRowLayout->setContentsMargins(8, 4, 8, 4);
    fRowLayout->setSpacing(0);
    fRowLayout->addStretch(1);
    fScroll->setWidget(fRowPanel);
    layout->addWidget(fScroll, 1);
    auto* buttons = new QDialogButtonBox(this);
    fOk = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    fOk->setObjectName(QStringLiteral("OkBtn"));
    fCancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    fCancel->setObjectName(QStringLiteral("CancelBtn"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(720, 300);
    Translate();
}

void TAppGridDlg::Translate()
{
    setWindowTitle(FrameCaption(120, "Applications"));
    fTip->setText(FrameCaption(
        747, "Choose the applications and window titles in which this item is allowed or declined."));
    fOk->setText(FrameCaption(813, "&OK"));
    fCancel->setText(FrameCaption(814, "&Cancel"));
}

void TAppGridDlg::Empty()
{
    while (!fRows.isEmpty()) {
        TAppSection* row = fRows.takeLast();
        fRowLayout->removeWidget(row);
        delete row;
    }
}

TAppSection* TAppGridDlg::AddRow(TAppSection*)
{
    auto* row = new TAppSection(fRowPanel);
    row->setFixedHeight(std::max(RowHeight, row->sizeHint().height()));
    fRowLayout->insertWidget(int(fRows.size()), row);
    if (!fRows.isEmpty()) {
        fRows.last()->SetIsLast(false);
        fRows.last()->SetOneAndOnly(false);
    }
    fRows.append(row);
    row->SetIsLast(true);
    row->SetOneAndOnly(fRows.size() == 1);
    connect(row, &TAppSection::AddClicked, this, [this] { AddRow(); });
    connect(row, &TAppSection::DelClicked, this, [this, row] { DeleteRequest(row); });
    connect(row, &TAppSection::Changed, this, [this] { SingleRowRule(); });
    SingleRowRule();
    return row;
}

void TAppGridDlg::DeleteRequest(TAppSection* Row)
{
    if (fRows.size() == 1 && fRows.first() == Row) {
        Row->Clear();
        SingleRowRule();
        return;
    }
    // The row goes once its button's click is over.
    QPointer<TAppSection> row(Row);
    QTimer::singleShot(0, this, [this, row] {
        if (row)
            DeleteRow(row);
    });
}

void TAppGridDlg::DeleteRow(TAppSection* Row)
{
    const qsizetype i = fRows.indexOf(Row);
    if (i < 0)
        return;
    fRows.removeAt(i);
    fRowLayout->removeWidget(Row);
    Row->deleteLater();
    if (!fRows.isEmpty())
        fRows.last()->SetIsLast(true);
    SingleRowRule();
}

void TAppGridDlg::SingleRowRule()
{
    if (fRows.size() == 1)
        fRows.first()->SetOneAndOnly(!fRows.first()->HasValidRestriction());
}

void TAppGridDlg::LoadAllowed(const QString& List)
{
    for (const TStoredAppRow& r : StoredAppRows(List))
        AddRow()->SetAllowedApp(r.Program, r.Title);
}

void TAppGridDlg::LoadDeclined(const QString& List)
{
    for (const TStoredAppRow& r : StoredAppRows(List))
        AddRow()->SetDeclinedApp(r.Program, r.Title);
}

QString TAppGridDlg::AllowedList() const
{
    QStringList entries;
    for (const TAppSection* row : fRows)
        entries.append(row->AllowedApp());
    return JoinAppEntries(entries);
}

QString TAppGridDlg::DeclinedList() const
{
    QStringList entries;
    for (const TAppSection* row : fRows)
        entries.append(row->DeclinedApp());
    return JoinAppEntries(entries);
}

bool TAppGridDlg::Execute()
{
    if (fRows.isEmpty())
        AddRow();
    return exec() == QDialog::Accepted;
}
