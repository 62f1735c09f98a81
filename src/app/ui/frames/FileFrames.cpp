#include "app/ui/frames/FileFrames.h"

#include "core/FTLanguage.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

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
    static const QList<const char*> all{"ExtUp",      "ExtLow",      "ExtFirstUp", "ExtFirstLow", "",
                                        "ExtTrimLeft", "ExtTrimRight", "",           "ExtClear",    "ExtDelFirst",
                                        "ExtDelLast",  "",            "ExtInsBefore", "ExtInsAfter", "",
                                        "ExtGen",      "",            "ExtDelPhMin", "ExtDelPhMax"};
    // A phrase file's autotext is only generated; a folder's fields take every command.
    if (DescriptionEditable)
        fDescMenuBtn = BatchButton("DescMenuBtn", all, 0);
    fAbbrevMenuBtn = BatchButton("AbbrevMenuBtn", DescriptionEditable ? all : QList<const char*>{"ExtGen"}, 2);
    grid->addWidget(fDescLbl, 0, 0);
    grid->addWidget(desc, 0, 1);
    if (fDescMenuBtn)
        grid->addWidget(fDescMenuBtn, 0, 2);
    grid->addWidget(fAbbrevLabel, 1, 0);
    grid->addWidget(fAbbrevEdit, 1, 1);
    grid->addWidget(fAbbrevMenuBtn, 1, 2);
    grid->addWidget(fSimpleCombo, 2, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    Translate();
}

namespace {

struct TBatchEntry {
    const char* Name;
    int Text;
    const char* English;
};

const TBatchEntry kBatchEntries[] = {
    {"ExtUp", 3800, "&Upper Case"},
    {"ExtLow", 3801, "&Lower Case"},
    {"ExtFirstUp", 3802, "Upper Case &First Letter"},
    {"ExtFirstLow", 3803, "Lower Case F&irst Letter"},
    {"ExtTrimLeft", 3804, "Trim L&eading Blanks"},
    {"ExtTrimRight", 3805, "Trim &Trailing Blanks"},
    {"ExtClear", 3806, "&Clear"},
    {"ExtDelFirst", 3807, "Delete First C&haracters..."},
    {"ExtDelLast", 3808, "Delete Last Ch&aracters..."},
    {"ExtInsBefore", 3809, "Insert &Before..."},
    {"ExtInsAfter", 3810, "Insert Aft&er..."},
    {"ExtGen", 3811, "&Generate..."},
    {"ExtDelPhMin", 3812, "Delete Phrases &Shorter Than..."},
    {"ExtDelPhMax", 3813, "Delete Phrases by Len&gth..."},
};

} // namespace

QToolButton* TTriggerFrame::BatchButton(const char* Name, const QList<const char*>& Entries, int Field)
{
    auto* button = NamedControl<QToolButton>(this, Name);
    button->setText(QStringLiteral("..."));
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QLatin1String(Name) + QStringLiteral("Menu"));
    for (const char* entry : Entries) {
        if (!*entry) {
            menu->addSeparator();
            continue;
        }
        const QString name = QLatin1String(entry) + QString::number(Field);
        QAction* a = menu->addAction(QString());
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, name] {
            // The frame's edits are written before the command reads the items.
            SaveData();
            if (Events.OnBatchCommand)
                Events.OnBatchCommand(name);
        });
    }
    button->setMenu(menu);
    return button;
}

void TTriggerFrame::Translate()
{
    const TFTLanguage& lang = FTLanguage();
    for (QToolButton* button : {fDescMenuBtn, fAbbrevMenuBtn}) {
        if (!button)
            continue;
        const int field = button == fDescMenuBtn ? 0 : 2;
        button->setToolTip(lang.TranslateStr(2367).replace(QLatin1String("%s"), lang.TranslateStr(2350 + field)));
        for (QAction* a : button->menu()->actions())
            for (const TBatchEntry& e : kBatchEntries)
                if (a->objectName() == QLatin1String(e.Name) + QString::number(field))
                    a->setText(lang.GetCaption(e.Text, QString::fromLatin1(e.English)));
    }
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
