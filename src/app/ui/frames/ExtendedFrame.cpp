#include "app/ui/frames/ExtendedFrame.h"

#include "app/ui/StdSpinEdit.h"
#include "input/MainSettings.h"
#include "model/ExtendedFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

TStdSpinEdit* Spin(QWidget* Owner, const char* Name, int Min, int Max)
{
    auto* s = NamedControl<TStdSpinEdit>(Owner, Name);
    s->SetMin(Min);
    s->SetMax(Max);
    s->SetDefaultValue(Min);
    s->SetPosition(Min);
    s->setMaximumWidth(90);
    return s;
}

} // namespace

TExtendedFrame::TExtendedFrame(QWidget* Parent) : TVarFrame(Parent)
{
    CanConfig = true;
    // A list has no value or increment.
    for (QWidget* w : {static_cast<QWidget*>(Label32), static_cast<QWidget*>(ValueEdit),
                       static_cast<QWidget*>(Label33), static_cast<QWidget*>(IncEdit)})
        w->hide();
    auto* grid = static_cast<QGridLayout*>(layout());
    int row = grid->rowCount();
    grid->setRowStretch(row - 1, 0);

    EndisLbl = NamedControl<QLabel>(this, "EndisLbl");
    EndisLbl->setWordWrap(true);
    EnDisBtn = NamedControl<QPushButton>(this, "EnDisBtn");
    grid->addWidget(EndisLbl, row++, 0, 1, 4);
    grid->addWidget(EnDisBtn, row++, 0, 1, 2, Qt::AlignLeft);

    OptGroup = NamedControl<QGroupBox>(this, "OptGroup");
    auto* opts = new QGridLayout(OptGroup);
    ClearCheck = NamedControl<QCheckBox>(OptGroup, "ClearCheck");
    MaxLbl = NamedControl<QLabel>(OptGroup, "MaxLbl");
    MaxEdit = Spin(OptGroup, "MaxEdit", 1, 9999);
    DoFormatedCheck = NamedControl<QCheckBox>(OptGroup, "DoFormatedCheck");
    TrimCheck = NamedControl<QCheckBox>(OptGroup, "TrimCheck");
    MinACLengthLbl = NamedControl<QLabel>(OptGroup, "MinACLengthLbl");
    MinACLengthEdit = Spin(OptGroup, "MinACLengthEdit", 3, 9);
    MinACLengthLbl2 = NamedControl<QLabel>(OptGroup, "MinACLengthLbl2");
    MinACCountLbl = NamedControl<QLabel>(OptGroup, "MinACCountLbl");
    MinACCountEdit = Spin(OptGroup, "MinACCountEdit", 2, 9);
    MinACCountLbl2 = NamedControl<QLabel>(OptGroup, "MinACCountLbl2");
    LSLengthLbl1 = NamedControl<QLabel>(OptGroup, "LSLengthLbl1");
    LSLengthEdit = Spin(OptGroup, "LSLengthEdit", 1, 9999);
    LSLengthLbl2 = NamedControl<QLabel>(OptGroup, "LSLengthLbl2");
    int r = 0;
    opts->addWidget(ClearCheck, r++, 0, 1, 3);
    opts->addWidget(MaxLbl, r, 0);
    opts->addWidget(MaxEdit, r++, 1);
    opts->addWidget(DoFormatedCheck, r++, 0, 1, 3);
    opts->addWidget(TrimCheck, r++, 0, 1, 3);
    opts->addWidget(MinACLengthLbl, r, 0);
    opts->addWidget(MinACLengthEdit, r, 1);
    opts->addWidget(MinACLengthLbl2, r++, 2);
    opts->addWidget(MinACCountLbl, r, 0);
    opts->addWidget(MinACCountEdit, r, 1);
    opts->addWidget(MinACCountLbl2, r++, 2);
    opts->addWidget(LSLengthLbl1, r, 0);
    opts->addWidget(LSLengthEdit, r, 1);
    opts->addWidget(LSLengthLbl2, r++, 2);
    opts->setColumnStretch(2, 1);
    grid->addWidget(OptGroup, row++, 0, 1, 4);
    grid->setRowStretch(row, 1);

    // These take effect at once, without saving the frame.
    connect(ClearCheck, &QCheckBox::clicked, this, [this](bool On) {
        TExtendedFile* list = List();
        if (SkipCheck || !list || !list->CheckCanChange(false, false))
            return;
        list->SetClearOnExit(On);
        if (Events.OnClearChanged)
            Events.OnClearChanged(list);
    });
    connect(DoFormatedCheck, &QCheckBox::clicked, this, [this](bool On) {
        if (Settings)
            Settings->ClipPlain = On;
    });
    connect(TrimCheck, &QCheckBox::clicked, this, [this](bool On) {
        if (Settings)
            Settings->ClipTrim = On;
    });
    connect(EnDisBtn, &QPushButton::clicked, this, [this] {
        TExtendedFile* list = List();
        if (!list || !list->CheckCanChange(false, false))
            return;
        list->SetActive(true);
        UpdateControls();
    });
    Translate();
}

bool TExtendedFrame::Accepts(const TCustomVekData* Data) const
{
    return Data && Data->DataType() == VekDataTypes::ExtendedFile && dynamic_cast<const TExtendedFile*>(Data);
}

TExtendedFile* TExtendedFrame::List() const
{
    return Accepts(curData) ? static_cast<TExtendedFile*>(curData) : nullptr;
}

const TCustomVekFolder* TExtendedFrame::ActiveFolder() const
{
    // A list's own switches rule its controls.
    return List();
}

void TExtendedFrame::Translate()
{
    TVarFrame::Translate();
    OptGroup->setTitle(FrameCaption(235, "Options"));
    ClearCheck->setText(FrameCaption(236, "Clear on exit"));
    MaxLbl->setText(FrameCaption(237, "Maximum items to store:"));
    DoFormatedCheck->setText(FrameCaption(210, "Save without text formatting"));
    TrimCheck->setText(FrameCaption(211, "Trim spaces"));
    MinACLengthLbl->setText(FrameCaption(296, "Minimum length:"));
    MinACLengthLbl2->setText(FrameCaption(298, "characters"));
    MinACCountLbl->setText(FrameCaption(297, "Needed corrections:"));
    MinACCountLbl2->setText(FrameCaption(299, "times"));
    LSLengthLbl1->setText(FrameCaption(2920, "Maximum items to store:"));
    LSLengthLbl2->setText(FrameCaption(2921, "sentences"));
    EndisLbl->setText(FrameCaption(
        2821, "This list is switched off: its autotext and hotkeys do nothing until you switch it on."));
    EnDisBtn->setText(FrameCaption(2822, "Enable Autotext/Hotkeys"));
    for (QWidget* w : {static_cast<QWidget*>(AllowAppsCheck), static_cast<QWidget*>(AllowAppsLbl)})
        w->setToolTip(FrameCaption(116, "Restrict this item to certain applications or windows"));
}

void TExtendedFrame::LoadFields()
{
    TVarFrame::LoadFields();
    TExtendedFile* list = List();
    ClearCheck->setChecked(list->ClearOnExit());
    MaxEdit->SetPosition(list->MaxItemsCount());
}

void TExtendedFrame::SaveFields()
{
    TVarFrame::SaveFields();
    TExtendedFile* list = List();
    list->SetClearOnExit(ClearCheck->isChecked());
    list->SetMaxItemsCount(MaxEdit->Position());
}

void TExtendedFrame::UpdateControls()
{
    TExtendedFile* list = List();
    if (!list)
        return;
    TVarFrame::UpdateControls();
    for (QWidget* w : {static_cast<QWidget*>(Label32), static_cast<QWidget*>(ValueEdit),
                       static_cast<QWidget*>(Label33), static_cast<QWidget*>(IncEdit)})
        w->hide();
    OptGroup->setEnabled(DoEnabled);
    ClearCheck->setEnabled(DoEnabled && !list->PassEnabled());
    const bool off = !fDetailsVisible && !list->Active();
    EndisLbl->setVisible(off);
    EnDisBtn->setVisible(off);
    EnDisBtn->setEnabled(DoEnabled);
    const TExtendedType kind = list->ExType();
    for (QWidget* w : {DoFormatedCheck, TrimCheck})
        w->setVisible(kind == ExtendedTypes::ClipCache);
    for (QWidget* w : {static_cast<QWidget*>(MinACLengthLbl), static_cast<QWidget*>(MinACLengthEdit),
                       static_cast<QWidget*>(MinACLengthLbl2), static_cast<QWidget*>(MinACCountLbl),
                       static_cast<QWidget*>(MinACCountEdit), static_cast<QWidget*>(MinACCountLbl2)})
        w->setVisible(kind == ExtendedTypes::AutoCorrect);
    for (QWidget* w : {static_cast<QWidget*>(LSLengthLbl1), static_cast<QWidget*>(LSLengthEdit),
                       static_cast<QWidget*>(LSLengthLbl2)})
        w->setVisible(kind == ExtendedTypes::LastSentence);
}
