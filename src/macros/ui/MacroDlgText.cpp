#include "macros/ui/MacroDlgText.h"

#include "core/StrParseU.h"
#include "macros/MacroDialogData.h"
#include "macros/MacroDialogText.h"
#include "macros/ui/MacroDlgWidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

namespace {
// The text before the options without the blank the dialog writes before them.
QString WithoutSeparator(QString Positional, const QString& Whole)
{
    if (Positional.size() < Whole.size() && Positional.endsWith(u' '))
        Positional.chop(1);
    return Positional;
}
} // namespace

// ---- one text -------------------------------------------------------------------

TMacroDlgText::TMacroDlgText(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgText", 0, "", "stringoperations");
    setMinimumSize(Scaled(272), Scaled(150));
    StrEdit = MakeMemo(this, "StrEdit");
    AttachMacroMenu(StrEdit);
    AddLabeled(Named(MakeLabel(1476, "Text:"), "TextLbl"), StrEdit, 1);
}

QString TMacroDlgText::GetParameters()
{
    return FieldOut(MemoText(StrEdit));
}

void TMacroDlgText::SetParameters(const QString& Value)
{
    if (!Value.isEmpty())
        SetMemoText(StrEdit, FieldIn(Value));
}

// ---- substring ------------------------------------------------------------------

TMacroDlgTextCopy::TMacroDlgTextCopy(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgTextCopy", 1490, "Substring", "stringoperations");
    OptionNames = {QStringLiteral("-from"), QStringLiteral("-count"), QStringLiteral("-tod"), QStringLiteral("-to")};
    StrEdit = MakeMemo(this, "StrEdit");
    AttachMacroMenu(StrEdit);
    AddLabeled(Named(MakeLabel(1492, "Text:"), "TextLbl"), StrEdit, 1);
    FromEdit = MakeNumber(this, "FromEdit", 1, std::numeric_limits<int>::max(), 1);
    CountEdit = MakeNumber(this, "CountEdit", 1, std::numeric_limits<int>::max(), 1);
    auto* row = new QHBoxLayout;
    row->setSpacing(Scaled(6));
    row->addWidget(Named(MakeLabel(1493, "From:"), "FromLbl"));
    row->addWidget(FromEdit);
    row->addSpacing(Scaled(12));
    row->addWidget(Named(MakeLabel(1494, "Count:"), "CountLbl"));
    row->addWidget(CountEdit);
    row->addStretch(1);
    Body()->addSpacing(Scaled(12));
    Body()->addLayout(row);
}

QString TMacroDlgTextCopy::GetParameters()
{
    return FieldOut(MemoText(StrEdit)) + QStringLiteral(" -from ") + QString::number(FromEdit->value()) +
           QStringLiteral(" -count ") + QString::number(CountEdit->value());
}

void TMacroDlgTextCopy::SetParameters(const QString& Value)
{
    const QString text = ScanDialogOptions(
        Value, {QStringLiteral("-from"), QStringLiteral("-count"), QStringLiteral(" -tod"), QStringLiteral(" -to")}, {},
        [this](int Index, const QString& V) {
            (Index == 0 ? FromEdit : CountEdit)->setValue(DialogNumber(V, 1));
            return true;
        });
    SetMemoText(StrEdit, FieldIn(WithoutSeparator(text, Value)));
}

// ---- position -------------------------------------------------------------------

TMacroDlgTextPos::TMacroDlgTextPos(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgTextPos", 1495, "Position", "stringoperations");
    OptionNames = {QStringLiteral("-substr")};
    StrEdit = MakeMemo(this, "StrEdit");
    SubStrEdit = MakeMemo(this, "SubStrEdit");
    AttachMacroMenu(StrEdit);
    AttachMacroMenu(SubStrEdit);
    AddLabeled(Named(MakeLabel(1497, "Text:"), "TextLbl"), StrEdit, 2);
    AddLabeled(Named(MakeLabel(1498, "Search for:"), "SubLbl"), SubStrEdit, 1);
}

QString TMacroDlgTextPos::GetParameters()
{
    return FieldOut(MemoText(StrEdit)) + QStringLiteral(" -substr ") + FieldOut(MemoText(SubStrEdit));
}

void TMacroDlgTextPos::SetParameters(const QString& Value)
{
    const QString text = ScanDialogOptions(Value, {QStringLiteral(" -substr ")}, {.Trim = false},
                                           [this](int, const QString& V) {
                                               SetMemoText(SubStrEdit, FieldIn(V));
                                               return true;
                                           });
    SetMemoText(StrEdit, FieldIn(text));
}

// ---- replace --------------------------------------------------------------------

TMacroDlgTextReplace::TMacroDlgTextReplace(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TMacroDlgTextReplace", 1500, "Replace", "stringoperations");
    OptionNames = {QStringLiteral("-oldtext"), QStringLiteral("-newtext")};
    StrEdit = MakeMemo(this, "StrEdit");
    AttachMacroMenu(StrEdit);
    AddLabeled(Named(MakeLabel(1502, "Text:"), "TextLbl"), StrEdit, 1);
    OldEdit = Named(new QLineEdit(this), "OldEdit");
    NewEdit = Named(new QLineEdit(this), "NewEdit");
    AttachMacroMenu(OldEdit);
    AttachMacroMenu(NewEdit);
    AddRows({{Named(MakeLabel(1503, "Old text:"), "OldLbl"), OldEdit}, {Named(MakeLabel(1504, "New text:"), "NewLbl"), NewEdit}});
}

QString TMacroDlgTextReplace::GetParameters()
{
    return FieldOut(MemoText(StrEdit)) + QStringLiteral(" -oldtext ") + FieldOut(OldEdit->text()) +
           QStringLiteral(" -newtext ") + FieldOut(NewEdit->text());
}

void TMacroDlgTextReplace::SetParameters(const QString& Value)
{
    const QString text =
        ScanDialogOptions(Value, {QStringLiteral(" -oldtext"), QStringLiteral(" -newtext")}, {.Trim = false},
                          [this](int Index, const QString& V) {
                              (Index == 0 ? OldEdit : NewEdit)->setText(FieldIn(V));
                              return true;
                          });
    SetMemoText(StrEdit, FieldIn(text));
}

// ---- condition ------------------------------------------------------------------

TCondDlg::TCondDlg(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TCondDlg", 1540, "Condition", "asc");
    OptionNames = {QStringLiteral("-if"), QStringLiteral("-then"), QStringLiteral("-else")};
    setMinimumSize(Scaled(290), Scaled(290));
    IfEdit = MakeMemo(this, "IfEdit");
    ValEdit = MakeMemo(this, "ValEdit");
    ThenEdit = MakeMemo(this, "ThenEdit");
    ElseEdit = MakeMemo(this, "ElseEdit");
    SignCombo = Named(new QComboBox(this), "SignCombo");
    SignCombo->addItems({QStringLiteral("="), QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("!="),
                         QStringLiteral(">="), QStringLiteral("<=")});
    SignCombo->setCurrentIndex(0);
    for (QPlainTextEdit* m : {IfEdit, ValEdit, ThenEdit, ElseEdit})
        AttachMacroMenu(m);
    AddLabeled(Named(MakeLabel(1541, "If"), "IfLbl"), IfEdit, 1);
    auto* sign = new QHBoxLayout;
    sign->addWidget(SignCombo);
    sign->addStretch(1);
    Body()->addSpacing(Scaled(6));
    Body()->addLayout(sign);
    Body()->addSpacing(Scaled(6));
    Body()->addWidget(ValEdit, 1);
    AddLabeled(Named(MakeLabel(1543, "Then"), "ThenLbl"), ThenEdit, 1);
    AddLabeled(Named(MakeLabel(1544, "Else"), "ElseLbl"), ElseEdit, 1);
}

QString TCondDlg::GetParameters()
{
    QString t = QStringLiteral("-if ") + FieldOut(MemoText(IfEdit)) + u' ' + SignCombo->currentText() + u' ' +
                FieldOut(MemoText(ValEdit)) + QStringLiteral(" -then ") + FieldOut(MemoText(ThenEdit));
    if (!MemoText(ElseEdit).isEmpty())
        t += QStringLiteral(" -else ") + FieldOut(MemoText(ElseEdit));
    return t;
}

void TCondDlg::SetParameters(const QString& Value)
{
    // Read as the command reads it: the condition after "-if" up to the first
    // "-then", the operator only there, the else part after the first "-else"
    // behind it. Nested commands are skipped whole.
    QString s = Value;
    const qsizetype ifPos = FindTopLevel(s, u"-if");
    if (ifPos >= 0)
        s = s.mid(ifPos + 3);
    const qsizetype thenPos = FindTopLevel(s, u"-then");
    QString condition = thenPos >= 0 ? s.left(thenPos) : s;
    QString rest = thenPos >= 0 ? s.mid(thenPos + 5) : QString();
    if (thenPos < 0) {
        const qsizetype elsePos = FindTopLevel(condition, u"-else");
        if (elsePos >= 0) {
            rest = condition.mid(elsePos);
            condition.truncate(elsePos);
        }
    }
    const qsizetype elsePos = FindTopLevel(rest, u"-else");
    SetMemoText(ThenEdit, FieldIn(TrimDialogValue(elsePos >= 0 ? QStringView(rest).left(elsePos) : QStringView(rest))));
    SetMemoText(ElseEdit, elsePos >= 0 ? FieldIn(TrimDialogValue(QStringView(rest).mid(elsePos + 5))) : QString());
    static const char16_t* const ops[] = {u"<=", u">=", u"!=", u"<", u">", u"="};
    for (const char16_t* op : ops) {
        const QStringView o(op);
        const qsizetype at = FindTopLevel(condition, o);
        if (at < 0)
            continue;
        SignCombo->setCurrentIndex(SignCombo->findText(o.toString()));
        SetMemoText(IfEdit, FieldIn(TrimDialogValue(QStringView(condition).left(at))));
        SetMemoText(ValEdit, FieldIn(TrimDialogValue(QStringView(condition).mid(at + o.size()))));
        return;
    }
    SetMemoText(IfEdit, QString());
    SetMemoText(ValEdit, QString());
}

// ---- explode --------------------------------------------------------------------

TExplodeForm::TExplodeForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TExplodeForm", 1545, "Explode", "setphrase");
    OptionNames = {QStringLiteral("-delim"), QStringLiteral("-folder")};
    TextMemo = MakeMemo(this, "TextMemo");
    DelimEdit = Named(new QLineEdit(this), "DelimEdit");
    ParentCombo = Named(new QComboBox(this), "ParentCombo");
    ParentCombo->setEditable(true);
    AttachMacroMenu(TextMemo);
    AttachMacroMenu(DelimEdit);
    AddLabeled(Named(MakeLabel(1546, "Text:"), "TntLabel4"), TextMemo, 1);
    AddLabeled(Named(MakeLabel(1547, "Delimiters:"), "TntLabel3"), DelimEdit);
    AddLabeled(Named(MakeLabel(1548, "Parent folder:"), "TntLabel1"), ParentCombo);
}

void TExplodeForm::OnShowPrepare()
{
    const QString current = ParentCombo->currentText();
    ParentCombo->clear();
    ParentCombo->addItems(MacroDialogAutotexts(false));
    ParentCombo->setEditText(current);
}

QString TExplodeForm::GetParameters()
{
    QString t = FieldOut(MemoLinesText(TextMemo));
    for (const auto& [name, value] : {std::pair{"-delim ", DelimEdit->text()}, std::pair{"-folder ", ParentCombo->currentText()}}) {
        if (value.isEmpty())
            continue;
        if (!t.isEmpty())
            t += u' ';
        t += QLatin1String(name) + FieldOut(value);
    }
    return t;
}

void TExplodeForm::SetParameters(const QString& Value)
{
    const QString text = ScanDialogOptions(Value, {QStringLiteral("-delim"), QStringLiteral("-folder")}, {},
                                     [this](int Index, const QString& V) {
                                         if (Index == 0)
                                             DelimEdit->setText(FieldIn(V));
                                         else
                                             ParentCombo->setEditText(FieldIn(V));
                                         return true;
                                     });
    SetMemoText(TextMemo, FieldIn(WithoutSeparator(text, Value)));
}

// ---- character ------------------------------------------------------------------

TAscForm::TAscForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TAscForm", 1205, "ASCII Character", "asc");
    SetTip(1207, "Inserts the character with the given code.");
    CharCombo = Named(new QComboBox(this), "CharCombo");
    CharCombo->setEditable(true);
    CharCombo->setMaxVisibleItems(20);
    CharCombo->setInsertPolicy(QComboBox::NoInsert);
    for (int code = 33; code <= 255; ++code)
        CharCombo->addItem(QString::number(code) + QStringLiteral("  ") + AnsiToString(QByteArray(1, char(code))));
    CharCombo->setCurrentIndex(-1);
    CharCombo->setEditText(QString());
    // A chosen entry leaves just its character in the field.
    connect(CharCombo, &QComboBox::activated, this, [this](int Index) {
        const QString entry = CharCombo->itemText(Index);
        CharCombo->setEditText(entry.right(1));
    });
    connect(CharCombo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& Text) {
        if (Text.size() > 1)
            CharCombo->setEditText(Text.right(1));
    });
    AddLabeled(Named(MakeLabel(1206, "Character:"), "CharLbl"), CharCombo);
}

QString TAscForm::GetParameters()
{
    const QString text = CharCombo->currentText();
    if (text.isEmpty())
        return QString();
    const QByteArray ansi = StringToAnsi(QStringView(text).left(1));
    return ansi.isEmpty() ? QString() : QString::number(quint8(ansi.at(0)));
}

void TAscForm::SetParameters(const QString& Value)
{
    if (Value.isEmpty())
        return;
    const int code = DialogNumber(Value, 33);
    CharCombo->setEditText(AnsiToString(QByteArray(1, char(code & 0xFF))));
}

// ---- random number --------------------------------------------------------------

TRndForm::TRndForm(QWidget* Parent) : TMacroInsertDialog(Parent)
{
    SetForm("TRndForm", 1245, "Random Number", "rnd");
    SetTip(1246, "Output random value between 0 and X");
    ValueEdit = MakeNumber(this, "ValueEdit", 1, std::numeric_limits<int>::max(), 1);
    AddLabeled(nullptr, ValueEdit);
}

QString TRndForm::GetParameters()
{
    return QString::number(ValueEdit->value());
}

void TRndForm::SetParameters(const QString& Value)
{
    if (!Value.isEmpty())
        ValueEdit->setValue(DialogNumber(Value, 100));
}
