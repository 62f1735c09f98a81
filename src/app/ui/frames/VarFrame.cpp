#include "app/ui/frames/VarFrame.h"

#include "app/FrameRules.h"
#include "app/ui/AppGridDlg.h"
#include "app/ui/StdSpinEdit.h"
#include "app/ui/VisualHotkeyEdit.h"
#include "core/StrParseU.h"
#include "core/SysInfo.h"
#include "core/VekDialogs.h"
#include "input/MainSettings.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolTip>
#include <limits>


TVarFrame::TVarFrame(QWidget* Parent) : TVekFrame(Parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    grid->setVerticalSpacing(6);
    DescLbl = NamedControl<QLabel>(this, "DescLbl");
    auto* desc = new QLineEdit(this);
    SetDescEdit(desc);
    Label32 = NamedControl<QLabel>(this, "Label32");
    ValueEdit = NamedControl<TStdSpinEdit>(this, "ValueEdit");
    Label33 = NamedControl<QLabel>(this, "Label33");
    IncEdit = NamedControl<TStdSpinEdit>(this, "IncEdit");
    for (TStdSpinEdit* s : {ValueEdit, IncEdit}) {
        s->SetMin(std::numeric_limits<int>::min());
        s->SetMax(std::numeric_limits<int>::max());
        WatchFocus(s->Edit);
    }
    ShortLbl = NamedControl<QLabel>(this, "ShortLbl");
    ShortEdit = NamedControl<TVisualHotkeyEdit>(this, "ShortEdit");
    WatchFocus(ShortEdit->KeyCombo);
    AbbrevLabel = NamedControl<QLabel>(this, "AbbrevLabel");
    AbbrevEdit = NamedControl<QLineEdit>(this, "AbbrevEdit");
    WatchFocus(AbbrevEdit);
    RegExLbl = NamedControl<QLabel>(this, "RegExLbl");
    RegExMemo = NamedControl<QPlainTextEdit>(this, "RegExMemo");
    RegExMemo->setMaximumHeight(60);
    WatchFocus(RegExMemo);
    LeadLbl = NamedControl<QLabel>(this, "LeadLbl");
    LeftEdit = NamedControl<QComboBox>(this, "LeftEdit");
    TrailLbl = NamedControl<QLabel>(this, "TrailLbl");
    RightEdit = NamedControl<QComboBox>(this, "RightEdit");
    SimpleCombo = NamedControl<QComboBox>(this, "SimpleCombo");
    CaseCheck = NamedControl<QCheckBox>(this, "CaseCheck");
    RemCharCheck = NamedControl<QCheckBox>(this, "RemCharCheck");
    AutoPasteCheck = NamedControl<QCheckBox>(this, "AutoPasteCheck");
    TimingCheck = NamedControl<QCheckBox>(this, "TimingCheck");
    TimingLbl1 = NamedControl<QLabel>(this, "TimingLbl1");
    TimingCombo = NamedControl<QComboBox>(this, "TimingCombo");
    TimingLbl2 = NamedControl<QLabel>(this, "TimingLbl2");
    AllowAppsCheck = NamedControl<QCheckBox>(this, "AllowAppsCheck");
    AllowAppsLbl = NamedControl<QLabel>(this, "AllowAppsLbl");

    for (auto [label, buddy] : {std::pair<QLabel*, QWidget*>{DescLbl, desc}, {Label32, ValueEdit->Edit},
                                {Label33, IncEdit->Edit}, {ShortLbl, ShortEdit->KeyCombo},
                                {AbbrevLabel, AbbrevEdit}, {RegExLbl, RegExMemo}, {LeadLbl, LeftEdit},
                                {TrailLbl, RightEdit}})
        label->setBuddy(buddy);
    int row = 0;
    grid->addWidget(DescLbl, row, 0);
    grid->addWidget(desc, row++, 1, 1, 3);
    grid->addWidget(Label32, row, 0);
    grid->addWidget(ValueEdit, row++, 1);
    grid->addWidget(Label33, row, 0);
    grid->addWidget(IncEdit, row++, 1);
    grid->addWidget(ShortLbl, row, 0);
    grid->addWidget(ShortEdit, row++, 1, 1, 3);
    grid->addWidget(AbbrevLabel, row, 0);
    grid->addWidget(AbbrevEdit, row, 1, 1, 2);
    grid->addWidget(SimpleCombo, row++, 3);
    grid->addWidget(LeadLbl, row, 0);
    grid->addWidget(LeftEdit, row, 1);
    grid->addWidget(TrailLbl, row, 2, Qt::AlignRight);
    grid->addWidget(RightEdit, row++, 3);
    grid->addWidget(RegExLbl, row, 0);
    grid->addWidget(RegExMemo, row++, 1, 1, 3);
    grid->addWidget(CaseCheck, row++, 1, 1, 3);
    grid->addWidget(RemCharCheck, row++, 1, 1, 3);
    grid->addWidget(AutoPasteCheck, row++, 1, 1, 3);
    grid->addWidget(TimingCheck, row, 0);
    grid->addWidget(TimingLbl1, row, 1);
    grid->addWidget(TimingCombo, row, 2);
    grid->addWidget(TimingLbl2, row++, 3);
    grid->addWidget(AllowAppsCheck, row, 0, Qt::AlignRight);
    grid->addWidget(AllowAppsLbl, row++, 1, 1, 3);
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(2, 1);

    ATextPopup = new QMenu(this);
    ATextPopup->setObjectName(QStringLiteral("ATextPopup"));
    AddAutotextItem = ATextPopup->addAction(QString());
    AddAutotextItem->setObjectName(QStringLiteral("AddAutotextItem"));
    RevertItem = ATextPopup->addAction(QString());
    RevertItem->setObjectName(QStringLiteral("RevertItem"));
    ATextPopup->addSeparator();
    RegExItem = ATextPopup->addAction(QString());
    RegExItem->setObjectName(QStringLiteral("RegExItem"));
    AbbrevEdit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AbbrevEdit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ATextPopup->popup(AbbrevEdit->mapToGlobal(Pos)); });
    connect(ATextPopup, &QMenu::aboutToShow, this, [this] {
        // The menu works on the stored item: what was typed is saved first.
        SaveData();
        AddAutotextItem->setVisible(DoEnabled && !AbbrevEdit->text().isEmpty());
        RevertItem->setVisible(fDetailsVisible);
        RegExItem->setVisible(false);
    });
    DelimPopup = new QMenu(this);
    DelimPopup->setObjectName(QStringLiteral("DelimPopup"));
    DelimEditItem = DelimPopup->addAction(QString());
    DelimEditItem->setObjectName(QStringLiteral("DelimEditItem"));
    DelimConfigItem = DelimPopup->addAction(QString());
    DelimConfigItem->setObjectName(QStringLiteral("DelimConfigItem"));
    for (QComboBox* c : {LeftEdit, RightEdit}) {
        connect(c, &QComboBox::activated, this, [this, c] { LeftEditChange(c); });
        c->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(c, &QWidget::customContextMenuRequested, this, [this, c](const QPoint& Pos) {
            if (PrepareDelimPopup(c))
                DelimPopup->popup(c->mapToGlobal(Pos));
        });
    }
    connect(DelimEditItem, &QAction::triggered, this, [this] {
        if (ContextDelim)
            LeftEditChange(ContextDelim);
    });
    connect(AddAutotextItem, &QAction::triggered, this, [this] { AddAutotext(); });
    connect(AllowAppsCheck, &QCheckBox::clicked, this, [this] { AppsCheckClicked(); });
    AllowAppsLbl->installEventFilter(this);

    connect(SimpleCombo, &QComboBox::activated, this, [this] { SimpleComboChange(); });
    for (QCheckBox* c : {CaseCheck, RemCharCheck, AutoPasteCheck})
        connect(c, &QCheckBox::clicked, this, [this, c] {
            if (SkipCheck)
                return;
            SkipCheck = true;
            Fire(Events.OnCheckBoxChange, static_cast<QObject*>(c));
            SkipCheck = false;
        });
    Translate();
}

bool TVarFrame::Accepts(const TCustomVekData* Data) const
{
    return Data && Data->DataType() == VekDataTypes::Variable;
}

TVekVariable* TVarFrame::Variable() const
{
    return curData && curData->DataType() == VekDataTypes::Variable ? static_cast<TVekVariable*>(curData) : nullptr;
}

TVekData* TVarFrame::Item() const
{
    return Accepts(curData) ? dynamic_cast<TVekData*>(curData) : nullptr;
}

const TCustomVekFolder* TVarFrame::ActiveFolder() const
{
    return curData ? curData->ParentData() : nullptr;
}

void TVarFrame::Translate()
{
    DescLbl->setText(FrameCaption(40, "&Description"));
    Label32->setText(FrameCaption(200, "&Value"));
    Label33->setText(FrameCaption(201, "&Increment"));
    ShortLbl->setText(FrameCaption(41, "&Shortcut"));
    UpdateAutotextMarker();
    RegExLbl->setText(QStringLiteral("RegEx"));
    LeadLbl->setText(FrameCaption(168, "Prefix"));
    TrailLbl->setText(FrameCaption(169, "Postfix"));
    CaseCheck->setText(FrameCaption(156, "&Case sensitive"));
    RemCharCheck->setText(FrameCaption(96, "&Remove the ending character"));
    AutoPasteCheck->setText(FrameCaption(86, "Expand &automatically"));
    TimingLbl1->setText(FrameCaption(2510, "Delay expansion"));
    TimingLbl2->setText(FrameCaption(2511, "and then"));
    AddAutotextItem->setText(FrameCaption(130, "Add Autotext"));
    RevertItem->setText(FrameCaption(132, "Revert to defaults"));
    RegExItem->setText(FrameCaption(133, "RegEx"));
    DelimEditItem->setText(FrameCaption(2637, "Edit"));
    DelimConfigItem->setText(FrameCaption(2636, "Configure"));
    LeftEdit->setToolTip(FrameCaption(148, "Characters allowed in front of the autotext"));
    RightEdit->setToolTip(FrameCaption(149, "Characters that must follow the autotext"));
    static const char* const modes[] = {"None",   "All",   "Standard", "Letters", "Numbers", "Enter",
                                        "Tab",    "Space", "Point",    "Comma",   "Custom",  "Refine"};
    const bool skip = SkipCheck;
    SkipCheck = true;
    const int left = LeftEdit->currentIndex(), right = RightEdit->currentIndex(), simple = SimpleCombo->currentIndex(),
              timing = TimingCombo->currentIndex();
    LeftEdit->clear();
    RightEdit->clear();
    for (int m = 0; m <= 11; ++m) {
        const QString text = FrameCaption(135 + m, modes[m]);
        if (m >= 1 && m <= 10)
            LeftEdit->addItem(text);
        RightEdit->addItem(text);
    }
    SimpleCombo->clear();
    SimpleCombo->addItems({FrameCaption(2675, "No confirmation"), FrameCaption(2676, "After word-ending character"),
                           FrameCaption(2677, "After confirmation"), FrameCaption(2678, "Custom")});
    TimingCombo->clear();
    TimingCombo->addItems({FrameCaption(2512, "expand"), FrameCaption(2513, "skip")});
    LeftEdit->setCurrentIndex(left);
    RightEdit->setCurrentIndex(right);
    SimpleCombo->setCurrentIndex(simple);
    TimingCombo->setCurrentIndex(timing);
    SkipCheck = skip;
    if (curData) {
        UpdateDelimHint(LeftEdit);
        UpdateDelimHint(RightEdit);
        UpdateControls();
    }
}

void TVarFrame::LoadFields()
{
    TVekData* v = Item();
    if (TVekVariable* var = Variable()) {
        ValueEdit->SetPosition(var->Value());
        IncEdit->SetPosition(var->Increment());
    }
    ShortEdit->SetHotkey(v->Hotkey());
    AbbrevEdit->setText(v->Autotext());
    RegExMemo->setPlainText(v->RegEx());
    TimingCombo->setCurrentIndex(v->TimingType());
    TimingCheck->setChecked(v->TimingEnabledField());
    RegExMode = v->LeftAutoCharsMode() == AutotextCharsModes::RegEx;
    LeftEdit->setCurrentIndex(RegExMode ? 1 : v->LeftAutoCharsMode() - 1);
    RightEdit->setCurrentIndex(v->RightAutoCharsMode());
    LChars = v->LeftChars();
    RChars = v->RightChars();
    UpdateDelimHint(LeftEdit);
    UpdateDelimHint(RightEdit);
    CaseCheck->setChecked(v->CaseSensitive());
    AutoPasteCheck->setChecked(!v->AutoPaste());
    RemCharCheck->setChecked(v->RemoveExecChar());
    SetSimpleFromItem();
}

void TVarFrame::SetSimpleFromItem()
{
    if (TVekData* v = Item())
        SimpleCombo->setCurrentIndex(SimpleEntryOf(*v));
}

bool TVarFrame::RemCharAllowed() const
{
    const TCustomVekFolder* p = curData ? ActiveFolder() : nullptr;
    const int right = RightEdit->currentIndex();
    return DoEnabled && p && p->AutotextActive() && right != AutotextCharsModes::None
           && right != AutotextCharsModes::Refine;
}

void TVarFrame::UpdateControls()
{
    TVekData* v = Item();
    const TCustomVekFolder* p = v ? ActiveFolder() : nullptr;
    if (!p)
        return;
    const bool skip = SkipCheck;
    SkipCheck = true;
    DoEnabled = v->CheckCanChange(false, false);
    const bool autotext = p->AutotextActive(), hotkeys = p->HotkeysActive();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        w->setEnabled(DoEnabled);
    AllowAppsLbl->setEnabled(DoEnabled && (autotext || hotkeys));
    AllowAppsCheck->setEnabled(DoEnabled && (autotext || hotkeys));

    const bool hotkeyRow = !RegExMode && (hotkeys || fDetailsVisible);
    ShortLbl->setVisible(hotkeyRow);
    ShortEdit->setVisible(hotkeyRow);
    ShortEdit->setEnabled(DoEnabled && hotkeys);
    const bool autotextRow = !RegExMode && (autotext || fDetailsVisible);
    AbbrevLabel->setVisible(autotextRow);
    AbbrevEdit->setVisible(autotextRow);
    AbbrevEdit->setEnabled(DoEnabled && autotext);
    // Regular expressions are edited only in the hidden options view.
    RegExLbl->setVisible(false);
    RegExMemo->setVisible(false);
    const bool details = autotextRow && fDetailsVisible;
    for (QWidget* w : {static_cast<QWidget*>(LeftEdit), static_cast<QWidget*>(RightEdit),
                       static_cast<QWidget*>(LeadLbl), static_cast<QWidget*>(TrailLbl)}) {
        w->setVisible(details && !RegExMode);
        w->setEnabled(DoEnabled && autotext);
    }
    const bool simple = !fDetailsVisible && autotextRow && !RegExMode && autotext;
    SimpleCombo->setVisible(simple);
    SimpleCombo->setEnabled(DoEnabled && autotext);
    CaseCheck->setVisible(details && !RegExMode);
    RemCharCheck->setVisible(details && !RegExMode);
    RemCharCheck->setEnabled(RemCharAllowed());
    AutoPasteCheck->setVisible(details);
    for (QWidget* w : {static_cast<QWidget*>(TimingCheck), static_cast<QWidget*>(TimingLbl1),
                       static_cast<QWidget*>(TimingCombo), static_cast<QWidget*>(TimingLbl2)})
        w->setVisible(false);
    UpdateAppsLabel();
    SkipCheck = skip;
}

void TVarFrame::UpdateAppsLabel()
{
    TVekData* v = Item();
    if (!v)
        return;
    const bool skip = SkipCheck;
    SkipCheck = true;
    AllowAppsCheck->setChecked(v->AppsEnabledField() && (!v->AllowedApps().isEmpty() || !v->DeclinedApps().isEmpty()));
    SkipCheck = skip;
    AllowAppsLbl->setText(AppsLabelText(*v));
}

QString TVarFrame::AppsLabelText(const TVekData& Item) const
{
    const QString allowed = Item.AllowedApps(), declined = Item.DeclinedApps();
    if (!Item.AppsEnabledField() || (allowed.isEmpty() && declined.isEmpty()))
        return FrameCaption(719, "Available in all applications");
    if (Item.HasOnlyTitleAppRestrictions())
        return FrameCaption(740, "Restricted to some windows");
    if (!allowed.isEmpty() && !declined.isEmpty())
        return FrameCaption(723, "Restricted to some applications");
    TAppList apps;
    ParseAppList(allowed.isEmpty() ? declined : allowed, apps);
    QStringList names;
    for (const TAppEntry& a : apps)
        if (!a.Name.trimmed().isEmpty())
            names.append(a.Name.trimmed());
    const QString text = allowed.isEmpty() ? SafeFormat(FrameCaption(721, "Not available in %s"), {JoinWithAnd(names)})
                                           : SafeFormat(FrameCaption(720, "Only available in %s"), {JoinWithAnd(names)});
    // A list too long for the frame is named, not spelled out.
    const QFontMetrics metrics(AllowAppsLbl->font());
    const int more = metrics.horizontalAdvance(QStringLiteral("(") + FrameCaption(80, "more") + QStringLiteral(")")) + 2;
    const int room = width() - AllowAppsLbl->x() - more - 6;
    if (width() > 0 && AllowAppsLbl->x() > 0 && metrics.horizontalAdvance(text) > room)
        return allowed.isEmpty() ? FrameCaption(722, "Not available in some applications")
                                 : FrameCaption(723, "Restricted to some applications");
    return text;
}

void TVarFrame::AppsCheckClicked()
{
    TVekData* v = Item();
    if (SkipCheck || !v)
        return;
    if (AllowAppsCheck->isChecked()) {
        EditApps();
        return;
    }
    SkipCheck = true;
    if (Fire(Events.OnAppsChange, static_cast<QObject*>(AllowAppsCheck), v->AllowedApps(), v->DeclinedApps()))
        v->SetAppsEnabled(false);
    SkipCheck = false;
    UpdateAppsLabel();
}

void TVarFrame::EditApps()
{
    TVekData* v = Item();
    if (!v)
        return;
    QString allowed = v->AllowedApps(), declined = v->DeclinedApps();
    bool ok = false;
    if (AskApps) {
        ok = AskApps(allowed, declined);
    } else {
        if (!fAppDialog)
            fAppDialog = new TAppGridDlg(this);
        fAppDialog->Empty();
        fAppDialog->LoadAllowed(allowed);
        fAppDialog->LoadDeclined(declined);
        ok = fAppDialog->Execute();
        allowed = fAppDialog->AllowedList();
        declined = fAppDialog->DeclinedList();
    }
    // The item may have gone while the dialog was open.
    if (Item() != v)
        return;
    SkipCheck = true;
    if (ok && Fire(Events.OnAppsChange, static_cast<QObject*>(nullptr), allowed, declined)) {
        v->SetAllowedApps(allowed);
        v->SetDeclinedApps(declined);
        v->SetAppsEnabled(true);
    }
    SkipCheck = false;
    // Cancelled or refused: the check box shows the item again.
    UpdateAppsLabel();
}

bool TVarFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == AllowAppsLbl && Event->type() == QEvent::MouseButtonRelease && AllowAppsLbl->isEnabled() &&
        AllowAppsCheck->isEnabled()) {
        AllowAppsCheck->click();
        return true;
    }
    return TVekFrame::eventFilter(Watched, Event);
}

void TVarFrame::SaveFields()
{
    TVekData* v = Item();
    v->SetHotkey(ShortEdit->Hotkey());
    if (RegExMode)
        v->SetRegEx(RegExMemo->toPlainText());
    else
        v->SetAutotext(AbbrevEdit->text());
    if (TVekVariable* var = Variable()) {
        var->SetValue(ValueEdit->Position());
        var->SetIncrement(IncEdit->Position());
    }
    if (TimingCheck->checkState() != Qt::PartiallyChecked) {
        v->SetTimingEnabled(TimingCheck->isChecked());
        v->SetTimingType(std::max(0, TimingCombo->currentIndex()));
    }
    if (CaseCheck->checkState() != Qt::PartiallyChecked)
        v->SetCaseSensitive(CaseCheck->isChecked());
    if (RemCharCheck->checkState() != Qt::PartiallyChecked)
        v->SetRemoveExecChar(RemCharCheck->isChecked());
    if (AutoPasteCheck->checkState() != Qt::PartiallyChecked)
        v->SetAutoPaste(!AutoPasteCheck->isChecked());
    if (RegExMode)
        v->SetLeftAutoCharsMode(AutotextCharsModes::RegEx);
    else if (LeftEdit->currentIndex() >= 0)
        v->SetLeftAutoCharsMode(LeftEdit->currentIndex() + 1);
    if (RightEdit->currentIndex() >= 0)
        v->SetRightAutoCharsMode(RightEdit->currentIndex());
    v->SetLeftChars(LChars);
    v->SetRightChars(RChars);
}

void TVarFrame::SetSameSimpleOptions(bool Value)
{
    fSameSimpleOptions = Value;
    UpdateAutotextMarker();
}

void TVarFrame::UpdateAutotextMarker()
{
    const bool marked = !fDetailsVisible && !fSameSimpleOptions;
    AbbrevLabel->setText(FrameCaption(42, "&Autotext") + (marked ? QStringLiteral(" *") : QString()));
    QPalette p = palette();
    if (marked)
        p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    AbbrevLabel->setPalette(p);
}

QString TVarFrame::DisabledHintAt(const QPoint& Pos) const
{
    TVekData* v = Item();
    const TCustomVekFolder* p = v ? ActiveFolder() : nullptr;
    if (!p)
        return QString();
    const bool autotext = p->AutotextActive(), hotkeys = p->HotkeysActive();
    for (QWidget* w = childAt(Pos); w && w != this; w = w->parentWidget()) {
        const bool off = !w->isEnabled();
        if (!hotkeys && (w == ShortLbl || (w == ShortEdit && off)))
            return FrameCaption(964, "");
        if (!autotext && (w == AbbrevLabel || w == AbbrevEdit || w == LeadLbl || w == TrailLbl ||
                          (off && (w == LeftEdit || w == RightEdit || w == RemCharCheck || w == AutoPasteCheck))))
            return FrameCaption(963, "");
        if (!autotext && !hotkeys && off && (w == AllowAppsCheck || w == AllowAppsLbl))
            return FrameCaption(966, "");
    }
    return QString();
}

bool TVarFrame::event(QEvent* Event)
{
    // Disabled controls show no hints of their own: the frame says why they are off.
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const QString hint = DisabledHintAt(help->pos());
        if (!hint.isEmpty()) {
            QToolTip::showText(help->globalPos(), hint, this);
            return true;
        }
    }
    return TVekFrame::event(Event);
}

void TVarFrame::SimpleComboChange()
{
    if (!SimpleCombo->isEnabled())
        return;
    const bool wasSkipping = SkipCheck;
    SkipCheck = true;
    const int entry = SimpleCombo->currentIndex();
    // What the detail controls showed, for a change the user refuses.
    const int oldLeft = LeftEdit->currentIndex(), oldRight = RightEdit->currentIndex();
    const bool oldAutoPaste = AutoPasteCheck->isChecked(), oldCase = CaseCheck->isChecked(),
               oldRemChar = RemCharCheck->isChecked();
    TSimpleModes m;
    if (SimpleEntryModes(entry, m)) {
        LeftEdit->setCurrentIndex(m.Left - 1);
        RightEdit->setCurrentIndex(m.Right);
        AutoPasteCheck->setChecked(!m.AutoPaste);
        CaseCheck->setChecked(false);
        RemCharCheck->setChecked(false);
    } else {
        if (Events.OnExtendedChange)
            Events.OnExtendedChange(SimpleCombo);
        // The detail controls are hidden here: the combo shows the item again.
        if (!fDetailsVisible)
            SetSimpleFromItem();
    }
    SkipCheck = wasSkipping;
    SimpleCombo->setToolTip(FrameCaption(2680 + std::max(0, entry), ""));
    RemCharCheck->setEnabled(RemCharAllowed());
    if (wasSkipping || entry == 3 || entry < 0)
        return;
    if (Fire(Events.OnComboBoxChange, static_cast<QObject*>(SimpleCombo))) {
        SetSameSimpleOptions(true);
        return;
    }
    // Refused: every control shows the item as it was, so that saving the frame keeps it.
    SkipCheck = true;
    LeftEdit->setCurrentIndex(oldLeft);
    RightEdit->setCurrentIndex(oldRight);
    AutoPasteCheck->setChecked(oldAutoPaste);
    CaseCheck->setChecked(oldCase);
    RemCharCheck->setChecked(oldRemChar);
    SkipCheck = wasSkipping;
    RemCharCheck->setEnabled(RemCharAllowed());
    SetSimpleFromItem();
    SimpleCombo->setToolTip(FrameCaption(2680 + std::max(0, SimpleCombo->currentIndex()), ""));
}

int TVarFrame::DelimMode(const QComboBox* Combo) const
{
    const int index = Combo->currentIndex();
    if (index < 0)
        return -1;
    return Combo == LeftEdit ? index + 1 : index;
}

void TVarFrame::UpdateDelimHint(QComboBox* Combo)
{
    const bool left = Combo == LeftEdit;
    const int mode = DelimMode(Combo);
    Combo->setToolTip(mode < 0 ? QString()
                               : DelimiterHint(left, mode, left ? LChars : RChars,
                                               Settings ? Settings->MinRefineLength : 0));
}

void TVarFrame::LeftEditChange(QComboBox* Combo)
{
    const bool left = Combo == LeftEdit;
    const int mode = DelimMode(Combo);
    if (mode < 0)
        return;
    QString& chars = left ? LChars : RChars;
    if (mode == AutotextCharsModes::OwnList) {
        QString answer = ShowCharsSelectDlg(
            FrameCaption(181, "Custom Characters"),
            FrameCaption(183, "Characters allowed around the autotext (Tab and Enter are written as their names):"),
            chars);
        // A set that equals a class is shown as that class; an empty one before the
        // autotext leaves the combo without a choice, so that saving keeps the left mode.
        const int found = DelimiterTextToMode(answer, left);
        chars = answer;
        const bool skip = SkipCheck;
        SkipCheck = true;
        Combo->setCurrentIndex(left ? (answer.isEmpty() ? -1 : found - 1) : found);
        SkipCheck = skip;
    }
    UpdateDelimHint(Combo);
    RemCharCheck->setEnabled(RemCharAllowed());
    if (SkipCheck)
        return;
    SkipCheck = true;
    const bool applied = mode == AutotextCharsModes::OwnList
                             ? Fire(Events.OnCustomCharsChange, static_cast<QObject*>(Combo), QString(chars))
                             : Fire(Events.OnComboBoxChange, static_cast<QObject*>(Combo));
    QLabel* label = left ? LeadLbl : TrailLbl;
    if (applied) {
        label->setText(left ? FrameCaption(168, "Prefix") : FrameCaption(169, "Postfix"));
        label->setPalette(palette());
    } else if (TVekData* v = Item()) {
        // Refused: the combo and the characters show the item as it is stored.
        if (left)
            Combo->setCurrentIndex(RegExMode ? 1 : v->LeftAutoCharsMode() - 1);
        else
            Combo->setCurrentIndex(v->RightAutoCharsMode());
        chars = left ? v->LeftChars() : v->RightChars();
        UpdateDelimHint(Combo);
        RemCharCheck->setEnabled(RemCharAllowed());
    }
    SkipCheck = false;
}

bool TVarFrame::PrepareDelimPopup(QComboBox* Combo)
{
    ContextDelim = Combo;
    const int mode = DelimMode(Combo);
    DelimEditItem->setVisible(mode == AutotextCharsModes::OwnList);
    DelimConfigItem->setVisible(CanConfig &&
                                (mode == AutotextCharsModes::GlobalSet || mode == AutotextCharsModes::Refine));
    return DelimEditItem->isVisible() || DelimConfigItem->isVisible();
}

void TVarFrame::AddAutotext()
{
    QString text = AbbrevEdit->text();
    if (text.isEmpty())
        return;
    if (!text.endsWith(u'|'))
        text += u'|';
    const int start = int(text.size());
    text += FrameCaption(883, "new autotext");
    AbbrevEdit->setText(text);
    if (AbbrevEdit->isVisible())
        AbbrevEdit->setFocus();
    AbbrevEdit->setSelection(start, int(text.size()) - start);
}

void TVarFrame::DoHotkey(TExShortcut H)
{
    if (ShortEdit->Focused())
        ShortEdit->SetHotkey(H);
}
