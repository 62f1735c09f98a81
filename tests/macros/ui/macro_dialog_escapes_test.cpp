// Field values that hold the command's own option names, braces, quotes and other
// characters of the language: each dialog writes them so that the command and the
// dialog read back the same value.
#include "MacroDialogFixture.h"
#include "macros/MacroMail.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QString FieldText(const QWidget* W)
{
    if (auto* e = qobject_cast<const QLineEdit*>(W))
        return e->text();
    if (auto* m = qobject_cast<const QPlainTextEdit*>(W))
        return m->toPlainText();
    if (auto* c = qobject_cast<const QComboBox*>(W))
        return c->currentText();
    return QStringLiteral("<no text field>");
}

void SetFieldText(QWidget* W, const QString& Text)
{
    if (auto* e = qobject_cast<QLineEdit*>(W))
        e->setText(Text);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(W))
        m->setPlainText(Text);
    else if (auto* c = qobject_cast<QComboBox*>(W))
        c->setEditText(Text);
}

// A value with option names of the command (its first and last, alone and inside a
// word), stray and nested braces, an unclosed command, quotes and shell characters.
QString AwkwardValue(const QStringList& Names)
{
    const QString first = Names.value(0).trimmed();
    const QString last = Names.value(Names.size() - 1).trimmed();
    return QStringLiteral("a}b {x} \"q\" $(id) ") + first.toUpper() + QStringLiteral(" up") + last +
           QStringLiteral("x {#date -f ") + first + QStringLiteral("} {#open");
}

struct TFieldCase {
    int Row;
    const char* Field;
    const char* Setup = nullptr; // "Name=text" fills another field first; "Name" checks a button
    const char* Prefix = "";     // what the field's value must begin with
};

// The free-text fields of the dialogs, by command row and object name.
const TFieldCase kFields[] = {
    {0, "DescEdit"},     {0, "DefEdit"},      {14, "HeadEdit"},     {15, "HeadEdit"},     {15, "MsgMemo"},
    {41, "TextEdit"},    {42, "TextEdit"},    {42, "HintEdit"},     {42, "LinkEdit"},     {44, "TextEdit"},
    {44, "HintEdit"},    {44, "DefMemo"},     {45, "TextEdit"},     {45, "HintEdit"},     {47, "TextEdit"},
    {47, "HintEdit"},    {47, "DefEdit"},     {63, "TitleEdit"},    {63, "TextMemo"},     {17, "DescEdit"},
    {17, "ContentMemo"}, {6, "ToEdit"},       {6, "SubjEdit"},      {6, "BodyMemo"},      {6, "AttachEdit"},
    {70, "UsrEdit"},     {72, "UsrEdit"},     {72, "PassEdit"},     {79, "FromEdit"},     {18, "PathEdit"},
    {18, "ParamEdit", "PathEdit=/bin/true"}, {18, "DirEdit", "PathEdit=/bin/true"}, {21, "UrlEdit", nullptr, "https://example.org/"},      {23, "WndEdit"},      {30, "StrEdit"},
    {35, "StrEdit"},     {35, "SubStrEdit"},  {34, "StrEdit"},      {34, "OldEdit"},      {34, "NewEdit"},
    {51, "IfEdit"},      {51, "ValEdit"},     {51, "ThenEdit"},     {51, "ElseEdit"},     {52, "TextMemo"},
    {52, "ParentCombo"}, {81, "TitleEdit", "TypeGroup2"}, {81, "CharMemo", "TypeGroup1"},   {29, "StrEdit"},
};

TEST_F(MacroDialogsTest, FieldValuesWithOptionNamesAndBracesReadBackTheSame)
{
    MailSettings().Method = 1;
    for (const TFieldCase& c : kFields) {
        const QString where = QStringLiteral("row %1 %2").arg(c.Row).arg(QLatin1String(c.Field));
        QString value;
        QString written;
        SetMacroDialogRunner([&](TMacroInsertDialog& D, int) {
            QWidget* f = D.findChild<QWidget*>(QLatin1String(c.Field));
            EXPECT_NE(f, nullptr) << where.toStdString();
            if (!f)
                return int(QDialog::Rejected);
            if (c.Setup) {
                const QString setup = QString::fromLatin1(c.Setup);
                const QString name = setup.section(u'=', 0, 0);
                if (auto* b = D.findChild<QAbstractButton*>(name))
                    b->setChecked(true);
                else if (QWidget* other = D.findChild<QWidget*>(name))
                    SetFieldText(other, setup.section(u'=', 1));
                else
                    ADD_FAILURE() << "no " << c.Setup << " in " << where.toStdString();
            }
            SetFieldText(f, QLatin1String(c.Prefix) +
                                AwkwardValue(D.OptionNames.isEmpty() ? QStringList{QStringLiteral("-x")} : D.OptionNames));
            value = FieldText(f); // as the field holds it (some fields are shorter)
            written = D.GetParameters();
            return int(QDialog::Accepted);
        });
        RunMacroInsertDialog(c.Row, QString());
        QString back;
        SetMacroDialogRunner([&](TMacroInsertDialog& D, int) {
            back = FieldText(D.findChild<QWidget*>(QLatin1String(c.Field)));
            return int(QDialog::Rejected);
        });
        EXPECT_EQ(RunMacroInsertDialog(c.Row, written), QString()) << where.toStdString();
        // (Fields written as lines end with a line break.)
        EXPECT_EQ(back.trimmed(), value) << where.toStdString() << "\n  written: " << written.toStdString();
    }
}

} // namespace
