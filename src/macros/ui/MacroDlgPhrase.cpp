#include "macros/ui/MacroDlgPhrase.h"

#include "macros/MacroDialogData.h"
#include "macros/MacroDialogText.h"
#include "macros/ui/MacroDlgWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Refills an editable box's list and keeps the text in its field.
void FillAutotexts(QComboBox* Box, bool Filtered)
{
    const QString current = Box->currentText();
    const QSignalBlocker block(Box);
    Box->clear();
    Box->addItems(MacroDialogAutotexts(Filtered));
    Box->setCurrentIndex(-1);
    Box->setEditText(current);
}

QComboBox* MakeAutotextBox(QWidget* Parent, const char* Name)
{
    auto* box = Named(new QComboBox(Parent), Name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(20);
    return box;
}


} // namespace

// ---- insert ---------------------------------------------------------------------

TInsertForm::TInsertForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TInsertForm", 1225, "Insert Phrase", "phrase");
    OptionNames = {QStringLiteral("-html"), QStringLiteral("-item"), QStringLiteral("-random"), QStringLiteral("-inherit")};
    SetTip(1227, "Inserts another phrase, chosen by its autotext.");
    AbbrevCombo = MakeAutotextBox(this, "AbbrevCombo");
    AbbrevCombo->addItems(MacroDialogAutotexts(true));
    AbbrevCombo->setCurrentIndex(AbbrevCombo->count() > 0 ? 0 : -1);
    AddLabeled(Named(MakeLabel(1228, "Autotext:"), "ATextLbl"), AbbrevCombo);
    HTMLCheck = Named(new QCheckBox(QStringLiteral("Output HTML"), this), "HTMLCheck");
    SetTag(HTMLCheck, 1229);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(HTMLCheck);

    MultLbl = Named(MakeLabel(1212, "Multiple items"), "MultLbl");
    MultiPanel = Named(new QWidget(this), "MultiPanel");
    ManualRd = Named(new QRadioButton(QStringLiteral("Manual"), MultiPanel), "ManualRd");
    SetTag(ManualRd, 1208);
    ManualRd->setChecked(true);
    ItemRd = Named(new QRadioButton(MultiPanel), "ItemRd");
    ItemLbl = Named(new QLabel(QStringLiteral("Specific item"), MultiPanel), "ItemLbl");
    SetTag(ItemLbl, 1204);
    ItemEdit = MakeNumber(MultiPanel, "ItemEdit", 1, 999, 1);
    auto* itemLbl2 = Named(new QLabel(QStringLiteral("item of the list"), MultiPanel), "ItemLbl2");
    SetTag(itemLbl2, 1213);
    RandomRd = Named(new QRadioButton(QStringLiteral("Random item"), MultiPanel), "RandomRd");
    SetTag(RandomRd, 1226);
    auto* panel = new QVBoxLayout(MultiPanel);
    panel->setContentsMargins(Scaled(12), 0, 0, 0);
    panel->addWidget(ManualRd);
    auto* itemRow = new QHBoxLayout;
    itemRow->setSpacing(Scaled(6));
    for (QWidget* w : std::initializer_list<QWidget*>{ItemRd, ItemLbl, ItemEdit, itemLbl2})
        itemRow->addWidget(w);
    itemRow->addStretch(1);
    panel->addLayout(itemRow);
    panel->addWidget(RandomRd);
    AddLabeled(MultLbl, MultiPanel);

    InheritCheck = Named(new QCheckBox(this), "InheritCheck");
    InheritLbl = Named(new QLabel(QStringLiteral("Inherit"), this), "InheritLbl");
    SetTag(InheritLbl, 1201);
    auto* inherit = new QHBoxLayout;
    inherit->setSpacing(Scaled(6));
    inherit->addWidget(InheritCheck);
    inherit->addWidget(InheritLbl);
    inherit->addStretch(1);
    Body()->addSpacing(Scaled(12));
    Body()->addLayout(inherit);

    ItemLbl->installEventFilter(this);
    InheritLbl->installEventFilter(this);
    connect(ItemEdit, &QSpinBox::valueChanged, this, [this](int V) {
        if (V > 0)
            ItemRd->setChecked(true);
    });
    connect(AbbrevCombo, &QComboBox::activated, this, [this] { UpdateEnabling(); });
    connect(AbbrevCombo, &QComboBox::editTextChanged, this, [this] { UpdateEnabling(); });
    UpdateEnabling();
}

bool TInsertForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonRelease) {
        if (Watched == ItemLbl && ItemRd->isEnabled())
            ItemRd->setChecked(true);
        else if (Watched == InheritLbl && InheritCheck->isEnabled())
            InheritCheck->toggle();
    }
    return TMacroInsertDialog::eventFilter(Watched, Event);
}

void TInsertForm::SetMultiEnabled(bool Enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{MultLbl, MultiPanel, InheritCheck, InheritLbl})
        w->setEnabled(Enabled);
}

void TInsertForm::UpdateEnabling()
{
    // An autotext from the list enables the choice among its items only when it
    // names several; one typed that is no entry may name anything.
    const QString autotext = AbbrevCombo->currentText();
    const bool listed = AbbrevCombo->findText(autotext, Qt::MatchFixedString) >= 0;
    SetMultiEnabled(listed ? MacroDialogIsRandomInsert(autotext) : !autotext.isEmpty());
}

QString TInsertForm::GetParameters()
{
    QString t = FieldOut(AbbrevCombo->currentText());
    if (HTMLCheck->isChecked() && HTMLCheck->isEnabled())
        t += QStringLiteral(" -html");
    if (InheritCheck->isChecked() && InheritCheck->isEnabled())
        t += QStringLiteral(" -inherit");
    if (ItemRd->isEnabled() && ItemRd->isChecked())
        t += QStringLiteral(" -item ") + QString::number(ItemEdit->value());
    else if (RandomRd->isEnabled() && RandomRd->isChecked())
        t += QStringLiteral(" -random");
    return t;
}

void TInsertForm::SetParameters(const QString& Value)
{
    ManualRd->setChecked(true);
    const QString autotext = ScanDialogOptions(
        Value, {QStringLiteral(" -html"), QStringLiteral(" -item"), QStringLiteral(" -random"), QStringLiteral(" -inherit")},
        {}, [this](int Index, const QString& V) {
            switch (Index) {
            case 0:
                HTMLCheck->setChecked(true);
                break;
            case 1:
                ItemEdit->setValue(DialogNumber(V, 0));
                ItemRd->setChecked(true);
                break;
            case 2:
                RandomRd->setChecked(true);
                break;
            default:
                InheritCheck->setChecked(true);
                break;
            }
            return true;
        });
    {
        const QSignalBlocker block(AbbrevCombo);
        AbbrevCombo->setCurrentIndex(-1);
        AbbrevCombo->setEditText(FieldIn(autotext));
    }
    const bool listed = AbbrevCombo->findText(AbbrevCombo->currentText(), Qt::MatchFixedString) >= 0;
    SetMultiEnabled(listed && MacroDialogIsRandomInsert(AbbrevCombo->currentText()));
}

// ---- set phrase -----------------------------------------------------------------

TSetPhForm::TSetPhForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TSetPhForm", 1430, "Set Phrase", "setphrase");
    OptionNames = {QStringLiteral("-description"), QStringLiteral("-content"), QStringLiteral("-autotext"), QStringLiteral("-folder")};
    setMinimumSize(Scaled(326), Scaled(300));
    ParentCombo = MakeAutotextBox(this, "ParentCombo");
    ATextCombo = MakeAutotextBox(this, "ATextCombo");
    DescEdit = Named(new QLineEdit(this), "DescEdit");
    ContentMemo = MakeMemo(this, "ContentMemo");
    AttachMacroMenu(DescEdit);
    AttachMacroMenu(ContentMemo);
    AddLabeled(Named(MakeLabel(1434, "Parent folder:"), "TntLabel1"), ParentCombo);
    AddLabeled(Named(MakeLabel(1433, "Autotext:"), "TntLabel2"), ATextCombo);
    AddLabeled(Named(MakeLabel(1431, "Description:"), "TntLabel3"), DescEdit);
    AddLabeled(Named(MakeLabel(1432, "Content:"), "TntLabel4"), ContentMemo, 1);
}

void TSetPhForm::OnShowPrepare()
{
    FillAutotexts(ATextCombo, false);
    FillAutotexts(ParentCombo, false);
}

QString TSetPhForm::GetParameters()
{
    return JoinOptions({{"-description ", FieldOut(DescEdit->text())},
                        {"-content ", FieldOut(MemoLinesText(ContentMemo))},
                        {"-autotext ", FieldOut(ATextCombo->currentText())},
                        {"-folder ", FieldOut(ParentCombo->currentText())}});
}

void TSetPhForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value,
                      {QStringLiteral("-description"), QStringLiteral("-content"), QStringLiteral("-autotext"),
                       QStringLiteral("-folder")},
                      {}, [this](int Index, const QString& V) {
                          const QString v = FieldIn(V);
                          switch (Index) {
                          case 0:
                              DescEdit->setText(v);
                              break;
                          case 1:
                              SetMemoText(ContentMemo, v);
                              break;
                          case 2:
                              ATextCombo->setEditText(v);
                              break;
                          default:
                              ParentCombo->setEditText(v);
                              break;
                          }
                          return true;
                      });
}

// ---- set variable ---------------------------------------------------------------

TSetVarForm::TSetVarForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TSetVarForm", 1520, "Set Variable", "setvar");
    OptionNames = {QStringLiteral("-value"), QStringLiteral("-inc"), QStringLiteral("-var")};
    SetTip(1521, "Sets the value of a variable.");
    ATextCombo = MakeAutotextBox(this, "ATextCombo");
    ValueEdit = MakeNumber(this, "ValueEdit", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
    IncEdit = MakeNumber(this, "IncEdit", std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0);
    AddLabeled(Named(MakeLabel(1524, "Autotext:"), "ATextLbl"), ATextCombo);
    AddLabeled(Named(MakeLabel(1522, "New value:"), "ValLbl"), ValueEdit);
    AddLabeled(Named(MakeLabel(1523, "New Increment:"), "IncLbl"), IncEdit);
}

void TSetVarForm::OnShowPrepare()
{
    FillAutotexts(ATextCombo, false);
}

QString TSetVarForm::GetParameters()
{
    return QStringLiteral("-var ") + FieldOut(ATextCombo->currentText()) + QStringLiteral(" -value ") +
           QString::number(ValueEdit->value()) + QStringLiteral(" -inc ") + QString::number(IncEdit->value());
}

void TSetVarForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-value"), QStringLiteral("-inc"), QStringLiteral("-var")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              ValueEdit->setValue(DialogNumber(V, 0));
                          else if (Index == 1)
                              IncEdit->setValue(DialogNumber(V, 1));
                          else
                              ATextCombo->setEditText(FieldIn(V));
                          return true;
                      });
}
