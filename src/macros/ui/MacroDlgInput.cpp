#include "macros/ui/MacroDlgInput.h"

#include "macros/MacroDialogData.h"
#include "macros/MacroDialogText.h"
#include "macros/ui/MacroDlgWidgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// The element dialogs read their options as the commands write them: values kept as
// written, each cut together with the blank before it.
constexpr TDialogScanOptions kAsWritten{.CutBlankBefore = true, .Trim = false};

QLineEdit* MakeEdit(QWidget* Parent, const char* Name)
{
    return Named(new QLineEdit(Parent), Name);
}

// Every option a form element reads, whichever element it is.
QStringList FormOptionNames()
{
    return {QStringLiteral("-text"),     QStringLiteral("-def"),    QStringLiteral("-vals"),     QStringLiteral("-items"),
            QStringLiteral("-width"),    QStringLiteral("-height"), QStringLiteral("-required"), QStringLiteral("-single"),
            QStringLiteral("-hidden"),   QStringLiteral("-readonly"), QStringLiteral("-maxchars"), QStringLiteral("-hint"),
            QStringLiteral("-link")};
}

// Lines of a memo joined by "|", and back.
QString JoinedLines(const QPlainTextEdit* Memo)
{
    QStringList lines = Memo->toPlainText().split(u'\n');
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return Memo->toPlainText().isEmpty() ? QString() : lines.join(u'|');
}

} // namespace

// ---- input prompt ---------------------------------------------------------------

TInputMForm::TInputMForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TInputMForm", 1220, "Input", "input");
    OptionNames = {QStringLiteral("-head"), QStringLiteral("-def"), QStringLiteral("-single")};
    SetTip(1219, "Asks for a text when the phrase is inserted.");
    setMinimumSize(Scaled(272), Scaled(264));
    DescEdit = MakeEdit(this, "DescEdit");
    DefEdit = MakeMemo(this, "DefEdit");
    SingleCheck = Named(new QCheckBox(QStringLiteral("Single line"), this), "SingleCheck");
    SetTag(SingleCheck, 1223);
    AttachMacroMenu(DescEdit);
    AttachMacroMenu(DefEdit);
    AddLabeled(Named(MakeLabel(1221, "Header:"), "HeadLbl"), DescEdit);
    AddLabeled(Named(MakeLabel(1222, "Default:"), "DefLbl"), DefEdit, 1);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(SingleCheck);
    // OK only with a prompt.
    connect(DescEdit, &QLineEdit::textChanged, this, [this](const QString& T) { OKBtn->setEnabled(!T.isEmpty()); });
    connect(SingleCheck, &QCheckBox::toggled, this, [this] { SingleChanged(); });
    OKBtn->setEnabled(false);
    SingleChanged();
}

void TInputMForm::SingleChanged()
{
    const bool single = SingleCheck->isChecked();
    DefEdit->setFixedHeight(Scaled(single ? 24 : 90));
    DefEdit->setVerticalScrollBarPolicy(single ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

QString TInputMForm::GetParameters()
{
    QString t = JoinOptions({{"-head ", FieldOut(DescEdit->text())}, {"-def ", FieldOut(MemoText(DefEdit))}});
    if (SingleCheck->isChecked())
        t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("-single");
    return t;
}

void TInputMForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-head"), QStringLiteral("-def"), QStringLiteral("-single")}, kAsWritten,
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              DescEdit->setText(FieldIn(V));
                          else if (Index == 1)
                              SetMemoText(DefEdit, FieldIn(V));
                          else
                              SingleCheck->setChecked(true);
                          return true;
                      });
}

// ---- message box ----------------------------------------------------------------

TMsgBoxDlg::TMsgBoxDlg(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMsgBoxDlg", 1438, "Message Box", "msgbox");
    OptionNames = {QStringLiteral("-head"),     QStringLiteral("-text"),      QStringLiteral("-yes"),
                   QStringLiteral("-ok"),       QStringLiteral("-no"),        QStringLiteral("-cancel"),
                   QStringLiteral("-defaultno"), QStringLiteral("-defaultcancel")};
    SetTip(1445, "Each button inserts the phrase with the given autotext.");
    setMinimumSize(Scaled(270), Scaled(460));
    HeadEdit = MakeEdit(this, "HeadEdit");
    HeadEdit->setMaxLength(128);
    MsgMemo = MakeMemo(this, "MsgMemo");
    AttachMacroMenu(HeadEdit);
    AttachMacroMenu(MsgMemo);
    // At most 1000 characters, also when pasted.
    connect(MsgMemo, &QPlainTextEdit::textChanged, this, [this] {
        if (MsgMemo->toPlainText().size() > 1000)
            MsgMemo->setPlainText(MsgMemo->toPlainText().left(1000));
    });
    AddLabeled(Named(MakeLabel(1439, "Window title text:"), "TitleLbl"), HeadEdit);
    AddLabeled(Named(MakeLabel(1440, "Message text:"), "MsgLbl"), MsgMemo, 1);

    // Titled here: with a text number the translator would take its default-button
    // radios for the items of a radio group.
    auto* group = Named(new QGroupBox(Translated(1441, "Buttons:"), this), "ButtonsGroup");
    ModeCombo = MakeList(group, "ModeCombo", 1442,
                         {QStringLiteral("Yes / No / Cancel"), QStringLiteral("OK / Cancel"), QStringLiteral("OK")});
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(Scaled(6));
    grid->addWidget(ModeCombo, 0, 0, 1, 3);
    for (int i = 0; i < 3; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        BtnRadio[i] = Named(new QRadioButton(group), QByteArray("Btn" + n + "Radio").constData());
        BtnLbl[i] = Named(new QLabel(group), QByteArray("Btn" + n + "Lbl").constData());
        BtnCombo[i] = Named(new QComboBox(group), QByteArray("Btn" + n + "Combo").constData());
        BtnCombo[i]->setEditable(true);
        BtnCombo[i]->setInsertPolicy(QComboBox::NoInsert);
        grid->addWidget(BtnRadio[i], i + 1, 0);
        grid->addWidget(BtnLbl[i], i + 1, 1);
        grid->addWidget(BtnCombo[i], i + 1, 2);
    }
    grid->setColumnStretch(2, 1);
    AddLabeled(nullptr, group);
    connect(ModeCombo, &QComboBox::currentIndexChanged, this, [this] { ModeChanged(); });
    ModeCombo->setCurrentIndex(0);
    ModeChanged();
}

void TMsgBoxDlg::ModeChanged()
{
    static const int labels[3][3] = {{811, 812, 814}, {813, 814, 0}, {813, 0, 0}};
    static const char* const english[3][3] = {{"Yes", "No", "Cancel"}, {"OK", "Cancel", ""}, {"OK", "", ""}};
    const int mode = std::clamp(ModeCombo->currentIndex(), 0, 2);
    for (int i = 0; i < 3; ++i) {
        const bool shown = labels[mode][i] != 0;
        BtnRadio[i]->setVisible(shown);
        BtnLbl[i]->setVisible(shown);
        BtnCombo[i]->setVisible(shown);
        if (shown)
            BtnLbl[i]->setText(Translated(labels[mode][i], english[mode][i]));
    }
    BtnRadio[0]->setChecked(true);
}

void TMsgBoxDlg::OnShowPrepare()
{
    const QStringList autotexts = MacroDialogAutotexts(false);
    for (QComboBox* box : BtnCombo) {
        const QString current = box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(autotexts);
        box->setCurrentIndex(-1);
        box->setEditText(current);
    }
}

QString TMsgBoxDlg::GetParameters()
{
    const auto row = [this](int I) { return FieldOut(BtnCombo[I]->currentText()); };
    QString t = JoinOptions({{"-head ", FieldOut(HeadEdit->text())}, {"-text ", FieldOut(MemoText(MsgMemo))}});
    const auto add = [&t](const QString& Option) {
        if (!t.isEmpty())
            t += u' ';
        t += Option;
    };
    switch (ModeCombo->currentIndex()) {
    case 0:
        if (!row(0).isEmpty())
            add(QStringLiteral("-yes ") + row(0));
        if (!row(1).isEmpty())
            add(QStringLiteral("-no ") + row(1));
        if (!row(2).isEmpty())
            add(QStringLiteral("-cancel ") + row(2));
        if (BtnRadio[1]->isChecked())
            add(QStringLiteral("-defaultno"));
        else if (BtnRadio[2]->isChecked())
            add(QStringLiteral("-defaultcancel"));
        break;
    case 1:
        if (!row(0).isEmpty())
            add(QStringLiteral("-ok ") + row(0));
        // Written also when empty: it is what tells this mode.
        add(QStringLiteral("-cancel ") + row(1));
        if (BtnRadio[1]->isChecked())
            add(QStringLiteral("-defaultcancel"));
        break;
    default:
        if (!row(0).isEmpty())
            add(QStringLiteral("-ok ") + row(0));
        break;
    }
    return t;
}

void TMsgBoxDlg::SetParameters(const QString& Value)
{
    const QString lower = Value.toLower();
    const int mode = lower.isEmpty() || lower.contains(QLatin1String("-yes ")) || lower.contains(QLatin1String("-no "))
                         ? 0
                     : lower.contains(QLatin1String(" -cancel")) ? 1
                                                                  : 2;
    ModeCombo->setCurrentIndex(mode);
    ModeChanged();
    ScanDialogOptions(Value,
                      {QStringLiteral("-head"), QStringLiteral("-text"), QStringLiteral("-yes"), QStringLiteral("-ok"),
                       QStringLiteral("-no"), QStringLiteral("-cancel"), QStringLiteral("-defaultno"),
                       QStringLiteral("-defaultcancel")},
                      {}, [this, mode](int Index, const QString& V) {
                          const QString v = FieldIn(V);
                          switch (Index) {
                          case 0:
                              HeadEdit->setText(v);
                              break;
                          case 1:
                              SetMemoText(MsgMemo, v);
                              break;
                          case 2:
                          case 3:
                              BtnCombo[0]->setEditText(v);
                              break;
                          case 4:
                              BtnCombo[1]->setEditText(v);
                              break;
                          case 5:
                              if (mode < 2)
                                  BtnCombo[mode == 0 ? 2 : 1]->setEditText(v);
                              break;
                          case 6:
                              BtnRadio[1]->setChecked(true);
                              break;
                          default:
                              BtnRadio[mode == 0 ? 2 : 1]->setChecked(true);
                              break;
                          }
                          return true;
                      });
}

// ---- form -----------------------------------------------------------------------

TMacroDlgForm::TMacroDlgForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgForm", 1710, "Form", "asc");
    OptionNames = FormOptionNames();
    TextEdit = MakeEdit(this, "TextEdit");
    WidthEdit = MakeNumber(this, "WidthEdit", 0, 1280, 0);
    AddLabeled(Named(MakeLabel(1711, "Title:"), "TntLabel1"), TextEdit);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(6));
    row->addWidget(Named(MakeLabel(1712, "Width:"), "TntLabel2"));
    row->addWidget(WidthEdit);
    row->addWidget(Named(MakeLabel(1713, "(use 0 for default)"), "TntLabel3"));
    row->addStretch(1);
    Body()->addSpacing(Scaled(12));
    Body()->addLayout(row);
}

QString TMacroDlgForm::GetParameters()
{
    return JoinOptions({{"-text ", FieldOut(TextEdit->text().left(64))},
                        {"-width ", WidthEdit->value() >= 250 ? QString::number(WidthEdit->value()) : QString()}});
}

void TMacroDlgForm::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-text"), QStringLiteral("-width")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              TextEdit->setText(FieldIn(V));
                          else
                              WidthEdit->setValue(DialogNumber(V, 0));
                          return true;
                      });
}

// ---- form label -----------------------------------------------------------------

TMacroDlgLabel::TMacroDlgLabel(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgLabel", 1720, "Form Text", "form");
    OptionNames = FormOptionNames();
    TextEdit = MakeEdit(this, "TextEdit");
    LinkEdit = MakeEdit(this, "LinkEdit");
    HintEdit = MakeEdit(this, "HintEdit");
    AttachMacroMenu(HintEdit);
    AddLabeled(Named(MakeLabel(1700, "Text:"), "TntLabel1"), TextEdit);
    AddLabeled(Named(MakeLabel(1721, "Link:"), "TntLabel2"), LinkEdit);
    AddLabeled(Named(MakeLabel(1703, "Hint:"), "TntLabel4"), HintEdit);
    connect(TextEdit, &QLineEdit::textEdited, this, [this](const QString& T) { OKBtn->setEnabled(!T.isEmpty()); });
}

QString TMacroDlgLabel::GetParameters()
{
    return JoinOptions({{"-text ", FieldOut(TextEdit->text().left(256))}, {"-link ", FieldOut(LinkEdit->text())}, {"-hint ", FieldOut(HintEdit->text())}});
}

void TMacroDlgLabel::SetParameters(const QString& Value)
{
    QLineEdit* const fields[] = {TextEdit, HintEdit, LinkEdit};
    ScanDialogOptions(Value, {QStringLiteral("-text"), QStringLiteral("-hint"), QStringLiteral("-link")}, kAsWritten,
                      [&fields](int Index, const QString& V) {
                          fields[Index]->setText(FieldIn(V));
                          return true;
                      });
}

// ---- edit box -------------------------------------------------------------------

TMacroDlgEdit::TMacroDlgEdit(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgEdit", 1730, "Form Edit Box", "form");
    OptionNames = FormOptionNames();
    TextEdit = MakeEdit(this, "TextEdit");
    DefMemo = MakeMemo(this, "DefMemo");
    HintEdit = MakeEdit(this, "HintEdit");
    SingleCheck = Named(new QCheckBox(QStringLiteral("Single line"), this), "SingleCheck");
    ReqCheck = Named(new QCheckBox(QStringLiteral("Required"), this), "ReqCheck");
    SetTag(SingleCheck, 1732);
    SetTag(ReqCheck, 1701);
    AttachMacroMenu(DefMemo);
    AttachMacroMenu(HintEdit);
    AddLabeled(Named(MakeLabel(1700, "Text:"), "TntLabel1"), TextEdit);
    AddLabeled(Named(MakeLabel(1702, "Default:"), "TntLabel2"), DefMemo, 1);
    AddLabeled(Named(MakeLabel(1703, "Hint:"), "TntLabel4"), HintEdit);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(SingleCheck);
    Body()->addWidget(ReqCheck);
}

QString TMacroDlgEdit::GetParameters()
{
    QString t = JoinOptions(
        {{"-text ", FieldOut(TextEdit->text().left(256))}, {"-hint ", FieldOut(HintEdit->text())}, {"-def ", FieldOut(MemoText(DefMemo))}});
    for (const auto& [flag, on] : {std::pair{"-single", SingleCheck->isChecked()}, std::pair{"-required", ReqCheck->isChecked()}})
        if (on)
            t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QLatin1String(flag);
    return t;
}

void TMacroDlgEdit::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value,
                      {QStringLiteral("-text"), QStringLiteral("-hint"), QStringLiteral("-def"), QStringLiteral("-single"),
                       QStringLiteral("-required")},
                      kAsWritten, [this](int Index, const QString& V) {
                          switch (Index) {
                          case 0:
                              TextEdit->setText(FieldIn(V));
                              break;
                          case 1:
                              HintEdit->setText(FieldIn(V));
                              break;
                          case 2:
                              SetMemoText(DefMemo, FieldIn(V));
                              break;
                          case 3:
                              SingleCheck->setChecked(true);
                              break;
                          default:
                              ReqCheck->setChecked(true);
                              break;
                          }
                          return true;
                      });
}

// ---- check box ------------------------------------------------------------------

TMacroDlgCheckbox::TMacroDlgCheckbox(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgCheckbox", 1740, "Form Check Box", "form");
    OptionNames = FormOptionNames();
    TextEdit = MakeEdit(this, "TextEdit");
    HintEdit = MakeEdit(this, "HintEdit");
    CheckedMemo = MakeMemo(this, "CheckedMemo");
    UncheckedMemo = MakeMemo(this, "UncheckedMemo");
    DefCheck = Named(new QCheckBox(QStringLiteral("Default"), this), "DefCheck");
    SetTag(DefCheck, 1743);
    for (QWidget* w : std::initializer_list<QWidget*>{HintEdit, CheckedMemo, UncheckedMemo})
        AttachMacroMenu(w);
    AddLabeled(Named(MakeLabel(1700, "Text:"), "TntLabel1"), TextEdit);
    AddLabeled(Named(MakeLabel(1703, "Hint:"), "TntLabel4"), HintEdit);
    AddLabeled(Named(MakeLabel(1741, "Checked value:"), "TntLabel2"), CheckedMemo, 1);
    AddLabeled(Named(MakeLabel(1742, "Unchecked value:"), "TntLabel3"), UncheckedMemo, 1);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(DefCheck);
}

QString TMacroDlgCheckbox::GetParameters()
{
    const QString on = FieldOut(MemoText(CheckedMemo));
    const QString off = FieldOut(MemoText(UncheckedMemo));
    const QString vals = off.isEmpty() ? on : on + u'|' + off;
    return JoinOptions({{"-text ", FieldOut(TextEdit->text().left(256))},
                        {"-hint ", FieldOut(HintEdit->text())},
                        {"-vals ", vals},
                        {"-def ", DefCheck->isChecked() ? QStringLiteral("True") : QString()}});
}

void TMacroDlgCheckbox::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-text"), QStringLiteral("-hint"), QStringLiteral("-vals"), QStringLiteral("-def")},
                      kAsWritten, [this](int Index, const QString& V) {
                          if (Index == 0) {
                              TextEdit->setText(FieldIn(V));
                          } else if (Index == 1) {
                              HintEdit->setText(FieldIn(V));
                          } else if (Index == 2) {
                              const qsizetype bar = V.indexOf(u'|');
                              SetMemoText(CheckedMemo, FieldIn(bar < 0 ? V : V.left(bar)));
                              SetMemoText(UncheckedMemo, bar < 0 ? QString() : FieldIn(V.mid(bar + 1)));
                          } else {
                              DefCheck->setChecked(true);
                          }
                          return true;
                      });
}

// ---- combo box ------------------------------------------------------------------

TMacroDlgCombo::TMacroDlgCombo(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgCombo", 1750, "Form Combo Box", "form");
    OptionNames = FormOptionNames();
    setMinimumSize(Scaled(376), Scaled(392));
    TextEdit = MakeEdit(this, "TextEdit");
    ItemsMemo = MakeMemo(this, "ItemsMemo");
    ValMemo = MakeMemo(this, "ValMemo");
    DefEdit = MakeEdit(this, "DefEdit");
    HintEdit = MakeEdit(this, "HintEdit");
    ReqCheck = Named(new QCheckBox(QStringLiteral("Required"), this), "ReqCheck");
    SetTag(ReqCheck, 1701);
    for (QWidget* w : std::initializer_list<QWidget*>{ItemsMemo, ValMemo, DefEdit, HintEdit})
        AttachMacroMenu(w);
    AddLabeled(Named(MakeLabel(1700, "Text:"), "TextLbl"), TextEdit);
    auto* lists = new QGridLayout;
    lists->setHorizontalSpacing(Scaled(12));
    lists->setVerticalSpacing(Scaled(6));
    lists->addWidget(Named(MakeLabel(1751, "Items:"), "ItemsLbl"), 0, 0);
    lists->addWidget(Named(MakeLabel(1752, "Values:"), "ValLbl"), 0, 1);
    lists->addWidget(ItemsMemo, 1, 0);
    lists->addWidget(ValMemo, 1, 1);
    Body()->addSpacing(Scaled(12));
    Body()->addLayout(lists, 1);
    AddLabeled(Named(MakeLabel(1702, "Default:"), "DefLbl"), DefEdit);
    AddLabeled(Named(MakeLabel(1703, "Hint:"), "HintLbl"), HintEdit);
    Body()->addSpacing(Scaled(12));
    Body()->addWidget(ReqCheck);
}

QString TMacroDlgCombo::GetParameters()
{
    QString t = JoinOptions({{"-text ", FieldOut(TextEdit->text().left(256))},
                             {"-hint ", FieldOut(HintEdit->text())},
                             {"-items ", FieldOut(JoinedLines(ItemsMemo))},
                             {"-vals ", FieldOut(JoinedLines(ValMemo))},
                             {"-def ", FieldOut(DefEdit->text())}});
    if (ReqCheck->isChecked())
        t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("-required");
    return t;
}

void TMacroDlgCombo::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value,
                      {QStringLiteral("-text"), QStringLiteral("-hint"), QStringLiteral("-def"), QStringLiteral("-items"),
                       QStringLiteral("-vals"), QStringLiteral("-required")},
                      kAsWritten, [this](int Index, const QString& V) {
                          QString v = FieldIn(V);
                          switch (Index) {
                          case 0:
                              TextEdit->setText(v);
                              break;
                          case 1:
                              HintEdit->setText(v);
                              break;
                          case 2:
                              DefEdit->setText(v);
                              break;
                          case 3:
                          case 4:
                              SetMemoText(Index == 3 ? ItemsMemo : ValMemo, v.replace(u'|', u'\n'));
                              break;
                          default:
                              ReqCheck->setChecked(true);
                              break;
                          }
                          return true;
                      });
}

// ---- balloon --------------------------------------------------------------------

TMacroDlgBubble::TMacroDlgBubble(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgBubble", 1685, "Balloon", "balloon");
    OptionNames = {QStringLiteral("-text"), QStringLiteral("-title"), QStringLiteral("-onclick")};
    setMinimumSize(Scaled(270), Scaled(320));
    TitleEdit = MakeEdit(this, "TitleEdit");
    TextMemo = MakeMemo(this, "TextMemo");
    OnClickMemo = MakeMemo(this, "OnClickMemo");
    for (QWidget* w : std::initializer_list<QWidget*>{TitleEdit, TextMemo, OnClickMemo})
        AttachMacroMenu(w);
    AddLabeled(Named(MakeLabel(1687, "Title:"), "TntLabel2"), TitleEdit);
    AddLabeled(Named(MakeLabel(1686, "Text:"), "TextLbl"), TextMemo, 1);
    AddLabeled(Named(MakeLabel(1684, "OnClick:"), "ClickLbl"), OnClickMemo, 1);
}

QString TMacroDlgBubble::GetParameters()
{
    QString t;
    for (const auto& [name, value] : {std::pair{" -title ", FieldOut(TitleEdit->text().left(256))},
                                      std::pair{" -text ", FieldOut(MemoText(TextMemo))},
                                      std::pair{" -onclick ", FieldOut(MemoText(OnClickMemo))}})
        if (!value.isEmpty())
            t += QLatin1String(name) + value;
    return t;
}

void TMacroDlgBubble::SetParameters(const QString& Value)
{
    ScanDialogOptions(Value, {QStringLiteral("-text"), QStringLiteral("-title"), QStringLiteral("-onclick")}, {},
                      [this](int Index, const QString& V) {
                          if (Index == 0)
                              SetMemoText(TextMemo, FieldIn(V));
                          else if (Index == 1)
                              TitleEdit->setText(FieldIn(V));
                          else
                              SetMemoText(OnClickMemo, FieldIn(V));
                          return true;
                      });
}
