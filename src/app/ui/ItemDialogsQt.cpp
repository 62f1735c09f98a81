#include "app/ui/ItemDialogsQt.h"

#include "app/ui/frames/VekFrame.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "model/VekData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
QString Text(int Number)
{
    return FTLanguage().TranslateStr(Number);
}

QDialogButtonBox* OkCancel(QDialog* D)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, D);
    box->setObjectName(QStringLiteral("Buttons"));
    QObject::connect(box, &QDialogButtonBox::accepted, D, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, D, &QDialog::reject);
    return box;
}

QSpinBox* Spin(QWidget* Parent, const char* Name, int Max, int Value)
{
    auto* s = new QSpinBox(Parent);
    s->setObjectName(QLatin1String(Name));
    s->setRange(0, Max);
    s->setValue(Value);
    return s;
}
} // namespace

bool TItemDialogsQt::Confirm(int TextNo, int CaptionNo)
{
    return ShowMessageBox(Text(TextNo), Text(CaptionNo), mbYesNo | mbDefButton2) == mrYes;
}

int TItemDialogsQt::Notice(int Row)
{
    return ShowNotice(Row);
}

void TItemDialogsQt::Inform(const QString& Message, int CaptionNo)
{
    ShowMessageBox(Message, Text(CaptionNo), mbOK);
}

void TItemDialogsQt::Error(const QString& Message, int CaptionNo)
{
    ShowMessageBox(Message, Text(CaptionNo), mbOK);
}

bool TItemDialogsQt::AskScope(bool& Recurse)
{
    const TCheckBoxDlgResult r = ShowCheckBoxDlg(Text(840), Text(843), Text(2371), false, 1, dbYesNo);
    Recurse = r.Checked;
    return r.ModalResult == mrYes;
}

bool TItemDialogsQt::AskLine(int CaptionNo, int PromptNo, QString& Value)
{
    const QString answer = ShowInputExDlg(Text(CaptionNo), Text(PromptNo), Value);
    if (answer.isEmpty())
        return false;
    Value = answer;
    return true;
}

QString TItemDialogsQt::AskInsertText(bool MultiLine)
{
    TInputFormRequest r;
    r.Caption = Text(280);
    r.Single = !MultiLine;
    r.IsMacroWindow = false;
    const TInputFormResult a = ShowInputForm(r);
    return a.ModalResult == mrOk ? a.Text : QString();
}

bool TItemDialogsQt::AskGenerate(TGenerateOptions& Options)
{
    TGenAtextDlg d(fParent);
    d.SetMode(Options.Target, Options.CurrentDescription);
    if (d.exec() != QDialog::Accepted)
        return false;
    Options = d.Options();
    return true;
}

bool TItemDialogsQt::AskLengthRange(int& From, int& To)
{
    TRemPhDlg d(fParent);
    if (d.exec() != QDialog::Accepted)
        return false;
    From = d.FromEdit->value();
    To = d.EndEdit->value();
    return true;
}

bool TItemDialogsQt::AskTextAdds(QString& Left, QString& Right)
{
    TAddsDlg d(fParent);
    d.LeftAddEdit->setText(Left);
    d.RightAddEdit->setText(Right);
    if (d.exec() != QDialog::Accepted)
        return false;
    Left = d.LeftAddEdit->text();
    Right = d.RightAddEdit->text();
    return true;
}

QString TItemDialogsQt::ChoosePicture()
{
    return QFileDialog::getOpenFileName(fParent, FrameCaption(3563, "Picture Phrase"), QString(),
                                        QStringLiteral("Pictures (*.png *.jpg *.jpeg *.bmp *.gif *.svg)"));
}

// ====================================================================== TGenAtextDlg

TGenAtextDlg::TGenAtextDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("GenAtextDlg"));
    auto* form = new QFormLayout;
    SourceCombo = new QComboBox(this);
    SourceCombo->setObjectName(QStringLiteral("SourceCombo"));
    FirstEdit = Spin(this, "FirstEdit", 256, 128);
    ModeCombo = new QComboBox(this);
    ModeCombo->setObjectName(QStringLiteral("ModeCombo"));
    ModeCombo->addItems({FrameCaption(2365, "Each word"), FrameCaption(2366, "Whole text")});
    ModeCombo->setCurrentIndex(1);
    LastEdit = Spin(this, "LastEdit", 256, 0);
    form->addRow(FrameCaption(2369, "Source:"), SourceCombo);
    form->addRow(FrameCaption(2361, "First characters:"), FirstEdit);
    form->addRow(FrameCaption(2362, "Taken from:"), ModeCombo);
    form->addRow(FrameCaption(2363, "Last characters:"), LastEdit);
    auto* group = new QGroupBox(FrameCaption(2368, "Existing content"), this);
    group->setObjectName(QStringLiteral("ModeGroup"));
    AppendRadio = new QRadioButton(FrameCaption(2372, "Append"), group);
    AppendRadio->setObjectName(QStringLiteral("AppendRadio"));
    ReplaceRadio = new QRadioButton(FrameCaption(2373, "Replace"), group);
    ReplaceRadio->setObjectName(QStringLiteral("ReplaceRadio"));
    AppendRadio->setChecked(true);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(AppendRadio);
    gl->addWidget(ReplaceRadio);
    PhraseLbl = new QLabel(FrameCaption(2364, "This is a sample phrase"), this);
    PhraseLbl->setObjectName(QStringLiteral("PhraseLbl"));
    AtextLbl = new QLabel(this);
    AtextLbl->setObjectName(QStringLiteral("AtextLbl"));
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(group);
    main->addWidget(PhraseLbl);
    main->addWidget(AtextLbl);
    main->addWidget(OkCancel(this));
    const auto update = [this] { UpdatePreview(); };
    connect(FirstEdit, &QSpinBox::valueChanged, this, update);
    connect(LastEdit, &QSpinBox::valueChanged, this, update);
    connect(ModeCombo, &QComboBox::currentIndexChanged, this, update);
    SetMode(2, QString());
}

void TGenAtextDlg::SetMode(int Target, const QString& CurrentDescription)
{
    fTarget = Target;
    fDescription = CurrentDescription;
    const QString field = Text(2350 + Target);
    setWindowTitle(CurrentDescription.isEmpty() ? SafeFormat(Text(2367), {field})
                                                : SafeFormat(Text(2355), {field, CurrentDescription}));
    SourceCombo->clear();
    for (int f = 0; f < 3; ++f)
        if (f != Target)
            SourceCombo->addItem(Text(2350 + f), f);
    SourceCombo->setCurrentIndex(1);
    ModeCombo->setCurrentIndex(1);
    UpdatePreview();
}

TGenerateOptions TGenAtextDlg::Options() const
{
    TGenerateOptions o;
    o.Target = fTarget;
    o.Source = SourceCombo->currentData().toInt();
    o.First = FirstEdit->value();
    o.Mode = ModeCombo->currentIndex();
    o.Last = LastEdit->value();
    o.Append = !ReplaceRadio->isChecked();
    o.CurrentDescription = fDescription;
    return o;
}

void TGenAtextDlg::UpdatePreview()
{
    AtextLbl->setText(GenerateAutotext(PhraseLbl->text(), QString(), FirstEdit->value(), LastEdit->value(),
                                       ModeCombo->currentIndex(), false, true));
}

// ====================================================================== TRemPhDlg

TRemPhDlg::TRemPhDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("RemPhDlg"));
    setWindowTitle(Text(2450));
    FromEdit = Spin(this, "FromEdit", 99999, 10);
    EndEdit = Spin(this, "EndEdit", 99999, 1000);
    auto* form = new QFormLayout;
    form->addRow(FrameCaption(2451, "From length:"), FromEdit);
    form->addRow(FrameCaption(2452, "To length:"), EndEdit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(OkCancel(this));
}

// ====================================================================== TAddsDlg

TAddsDlg::TAddsDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("AddsDlg"));
    setWindowTitle(Text(57));
    LeftAddEdit = new QLineEdit(this);
    LeftAddEdit->setObjectName(QStringLiteral("LeftAddEdit"));
    RightAddEdit = new QLineEdit(this);
    RightAddEdit->setObjectName(QStringLiteral("RightAddEdit"));
    auto* form = new QFormLayout;
    form->addRow(FrameCaption(54, "Text &before:"), LeftAddEdit);
    form->addRow(FrameCaption(55, "Text &after:"), RightAddEdit);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(new QLabel(FrameCaption(53, "Selected text"), this));
    main->addWidget(OkCancel(this));
}
