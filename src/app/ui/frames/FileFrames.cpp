#include "app/ui/frames/FileFrames.h"

#include "core/FTLanguage.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

void SetSimpleTriggerEntry(TVekData* Item, int Entry)
{
    if (!Item || Entry < 0 || Entry > 2)
        return;
    Item->SetLeftAutoCharsMode(Entry == 1 ? AutotextCharsModes::GlobalSet : AutotextCharsModes::Any);
    Item->SetRightAutoCharsMode(Entry == 1 ? AutotextCharsModes::GlobalSet : AutotextCharsModes::None);
    Item->SetAutoPaste(Entry != 2);
}

int SimpleTriggerEntry(const TVekData* Item)
{
    return GetSimpleTriggerMode(Item->LeftAutoCharsMode(), Item->RightAutoCharsMode(), Item->AutoPaste(),
                                Item->RemoveExecChar(), Item->CaseSensitive());
}

// ====================================================================== TTriggerFrame

TTriggerFrame::TTriggerFrame(bool DescriptionEditable, QWidget* Parent) : TVekFrame(Parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setVerticalSpacing(6);
    fDescLbl = new QLabel(this);
    fDescLbl->setObjectName(QStringLiteral("DescLbl"));
    auto* desc = new QLineEdit(this);
    SetDescEdit(desc);
    desc->setEnabled(DescriptionEditable);
    fDescLbl->setEnabled(DescriptionEditable);
    fDescLbl->setBuddy(desc);
    fAbbrevLabel = new QLabel(this);
    fAbbrevLabel->setObjectName(QStringLiteral("AbbrevLabel"));
    fAbbrevEdit = new QLineEdit(this);
    fAbbrevEdit->setObjectName(QStringLiteral("AbbrevEdit"));
    fAbbrevLabel->setBuddy(fAbbrevEdit);
    WatchFocus(fAbbrevEdit);
    fSimpleCombo = new QComboBox(this);
    fSimpleCombo->setObjectName(QStringLiteral("SimpleCombo"));
    fSimpleCombo->addItems({QString(), QString(), QString()});
    grid->addWidget(fDescLbl, 0, 0);
    grid->addWidget(desc, 0, 1);
    grid->addWidget(fAbbrevLabel, 1, 0);
    grid->addWidget(fAbbrevEdit, 1, 1);
    grid->addWidget(fSimpleCombo, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    Translate();
}

void TTriggerFrame::Translate()
{
    const TFTLanguage& lang = FTLanguage();
    fDescLbl->setText(lang.GetCaption(40, QStringLiteral("&Description")));
    fAbbrevLabel->setText(lang.GetCaption(42, QStringLiteral("&Autotext")));
    static const char* const entries[] = {"No confirmation", "After word-ending character", "After confirmation"};
    const int shown = fSimpleCombo->currentIndex();
    for (int i = 0; i < 3; ++i)
        fSimpleCombo->setItemText(i, lang.GetCaption(2675 + i, QString::fromLatin1(entries[i])));
    fSimpleCombo->setCurrentIndex(shown);
}

void TTriggerFrame::LoadFields()
{
    auto* item = dynamic_cast<TVekData*>(curData);
    if (!item)
        return;
    fAbbrevEdit->setText(item->Autotext());
    // Options that none of the three entries stands for leave the combo empty.
    const int entry = SimpleTriggerEntry(item);
    fSimpleCombo->setCurrentIndex(entry <= 2 ? entry : -1);
}

void TTriggerFrame::SaveFields()
{
    auto* item = dynamic_cast<TVekData*>(curData);
    if (!item)
        return;
    item->SetAutotext(fAbbrevEdit->text());
    SetSimpleTriggerEntry(item, fSimpleCombo->currentIndex());
}

// ====================================================================== the frames

TFileFrame::TFileFrame(QWidget* Parent) : TTriggerFrame(false, Parent) {}

bool TFileFrame::Accepts(const TCustomVekData* Data) const
{
    return dynamic_cast<const TCustomVekFile*>(Data) != nullptr;
}

TFolderFrame::TFolderFrame(QWidget* Parent) : TTriggerFrame(true, Parent) {}

bool TFolderFrame::Accepts(const TCustomVekData* Data) const
{
    return dynamic_cast<const TCustomVekFolder*>(Data) != nullptr;
}

TSepFrame::TSepFrame(QWidget* Parent) : TVekFrame(Parent) {}

bool TSepFrame::Accepts(const TCustomVekData* Data) const
{
    return Data && Data->DataType() == VekDataTypes::Separator;
}
