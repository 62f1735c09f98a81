// A walk over the whole command table: every row that has an insert dialog opens it,
// reads an example command of the row into the controls, and writes from the
// controls the same text again; rows without a dialog are inserted bare.
#include "MacroDialogFixture.h"
#include "macros/MacroMail.h"
#include "platform/sim/SimDesktop.h"

#include <QSet>

namespace {

struct TRowExample {
    int Row;
    const char* Arguments;
};

// One example per row with a dialog, written as the dialog writes it.
const TRowExample kExamples[] = {
    {0, "-head Customer name -def Jane Doe -single"},
    {2, "65"},
    {3, "50"},
    {4, "1578.5*1.19 -digits 2 -round 3"},
    {5, "telephoneNumber"},
    {6, "-to T -subject S -body B1\r\nB2 -send"},
    {7, "-copy"},
    {9, "text {#date}"},
    {10, "sig"},
    {11, "-f dd.mm.yyyy -s 1M"},
    {14, "-f yyyy -head Pick a year"},
    {15, "-head Send now? -text The report is ready."},
    {16, "-var count -value 3 -inc 2"},
    {17, "-description D -content C\r\n -autotext x -folder f"},
    {18, "-file \"/usr/bin/my tool\" -params \"a b\" -workdir \"/tmp/\""},
    {19, "/home/anna/letter.odt"},
    {20, "/select, \"/tmp/a b\""},
    {21, "https://example.org -wait -timeout 5000"},
    {22, "%HOME%"},
    {23, "Editor -windowstate maximize"},
    {24, "2000"},
    {25, "abc"},
    {26, "-method kbk"},
    {27, "/home/anna/notes.txt"},
    {28, "/home/anna/logo.png"},
    {29, "abc {#clipboard}"},
    {30, "text -from 2 -count 3"},
    {31, " x "},
    {32, " x"},
    {33, "x "},
    {34, "a b -oldtext a -newtext c"},
    {35, "hello -substr l"},
    {36, "ABC"},
    {37, "abc"},
    {38, "ABC"},
    {39, "abc"},
    {40, "CTRL {#SHIFT {#F5 -count 2}}"},
    {41, "-text Order -width 300"},
    {42, "-text Please fill in:"},
    {44, "-text Name -def Jane -single"},
    {45, "-text Express -vals yes|no -def True"},
    {47, "-text Size -items Small|Medium|Large -vals S|M|L -def M"},
    {48, "00000409"},
    {51, "-if {#input} >= 5 -then big -else small"},
    {52, "a,b\r\n -delim , -folder fld"},
    {56, "RIGHTMOUSEBUTTON"},
    {57, "-x 3 -y 5"},
    {63, " -title Quillet -text Saved"},
    {70, "-usr me -apikey K -url https://example.org/a"},
    {71, "{#date} text"},
    {72, "-usr me -pass pw -text Hello"},
    {73, "/home/anna/letter.docx"},
    {74, "/home/anna/letter.rtf"},
    {75, "/home/anna/page.html"},
    {76, "/home/anna/any.txt"},
    {77, "/home/anna/words.dic -readonly"},
    {79, "-text Guten Tag -fromlang de -tolang en"},
    {81, "-window *Editor* -timeout 5000"},
    {82, "-app S -topic T -item I\r\n"},
    {83, "-app S -topic T -macro M\r\n"},
    {84, "-app S -topic T -item I -data D\r\n"},
    {85, "ABC DEF"},
    {86, "abc def"},
};

TEST_F(MacroDialogsTest, EveryDialogRowWritesItsExampleBack)
{
    TSimDesktop sim; // the keyboard layouts of the layout dialog
    sim.Install();
    MailSettings().Method = 1;
    QSet<int> withDialog;
    for (const TRowExample& e : kExamples) {
        withDialog.insert(e.Row);
        const QString arguments = QString::fromUtf8(e.Arguments);
        QString written;
        SetMacroDialogRunner([&](TMacroInsertDialog& Dialog, int) {
            written = Dialog.GetParameters();
            return int(QDialog::Accepted);
        });
        const QString keyword = MacroCommandRow(e.Row)->Keyword;
        EXPECT_EQ(RunMacroInsertDialog(e.Row, arguments),
                  QStringLiteral("{#") + keyword + (keyword.isEmpty() ? QString() : QStringLiteral(" ")) + arguments + u'}')
            << e.Row;
        EXPECT_EQ(written, arguments) << e.Row;
    }
    EXPECT_EQ(withDialog.size(), 63);
    // Every other row is inserted bare.
    for (int row = 0; row <= 86; ++row) {
        const TMacroCommandRec* r = MacroCommandRow(row);
        EXPECT_EQ(HasMacroInsertDialog(row), withDialog.contains(row)) << row;
        if (r && !withDialog.contains(row)) {
            EXPECT_EQ(RunMacroInsertDialog(row, QString()), QStringLiteral("{#") + r->Keyword + u'}') << row;
        }
    }
}

// Values no control can hold whole (a very long text, a nested command left open,
// a lone brace), opened in every dialog and confirmed without a change, come back
// as they were; the controls still read them without stopping.
TEST_F(MacroDialogsTest, EveryDialogKeepsValuesItsControlsCannotHold)
{
    TSimDesktop sim;
    sim.Install();
    MailSettings().Method = 1;
    const QString longText(10000, u'x');
    for (const TRowExample& e : kExamples) {
        const QString example = QString::fromUtf8(e.Arguments);
        const QString values[] = {
            longText,
            example + u' ' + longText,
            QStringLiteral("a {#input -head b"),
            example + QStringLiteral(" {#input -head b"),
            QStringLiteral("}"),
        };
        for (const QString& arguments : values) {
            SCOPED_TRACE(arguments.left(60).toStdString());
            bool shown = false;
            SetMacroDialogRunner([&](TMacroInsertDialog& Dialog, int) {
                shown = true;
                (void)Dialog.GetParameters();
                return int(QDialog::Accepted);
            });
            const QString keyword = MacroCommandRow(e.Row)->Keyword;
            EXPECT_EQ(RunMacroInsertDialog(e.Row, arguments),
                      QStringLiteral("{#") + keyword + (keyword.isEmpty() ? QString() : QStringLiteral(" ")) + arguments + u'}')
                << e.Row;
            EXPECT_TRUE(shown) << e.Row;
        }
    }
}

} // namespace
