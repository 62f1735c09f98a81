// The insert-macro dialogs on the offscreen platform, driven through the driver:
// new commands, reading existing commands back, writing them again, cancelling.
#include "core/FTLanguage.h"
#include "core/ui/FTLanguageWidgets.h"
#include "macros/MacroDialogData.h"
#include "macros/ui/MacroDlgDate.h"
#include "macros/ui/MacroDlgInput.h"
#include "macros/ui/MacroDlgKeys.h"
#include "macros/ui/MacroDlgPhrase.h"
#include "macros/ui/MacroDlgShell.h"
#include "macros/ui/MacroDlgText.h"
#include "macros/ui/MacroInsertDialog.h"
#include "MacroDialogFixture.h"
#include "platform/sim/SimDesktop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// An existing command, opened and confirmed without a change, comes back as it was,
// also where the controls cannot hold all of it.
TEST_F(MacroDialogsTest, UnchangedOkKeepsTheCommand)
{
    struct Case {
        int Row;
        const char* Arguments;
    } cases[] = {
        {11, "-f dd.mm.yyyy -s 1M"}, {11, "-f hh:nn -r 10"}, {11, "-d"}, {11, "-f 'custom' yy -s 1D2H -rp 30"},
        {14, "-f yyyy -s 3M -head Pick -manual"}, {4, "1+2 -digits 2 -round 3 -decimalmark , -thousands ."},
        {4, "2*{#input -head n} -auto"}, {29, "abc {#clipboard}"}, {9, "x"}, {30, "text -from 2 -to 4"},
        {35, "hello -substr l"}, {34, "a b -oldtext a  -newtext c"}, {51, "-if {#input} >= 5 -then big -else small"},
        {52, "a,b -delim , -folder fld"}, {2, "65"}, {3, "50"}, {10, "btw -item 3"},
        {17, "-description D -content C -autotext x -folder f"}, {16, "-var v -value 3 -inc 2"},
        {7, "-COPY"}, {26, "-method KBK"}, {24, "20000"}, {57, "-y 5 -x 3"}, {0, "-def x -head  Name"},
        {15, "-text T -ok go"}, {41, "-width 100"}, {45, "-vals a"}, {63, "-text t"},
    };
    for (const Case& c : cases) {
        const QString args = QString::fromLatin1(c.Arguments);
        const QString expected = QStringLiteral("{#") + MacroCommandRow(c.Row)->Keyword + u' ' + args + u'}';
        EXPECT_EQ(Run(c.Row, args), expected) << c.Row << " " << c.Arguments;
    }
}

TEST_F(MacroDialogsTest, NewCommandsStartFromTheirDefaults)
{
    struct Case {
        int Row;
        const char* Expected;
    } cases[] = {
        {11, "{#datetime -f dd.mm.yyyy}"},
        {14, "{#calendar -f dd.mm.yyyy -head Choose a date}"},
        {4, "{#calc }"},
        {29, "{#length }"},
        {30, "{#substr  -from 1 -count 1}"},
        {35, "{#pos  -substr }"},
        {34, "{#replace  -oldtext  -newtext }"},
        {51, "{#cond -if  =  -then }"},
        {52, "{#explode }"},
        {2, "{#asc }"},
        {3, "{#rnd 1}"},
        {10, "{#insert }"},
        {17, "{#setphrase }"},
        {16, "{#setvar -var  -value 0 -inc 0}"},
        {7, "{#clipboard -paste}"},
        {26, "{#pasteoptions }"},
        {24, "{#sleep 3000}"},
        {57, "{#mouseposition -x 0 -y 0}"},
        {56, "{#LEFTMOUSEBUTTON}"},
        {40, ""},  // no key chosen: nothing
        {0, "{#input }"},
        {15, "{#msgbox }"},
        {41, "{#form }"},
        {42, "{#formtext }"},
        {44, "{#formeditbox }"},
        {45, "{#formcheckbox }"},
        {47, "{#formcombobox }"},
        {63, "{#balloon }"},
        {12, "{#date}"},   // no dialog: the bare command
        {8, "{#insertclipboard}"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.Row, QString()), QString::fromLatin1(c.Expected)) << c.Row;
}

TEST_F(MacroDialogsTest, CancelAndRowsOutsideTheTableGiveNothing)
{
    for (int row : {11, 14, 4, 29, 51, 10, 16})
        EXPECT_EQ(Run(row, QStringLiteral("-f yyyy"), {}, false), QString()) << row;
    for (int row : {-1, 62, 87, 1000})
        EXPECT_EQ(Run(row, QString()), QString()) << row;
}

TEST_F(MacroDialogsTest, DateTimeReadsItsOptions)
{
    struct Case {
        const char* Arguments;
        int Preset;    // selected list row
        int DateUnit;  // date shift box
        int DateShift;
        int TimeUnit;
        int TimeShift;
        bool Round;
        int RoundItem;
        bool Positive;
    } cases[] = {
        {"-f dd.mm.yyyy", 0, 0, 0, 0, 0, false, 0, false},
        {"-f DD.MM.YYYY -s 1M", 0, 3, 1, 0, 0, false, 0, false},
        {"-f yyyy -s -2w+3H", 6, 1, -2, 0, 3, false, 0, false},
        {"-f custom -s 5D1Y2N", -1, 4, 1, 1, 2, false, 0, false},
        {"-f hh:nn -r 45", 18, 0, 0, 0, 0, true, 1, false},
        {"-rp 90 -f yy", 7, 0, 0, 0, 0, true, 2, true},
        {"-d -r 10", 15, 0, 0, 0, 0, false, 0, false},
        {"-w -r x", 16, 0, 0, 0, 0, false, 0, false},
        {"-f d -s 7", 14, 0, 0, 0, 0, false, 0, false},  // a number without its unit is ignored
    };
    for (const Case& c : cases) {
        Run<TDateTimeForm>(11, QString::fromLatin1(c.Arguments), [&](TDateTimeForm& d) {
            EXPECT_EQ(d.FormatList->currentRow(), c.Preset) << c.Arguments;
            EXPECT_EQ(d.DtShCombo->currentIndex(), c.DateUnit) << c.Arguments;
            EXPECT_EQ(d.DtShEdit->value(), c.DateShift) << c.Arguments;
            EXPECT_EQ(d.TimeShCombo->currentIndex(), c.TimeUnit) << c.Arguments;
            EXPECT_EQ(d.TimeShEdit->value(), c.TimeShift) << c.Arguments;
            EXPECT_EQ(d.RoundCheck->isChecked(), c.Round) << c.Arguments;
            EXPECT_EQ(d.RoundCombo->currentIndex(), c.RoundItem) << c.Arguments;
            EXPECT_EQ(d.PosRoundCheck->isChecked(), c.Positive) << c.Arguments;
            EXPECT_EQ(d.FormatEdit->text(), QString::fromLatin1(c.Arguments)) << c.Arguments;
        });
    }
}

TEST_F(MacroDialogsTest, DateTimeControlsWriteTheText)
{
    const QString r = Run<TDateTimeForm>(11, QString(), [](TDateTimeForm& d) {
        d.FormatList->setCurrentRow(6);
        emit d.FormatList->itemClicked(d.FormatList->currentItem());
        d.DtShEdit->setValue(2);
        d.DtShCombo->setCurrentIndex(3);
        d.TimeShEdit->setValue(-1);
        d.RoundCheck->setChecked(true);
        d.RoundCombo->setCurrentIndex(2);
        EXPECT_TRUE(d.PosRoundCheck->isEnabled());
        EXPECT_FALSE(d.PreviewLbl->text().isEmpty());
        // Typing the text moves the controls.
        d.FormatEdit->setText(QStringLiteral("-f yy -s 4Y"));
        EXPECT_EQ(d.DtShCombo->currentIndex(), 4);
        EXPECT_EQ(d.DtShEdit->value(), 4);
        EXPECT_EQ(d.FormatList->currentRow(), 7);
        EXPECT_EQ(d.PreviewLbl->text(), QString::number(QDate::currentDate().addYears(4).year() % 100).rightJustified(2, u'0'));
        d.FormatEdit->setText(QStringLiteral("-f yyyy -s 1D -r 15"));
    });
    EXPECT_EQ(r, QStringLiteral("{#datetime -f yyyy -s 1D -r 15}"));
    EXPECT_EQ(Run<TDateTimeForm>(11, QString(), [](TDateTimeForm& d) {
                  d.DtShEdit->setValue(2);
                  d.DtShCombo->setCurrentIndex(3);
                  d.TimeShEdit->setValue(-1);
                  d.RoundCheck->setChecked(true);
                  d.PosRoundCheck->setChecked(true);
                  d.RoundCombo->setCurrentIndex(2);
              }),
              QStringLiteral("{#datetime -f dd.mm.yyyy -s 2M-1H -rp 60}"));
}

TEST_F(MacroDialogsTest, CalendarReadsItsOptions)
{
    Run<TCalendarForm>(14, QStringLiteral("-f dd.mm.yyyy -head Day -f yyyy"), [](TCalendarForm& d) {
        // The rightmost "-f" runs to the end; the leftmost one is read last and wins.
        EXPECT_EQ(d.FormatList->currentRow(), 0);
    });
    Run<TCalendarForm>(14, QStringLiteral("-head Day -f yyyy"), [](TCalendarForm& d) {
        EXPECT_EQ(d.FormatList->currentRow(), 6);
        EXPECT_EQ(d.HeadEdit->text(), QStringLiteral("Day"));
        EXPECT_TRUE(d.CurRadio->isChecked());
    });
    Run<TCalendarForm>(14, QStringLiteral("-f MMMM -s 3m -manual"), [](TCalendarForm& d) {
        EXPECT_EQ(d.FormatList->currentRow(), 7);
        EXPECT_TRUE(d.ShiftRadio->isChecked());
        EXPECT_EQ(d.ShEdit->value(), 3);
        EXPECT_EQ(d.ShCombo->currentIndex(), 1);
        EXPECT_EQ(d.ShEdit->maximum(), 1200);
        EXPECT_TRUE(d.ManCheck->isChecked());
    });
    Run<TCalendarForm>(14, QStringLiteral("-s xY"), [](TCalendarForm& d) {
        EXPECT_EQ(d.ShEdit->value(), 1);
        EXPECT_EQ(d.ShCombo->currentIndex(), 2);
    });
    Run<TCalendarForm>(14, QStringLiteral("-def not a date"), [](TCalendarForm& d) {
        EXPECT_TRUE(d.FixedRadio->isChecked());
        EXPECT_EQ(d.DefEdit->date(), QDate::currentDate());
    });
    // A fixed date is written in the short date format and read back.
    const QString written = Run<TCalendarForm>(14, QString(), [](TCalendarForm& d) {
        d.DefEdit->setDate(QDate(2024, 2, 29));
        d.HeadEdit->setText(QString(300, u'h'));
    });
    EXPECT_TRUE(written.contains(QStringLiteral(" -def "))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("-head ") + QString(256, u'h') + u'}'));
    Run<TCalendarForm>(14, written.mid(11, written.size() - 12), [](TCalendarForm& d) {
        EXPECT_EQ(d.DefEdit->date(), QDate(2024, 2, 29));
    });
}

TEST_F(MacroDialogsTest, CalculatorBoxes)
{
    Run<TCalcDlg>(4, QStringLiteral("1+1 -round 3"), [](TCalcDlg& d) {
        EXPECT_EQ(d.ve->toPlainText(), QStringLiteral("1+1"));
        EXPECT_TRUE(d.RoundCombo->isEditable());
        EXPECT_EQ(d.RoundCombo->currentText(), QStringLiteral("3"));
        EXPECT_EQ(d.DSCombo->currentIndex(), 1);
        EXPECT_FALSE(d.PreviewLbl->text().isEmpty());
    });
    Run<TCalcDlg>(4, QStringLiteral("5 -ROUND Auto -thousands NONE -digits x"), [](TCalcDlg& d) {
        EXPECT_EQ(d.RoundCombo->currentIndex(), 0);
        EXPECT_EQ(d.TSCombo->currentIndex(), 4);
        EXPECT_EQ(d.DigEdit->value(), 0);
    });
    Run<TCalcDlg>(4, QStringLiteral("5 -auto"), [](TCalcDlg& d) {
        for (QComboBox* b : {d.RoundCombo, d.DSCombo, d.TSCombo})
            EXPECT_EQ(b->currentIndex(), 0);
    });
    // Decimal and thousands marks never end up equal.
    const QString r = Run<TCalcDlg>(4, QString(), [](TCalcDlg& d) {
        EXPECT_TRUE(d.RoundCombo->itemText(1).contains(u'('));
        d.ve->setPlainText(QStringLiteral("1+1"));
        EXPECT_EQ(d.PreviewLbl->text(), QStringLiteral("2"));
        d.TSCombo->setCurrentIndex(2);  // Point
        d.DSCombo->setCurrentIndex(2);  // Point
        EXPECT_EQ(d.TSCombo->currentIndex(), 3);
        d.TSCombo->setCurrentIndex(3);
        d.DSCombo->setCurrentIndex(3);  // Comma
        EXPECT_EQ(d.TSCombo->currentIndex(), 2);
        d.RoundCombo->setCurrentIndex(2);  // Custom: typed
        EXPECT_TRUE(d.RoundCombo->isEditable());
        d.RoundCombo->setEditText(QStringLiteral("4"));
        d.DigEdit->setValue(3);
    });
    EXPECT_EQ(r, QStringLiteral("{#calc 1+1 -digits 3 -round 4 -decimalmark , -thousands .}"));
}

TEST_F(MacroDialogsTest, TextDialogs)
{
    // The substring's "-to" is read into the count; written again as "-count".
    EXPECT_EQ(Run<TMacroDlgTextCopy>(30, QStringLiteral("text -from 2 -to 4"),
                                     [](TMacroDlgTextCopy& d) {
                                         EXPECT_EQ(d.StrEdit->toPlainText(), QStringLiteral("text"));
                                         EXPECT_EQ(d.CountEdit->value(), 4);
                                         d.FromEdit->setValue(3);
                                     }),
              QStringLiteral("{#substr text -from 3 -count 4}"));
    Run<TMacroDlgTextCopy>(30, QStringLiteral("t -from x -count"), [](TMacroDlgTextCopy& d) {
        EXPECT_EQ(d.FromEdit->value(), 1);
        EXPECT_EQ(d.CountEdit->value(), 1);
    });
    // Old and new texts keep their blanks.
    Run<TMacroDlgTextReplace>(34, QStringLiteral("a b -oldtext  a b  -newtext c "), [](TMacroDlgTextReplace& d) {
        EXPECT_EQ(d.StrEdit->toPlainText(), QStringLiteral("a b"));
        EXPECT_EQ(d.OldEdit->text(), QStringLiteral(" a b "));
        EXPECT_EQ(d.NewEdit->text(), QStringLiteral("c "));
    });
    Run<TMacroDlgTextPos>(35, QStringLiteral("{#clipboard} -substr  x"), [](TMacroDlgTextPos& d) {
        EXPECT_EQ(d.StrEdit->toPlainText(), QStringLiteral("{#clipboard}"));
        EXPECT_EQ(d.SubStrEdit->toPlainText(), QStringLiteral(" x"));
    });
    // A multi-line text is written with CR LF.
    EXPECT_EQ(Run<TMacroDlgText>(36, QString(), [](TMacroDlgText& d) { d.StrEdit->setPlainText(QStringLiteral("a\nb")); }),
              QStringLiteral("{#lowercase a\r\nb}"));
    // The driver names the dialog after the command it serves.
    Run<TMacroDlgText>(9, QString(), [](TMacroDlgText& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Set Clipboard"));
        EXPECT_EQ(d.HelpKeyword, QStringLiteral("setcln"));
    });
    Run<TMacroDlgText>(71, QString(), [](TMacroDlgText& d) { EXPECT_EQ(d.HelpKeyword, QStringLiteral("parse")); });
}

TEST_F(MacroDialogsTest, ValuesWithBracesAreEscaped)
{
    const QString written = Run<TMacroDlgText>(29, QString(), [](TMacroDlgText& d) {
        d.StrEdit->setPlainText(QStringLiteral("a}b {#date} {#open"));
    });
    EXPECT_EQ(written, QStringLiteral("{#length a\\\\\\}b {#date} \\\\\\{#open}"));
    Run<TMacroDlgText>(29, written.mid(9, written.size() - 10), [](TMacroDlgText& d) {
        EXPECT_EQ(d.StrEdit->toPlainText(), QStringLiteral("a}b {#date} {#open"));
    });
    // A value with an unclosed command in an option: the option is still found.
    Run<TMacroDlgTextReplace>(34, QStringLiteral("x -oldtext {#input -newtext y"), [](TMacroDlgTextReplace& d) {
        EXPECT_EQ(d.OldEdit->text(), QStringLiteral("{#input"));
        EXPECT_EQ(d.NewEdit->text(), QStringLiteral("y"));
    });
}

TEST_F(MacroDialogsTest, ConditionReadsLikeTheCommand)
{
    struct Case {
        const char* Arguments;
        const char* If;
        const char* Sign;
        const char* Val;
        const char* Then;
        const char* Else;
    } cases[] = {
        {"-if a = b -then x -else y", "a", "=", "b", "x", "y"},
        {"-if {#input} >= 5 -then big", "{#input}", ">=", "5", "big", ""},
        // The operator is looked for only before "-then".
        {"-if a -then x = y", "", "=", "", "x = y", ""},
        {"-if 1 != 2 -then <b>x</b> -else a -else b", "1", "!=", "2", "<b>x</b>", "a -else b"},
        // An option inside a nested command is not one of the condition's.
        {"-if {#x -then 1} < 3 -then t", "{#x -then 1}", "<", "3", "t", ""},
    };
    for (const Case& c : cases) {
        Run<TCondDlg>(51, QString::fromLatin1(c.Arguments), [&](TCondDlg& d) {
            EXPECT_EQ(d.IfEdit->toPlainText(), QString::fromLatin1(c.If)) << c.Arguments;
            EXPECT_EQ(d.SignCombo->currentText(), QString::fromLatin1(c.Sign)) << c.Arguments;
            EXPECT_EQ(d.ValEdit->toPlainText(), QString::fromLatin1(c.Val)) << c.Arguments;
            EXPECT_EQ(d.ThenEdit->toPlainText(), QString::fromLatin1(c.Then)) << c.Arguments;
            EXPECT_EQ(d.ElseEdit->toPlainText(), QString::fromLatin1(c.Else)) << c.Arguments;
        });
    }
    // The size of the last use comes back.
    Run<TCondDlg>(51, QString(), [](TCondDlg& d) { d.resize(500, 480); });
    Run<TCondDlg>(51, QString(), [](TCondDlg& d) { EXPECT_EQ(d.size(), QSize(500, 480)); });
}

TEST_F(MacroDialogsTest, CharacterRandomAndExplode)
{
    Run<TAscForm>(2, QStringLiteral("65"), [](TAscForm& d) { EXPECT_EQ(d.CharCombo->currentText(), QStringLiteral("A")); });
    Run<TAscForm>(2, QStringLiteral("abc"), [](TAscForm& d) { EXPECT_EQ(d.CharCombo->currentText(), QStringLiteral("!")); });
    EXPECT_EQ(Run<TAscForm>(2, QString(), [](TAscForm& d) {
                  d.CharCombo->setCurrentIndex(0x41 - 33);
                  emit d.CharCombo->activated(0x41 - 33);
                  EXPECT_EQ(d.CharCombo->currentText(), QStringLiteral("A"));
              }),
              QStringLiteral("{#asc 65}"));
    Run<TRndForm>(3, QStringLiteral("abc"), [](TRndForm& d) { EXPECT_EQ(d.ValueEdit->value(), 100); });
    Run<TRndForm>(3, QStringLiteral(" 7 "), [](TRndForm& d) { EXPECT_EQ(d.ValueEdit->value(), 7); });
    EXPECT_EQ(Run<TExplodeForm>(52, QString(), [](TExplodeForm& d) {
                  d.TextMemo->setPlainText(QStringLiteral("a\nb"));
                  d.DelimEdit->setText(QStringLiteral(","));
              }),
              QStringLiteral("{#explode a\r\nb\r\n -delim ,}"));
}

TEST_F(MacroDialogsTest, PhraseDialogs)
{
    SetMacroDialogData({[] { return QStringList{QStringLiteral("one"), QStringLiteral("many"), QStringLiteral("v")}; },
                        [] { return QStringList{QStringLiteral("one"), QStringLiteral("many")}; },
                        [](const QString& A) { return A == u"many"; }});
    // A new insert command opens with an empty autotext and the item choice off.
    Run<TInsertForm>(10, QString(), [](TInsertForm& d) {
        EXPECT_EQ(d.AbbrevCombo->currentText(), QString());
        EXPECT_EQ(d.AbbrevCombo->count(), 2);
        EXPECT_FALSE(d.MultiPanel->isEnabled());
    });
    // One phrase under the autotext: "-item" is not written even when chosen.
    EXPECT_EQ(Run<TInsertForm>(10, QStringLiteral("one"),
                               [](TInsertForm& d) {
                                   EXPECT_FALSE(d.ItemRd->isEnabled());
                                   d.ItemRd->setChecked(true);
                                   d.HTMLCheck->setChecked(true);
                               }),
              QStringLiteral("{#insert one -html}"));
    Run<TInsertForm>(10, QStringLiteral("many -inherit -item 3"), [](TInsertForm& d) {
        EXPECT_TRUE(d.ItemRd->isEnabled());
        EXPECT_TRUE(d.ItemRd->isChecked());
        EXPECT_EQ(d.ItemEdit->value(), 3);
        EXPECT_TRUE(d.InheritCheck->isChecked());
    });
    // A typed autotext that is no entry may name several items.
    EXPECT_EQ(Run<TInsertForm>(10, QString(),
                               [](TInsertForm& d) {
                                   d.AbbrevCombo->setEditText(QStringLiteral("typed"));
                                   EXPECT_TRUE(d.RandomRd->isEnabled());
                                   d.RandomRd->setChecked(true);
                                   d.InheritCheck->setChecked(true);
                               }),
              QStringLiteral("{#insert typed -inherit -random}"));
    // The set-phrase content ends with a line break; lists hold every autotext.
    EXPECT_EQ(Run<TSetPhForm>(17, QString(),
                              [](TSetPhForm& d) {
                                  d.Prepare();
                                  EXPECT_EQ(d.ATextCombo->count(), 3);
                                  d.ContentMemo->setPlainText(QStringLiteral("c"));
                                  d.ATextCombo->setEditText(QStringLiteral("n"));
                              }),
              QStringLiteral("{#setphrase -content c\r\n -autotext n}"));
    Run<TSetPhForm>(17, QStringLiteral("-folder f -description  d  -content x"), [](TSetPhForm& d) {
        EXPECT_EQ(d.DescEdit->text(), QStringLiteral("d"));
        EXPECT_EQ(d.ParentCombo->currentText(), QStringLiteral("f"));
        EXPECT_EQ(d.ContentMemo->toPlainText(), QStringLiteral("x"));
    });
    Run<TSetVarForm>(16, QStringLiteral("-var v -value x -inc y"), [](TSetVarForm& d) {
        EXPECT_EQ(d.ATextCombo->currentText(), QStringLiteral("v"));
        EXPECT_EQ(d.ValueEdit->value(), 0);
        EXPECT_EQ(d.IncEdit->value(), 1);
    });
}

// Key and mouse commands: written from the controls and read back into them.
TEST_F(MacroDialogsTest, KeyAndMouseCommandsRoundTrip)
{
    struct Case {
        int Row;
        int Modifier;
        int Key;  // key box item (key dialog) or button (mouse dialog)
        const char* Chars;
        int Count;
        const char* Written;
    } cases[] = {
        {40, 4, 10, "", 1, "{#CTRL {#ALT {#F10}}}"},
        {40, 0, 0, "abc", 3, "{#CTRL -chars abc -count 3}"},
        {40, -1, 30, "", 1, "{#ENTER}"},
        {40, -1, 30, "", 2, "{#ENTER -count 2}"},
        {40, 10, 23, "", 1, "{#CTRL {#ALT {#SHIFT {#TAB}}}}"},
        {40, 3, 0, "", 1, "{#LWIN}"},
        {40, -1, 0, "x", 1, ""},  // characters need a modifier
        {56, -1, 2, "", 2, "{#RIGHTMOUSEBUTTON -count 2}"},
        {56, 5, 0, "", 1, "{#CTRL {#SHIFT {#LEFTMOUSEBUTTON}}}"},
    };
    for (const Case& c : cases) {
        const QString written = Run(c.Row, QString(), std::function<void(TMacroInsertDialog&)>([&](TMacroInsertDialog& d) {
                                        if (auto* k = dynamic_cast<TSimKeyForm*>(&d)) {
                                            k->ModCombo->setCurrentIndex(c.Modifier);
                                            k->KeysCombo->setCurrentIndex(c.Key);
                                            k->CharsEdit->setText(QString::fromLatin1(c.Chars));
                                            k->CountEdit->setValue(c.Count);
                                        } else if (auto* m = dynamic_cast<TSimMouseForm*>(&d)) {
                                            m->ModCombo->setCurrentIndex(c.Modifier);
                                            m->KeysCombo->setCurrentIndex(c.Key);
                                            m->CountEdit->setValue(c.Count);
                                        }
                                    }));
        EXPECT_EQ(written, QString::fromLatin1(c.Written)) << c.Written;
        if (written.isEmpty())
            continue;
        Run(c.Row, written.mid(2, written.size() - 3), std::function<void(TMacroInsertDialog&)>([&](TMacroInsertDialog& d) {
                if (auto* k = dynamic_cast<TSimKeyForm*>(&d)) {
                    EXPECT_EQ(k->ModCombo->currentIndex(), c.Modifier) << c.Written;
                    EXPECT_EQ(k->KeysCombo->currentIndex(), c.Key) << c.Written;
                    EXPECT_EQ(k->CharsEdit->text(), QString::fromLatin1(c.Chars)) << c.Written;
                    EXPECT_EQ(k->CountEdit->value(), c.Count) << c.Written;
                } else if (auto* m = dynamic_cast<TSimMouseForm*>(&d)) {
                    EXPECT_EQ(m->ModCombo->currentIndex(), c.Modifier) << c.Written;
                    EXPECT_EQ(m->KeysCombo->currentIndex(), c.Key) << c.Written;
                    EXPECT_EQ(m->CountEdit->value(), c.Count) << c.Written;
                }
            }));
    }
    // Keys and characters exclude each other; the mouse buttons are no key of the box.
    Run<TSimKeyForm>(40, QStringLiteral("RMB"), [](TSimKeyForm& d) { EXPECT_EQ(d.KeysCombo->currentIndex(), 0); });
    Run<TSimKeyForm>(40, QStringLiteral("SHIFT -chars ab"), [](TSimKeyForm& d) {
        EXPECT_EQ(d.CharsEdit->text(), QStringLiteral("ab"));
        EXPECT_FALSE(d.KeysCombo->isEnabled());
    });
}

TEST_F(MacroDialogsTest, ClipboardPasteOptionsSleepAndMousePosition)
{
    Run<TClipboardForm>(7, QString(), [](TClipboardForm& d) { EXPECT_TRUE(d.PasteRd->isChecked()); });
    Run<TClipboardForm>(7, QStringLiteral(" -copy "), [](TClipboardForm& d) { EXPECT_TRUE(d.CopyRd->isChecked()); });
    // The command copies only for "-copy" as written.
    Run<TClipboardForm>(7, QStringLiteral("-COPY"), [](TClipboardForm& d) { EXPECT_TRUE(d.PasteRd->isChecked()); });
    EXPECT_EQ(Run<TClipboardForm>(7, QStringLiteral("-COPY"), [](TClipboardForm& d) { d.CopyRd->setChecked(true); }),
              QStringLiteral("{#clipboard -copy}"));
    EXPECT_EQ(Run<TPasteOptsForm>(26, QStringLiteral("-method CB -pastespeed x"),
                                  [](TPasteOptsForm& d) {
                                      EXPECT_TRUE(d.ClipboardRd->isChecked());
                                      EXPECT_EQ(d.DelayEdit->value(), 0);
                                      d.DelayEdit->setValue(20);
                                  }),
              QStringLiteral("{#pasteoptions -pastespeed 20 -method cb}"));
    Run<TPasteOptsForm>(26, QStringLiteral("-method other"), [](TPasteOptsForm& d) { EXPECT_TRUE(d.AutoRd->isChecked()); });
    Run<TSleepForm>(24, QStringLiteral("20000"), [](TSleepForm& d) { EXPECT_EQ(d.ValueEdit->value(), 10000); });
    Run<TSleepForm>(24, QStringLiteral("soon"), [](TSleepForm& d) { EXPECT_EQ(d.ValueEdit->value(), 3000); });
    EXPECT_EQ(Run<TMousePosForm>(57, QStringLiteral("-y 5 -x 3 -rel"), [](TMousePosForm& d) { d.XEdit->setValue(4); }),
              QStringLiteral("{#mouseposition -x 4 -y 5 -rel}"));
}

// The dialogs of input, message boxes, form elements and balloons: written from the
// controls, read back unchanged.
TEST_F(MacroDialogsTest, InputMessageFormAndBalloonRoundTrip)
{
    struct Case {
        int Row;
        std::function<void(TMacroInsertDialog&)> Act;
        const char* Written;
    } cases[] = {
        {0, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TInputMForm&>(D);
             EXPECT_FALSE(d.OKBtn->isEnabled());
             d.DescEdit->setText(QStringLiteral("Name {#date}"));
             EXPECT_TRUE(d.OKBtn->isEnabled());
             d.DefEdit->setPlainText(QStringLiteral("a\nb"));
             d.SingleCheck->setChecked(true);
         }, "{#input -head Name {#date} -def a\r\nb -single}"},
        {15, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMsgBoxDlg&>(D);
             d.ModeCombo->setCurrentIndex(1);
             d.HeadEdit->setText(QStringLiteral("Sure?"));
             d.BtnCombo[0]->setEditText(QStringLiteral("yes phrase"));
             d.BtnRadio[1]->setChecked(true);
         }, "{#msgbox -head Sure? -ok yes phrase -cancel  -defaultcancel}"},
        {15, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMsgBoxDlg&>(D);
             d.MsgMemo->setPlainText(QString(1200, u'm'));
             EXPECT_EQ(d.MsgMemo->toPlainText().size(), 1000);
             d.MsgMemo->setPlainText(QStringLiteral("say it"));
             d.BtnCombo[1]->setEditText(QStringLiteral("n"));
             d.BtnCombo[2]->setEditText(QStringLiteral("c"));
             d.BtnRadio[2]->setChecked(true);
         }, "{#msgbox -text say it -no n -cancel c -defaultcancel}"},
        {41, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMacroDlgForm&>(D);
             d.TextEdit->setText(QString(70, u't'));
             d.WidthEdit->setValue(300);
         }, nullptr},
        {42, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMacroDlgLabel&>(D);
             d.TextEdit->setText(QStringLiteral("See"));
             d.LinkEdit->setText(QStringLiteral("http://x"));
         }, "{#formtext -text See -link http://x}"},
        {44, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMacroDlgEdit&>(D);
             d.TextEdit->setText(QStringLiteral("Name"));
             d.DefMemo->setPlainText(QStringLiteral("Jo"));
             d.ReqCheck->setChecked(true);
         }, "{#formeditbox -text Name -def Jo -required}"},
        {45, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMacroDlgCheckbox&>(D);
             d.UncheckedMemo->setPlainText(QStringLiteral("off"));
             d.DefCheck->setChecked(true);
         }, "{#formcheckbox -vals |off -def True}"},
        {47, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMacroDlgCombo&>(D);
             d.TextEdit->setText(QStringLiteral("Pick"));
             d.ItemsMemo->setPlainText(QStringLiteral("a\nb\nc"));
             d.ValMemo->setPlainText(QStringLiteral("1\n2\n3\n"));
         }, "{#formcombobox -text Pick -items a|b|c -vals 1|2|3}"},
        {63, [](TMacroInsertDialog& D) {
             auto& d = dynamic_cast<TMacroDlgBubble&>(D);
             d.TitleEdit->setText(QStringLiteral("Hi"));
             d.OnClickMemo->setPlainText(QStringLiteral("{#url x}"));
         }, "{#balloon  -title Hi -onclick {#url x}}"},
    };
    for (const Case& c : cases) {
        const QString written = Run(c.Row, QString(), c.Act);
        if (!c.Written) {
            EXPECT_EQ(written, QStringLiteral("{#form -text ") + QString(64, u't') + QStringLiteral(" -width 300}"));
            continue;
        }
        EXPECT_EQ(written, QString::fromLatin1(c.Written));
        const QString keyword = MacroCommandRow(c.Row)->Keyword;
        const QString arguments = written.mid(keyword.size() + 3, written.size() - keyword.size() - 4);
        // Read back, the controls write the same text again.
        QString rewritten;
        SetMacroDialogRunner([&rewritten](TMacroInsertDialog& D, int) {
            rewritten = D.GetParameters();
            return int(QDialog::Rejected);
        });
        RunMacroInsertDialog(c.Row, arguments);
        EXPECT_EQ(rewritten, arguments) << c.Written;
    }
    // A message box with "-no " anywhere is read in the yes/no/cancel mode; a small form
    // width is not written and reads back as 0.
    Run<TMsgBoxDlg>(15, QStringLiteral("-text say -no more -ok x"), [](TMsgBoxDlg& d) { EXPECT_EQ(d.ModeCombo->currentIndex(), 0); });
    Run<TMsgBoxDlg>(15, QStringLiteral("-ok x"), [](TMsgBoxDlg& d) {
        EXPECT_EQ(d.ModeCombo->currentIndex(), 2);
        EXPECT_EQ(d.BtnRadio[0]->text(), QString());
        EXPECT_EQ(d.BtnLbl[0]->text(), QStringLiteral("OK"));
    });
    Run<TMacroDlgForm>(41, QStringLiteral("-width 100"), [](TMacroDlgForm& d) {
        EXPECT_EQ(d.WidthEdit->value(), 100);
        EXPECT_EQ(d.GetParameters(), QString());
    });
    Run<TMacroDlgCheckbox>(45, QStringLiteral("-vals on|off|more -def False"), [](TMacroDlgCheckbox& d) {
        EXPECT_EQ(d.CheckedMemo->toPlainText(), QStringLiteral("on"));
        EXPECT_EQ(d.UncheckedMemo->toPlainText(), QStringLiteral("off|more"));
        EXPECT_TRUE(d.DefCheck->isChecked());
    });
}

// Programs, files, folders, addresses, environment and windows.
TEST_F(MacroDialogsTest, OutsideThingsRoundTrip)
{
    // A quoted path alone fills the path without its quotes; an empty path writes nothing.
    Run<TRunForm>(18, QStringLiteral("\"/usr/bin/my tool\""), [](TRunForm& d) {
        EXPECT_EQ(d.PathEdit->text(), QStringLiteral("/usr/bin/my tool"));
    });
    EXPECT_EQ(Run<TRunForm>(18, QString(), [](TRunForm& d) { d.ParamEdit->setText(QStringLiteral("x")); }),
              QStringLiteral("{#run }"));
    SetMacroPathAsk([](QWidget*, int Kind, const QString& Filter) {
        EXPECT_FALSE(Kind == 0 && Filter.isEmpty());
        return Kind == 1 ? QStringLiteral("/tmp") : QStringLiteral("/usr/bin/tool");
    });
    EXPECT_EQ(Run<TRunForm>(18, QString(),
                            [](TRunForm& d) {
                                d.BrowsePathBtn->click();
                                d.BrowseDirBtn->click();
                                d.ParamEdit->setText(QStringLiteral("a b"));
                            }),
              QStringLiteral("{#run -file \"/usr/bin/tool\" -params \"a b\" -workdir \"/tmp/\"}"));
    Run<TRunForm>(18, QStringLiteral("-file \"/usr/bin/tool\" -params \"a b\" -workdir \"/tmp/\""), [](TRunForm& d) {
        EXPECT_EQ(d.ParamEdit->text(), QStringLiteral("a b"));
        EXPECT_EQ(d.DirEdit->text(), QStringLiteral("/tmp/"));
    });
    // The file commands carry their own caption, tip and filter.
    Run<TOpenForm>(27, QString(), [](TOpenForm& d) {
        EXPECT_EQ(d.windowTitle(), TFTLanguage::RemoveAccelerators(FTLanguage().TranslateStr(MacroCommandRow(27)->TitleID)));
        EXPECT_EQ(d.HelpKeyword, QStringLiteral("insertfile"));
        EXPECT_TRUE(d.Filter.startsWith(QStringLiteral("Text files")));
        d.BrowsePathBtn->click();
        EXPECT_EQ(d.PathEdit->text(), QStringLiteral("/usr/bin/tool"));
    });
    SetMacroPathAsk({});
    EXPECT_EQ(Run<TMacroDictDlg>(77, QStringLiteral("/w/a.dic -readonly"),
                                 [](TMacroDictDlg& d) {
                                     EXPECT_TRUE(d.ReadOnlyCheck->isChecked());
                                     EXPECT_EQ(d.PathEdit->text(), QStringLiteral("/w/a.dic"));
                                     d.ReadOnlyCheck->setChecked(false);
                                 }),
              QStringLiteral("{#dictionary /w/a.dic}"));
    // "/select," with a quoted path.
    Run<TFolderDlg>(20, QStringLiteral("/SELECT, \"/tmp/a b\""), [](TFolderDlg& d) {
        EXPECT_TRUE(d.SelCheck->isChecked());
        EXPECT_EQ(d.PathEdit->text(), QStringLiteral("/tmp/a b"));
    });
    EXPECT_EQ(Run<TFolderDlg>(20, QString(),
                              [](TFolderDlg& d) {
                                  d.PathEdit->setText(QStringLiteral("/tmp/a b"));
                                  d.SelCheck->setChecked(true);
                              }),
              QStringLiteral("{#openfolder /select, \"/tmp/a b\"}"));
    // Addresses: a scheme in any case is kept; none gets "http://".
    struct UrlCase {
        const char* Typed;
        const char* Written;
    } urls[] = {{"example.org", "http://example.org"},
                {" https://x.org ", "https://x.org"},
                {"HTTP://X.ORG", "HTTP://X.ORG"},
                {"ftp://f", "ftp://f"},
                {"", "http://"}};
    for (const UrlCase& u : urls)
        EXPECT_EQ(Run<TUrlForm>(21, QString(), [&](TUrlForm& d) { d.UrlEdit->setText(QString::fromLatin1(u.Typed)); }),
                  QStringLiteral("{#url ") + QString::fromLatin1(u.Written) + u'}');
    Run<TUrlForm>(21, QStringLiteral("x.org -wait -timeout abc"), [](TUrlForm& d) {
        EXPECT_TRUE(d.WaitCheck->isChecked());
        EXPECT_EQ(d.TimeoutEdit->value(), 0);
        EXPECT_EQ(d.UrlEdit->text(), QStringLiteral("x.org"));
    });
    // Environment names are framed by one "%" on each side; the preview runs the command.
    for (const char* typed : {"HOME", "%HOME", "HOME%", " %HOME% "})
        EXPECT_EQ(Run<TEnvForm>(22, QString(), [&](TEnvForm& d) {
                      d.EnvCombo->setEditText(QString::fromLatin1(typed));
                      EXPECT_EQ(d.PreviewLbl->text(), qEnvironmentVariable("HOME"));
                  }),
                  QStringLiteral("{#env %HOME%}"))
            << typed;
    // Window states by name, any case.
    Run<TFocusForm>(23, QStringLiteral("Editor -windowstate Minimize"), [](TFocusForm& d) {
        EXPECT_EQ(d.StateCombo->currentIndex(), 2);
        EXPECT_EQ(d.WndEdit->currentText(), QStringLiteral("Editor"));
    });
    EXPECT_EQ(Run<TFocusForm>(23, QStringLiteral("Editor -windowstate odd"),
                              [](TFocusForm& d) {
                                  EXPECT_EQ(d.StateCombo->currentIndex(), 0);
                                  d.StateCombo->setCurrentIndex(5);
                              }),
              QStringLiteral("{#focus Editor -windowstate hide}"));
}

// Every dialog of this library is translated by number and lays itself out.
// The window list of the focus dialog is read when it opens: windows that come and
// go while it is open change nothing, and a title chosen from it is written even when
// its window has gone meanwhile.
TEST_F(MacroDialogsTest, FocusWindowListIsReadWhenTheDialogOpens)
{
    TSimDesktop sim;
    sim.Install();
    sim.CreateWindow(QStringLiteral("Editor"));
    sim.CreateWindow(QStringLiteral("Editor"));
    const HWND mail = sim.CreateWindow(QStringLiteral("Mail"));
    EXPECT_EQ(Run<TFocusForm>(23, QString(),
                              [&](TFocusForm& d) {
                                  QStringList titles;
                                  for (int i = 0; i < d.WndEdit->count(); ++i)
                                      titles << d.WndEdit->itemText(i);
                                  EXPECT_EQ(titles.count(QStringLiteral("Editor")), 1);
                                  EXPECT_TRUE(titles.contains(QStringLiteral("Mail")));
                                  sim.CloseWindow(mail);
                                  sim.CreateWindow(QStringLiteral("Later"));
                                  d.WndEdit->setCurrentIndex(d.WndEdit->findText(QStringLiteral("Mail")));
                                  d.StateCombo->setCurrentIndex(1);
                                  EXPECT_EQ(d.WndEdit->findText(QStringLiteral("Later")), -1);
                              }),
              QStringLiteral("{#focus Mail -windowstate maximize}"));
    // Opened again, the list is the desktop's of that moment.
    Run<TFocusForm>(23, QStringLiteral("Mail"), [&](TFocusForm& d) {
        EXPECT_EQ(d.WndEdit->findText(QStringLiteral("Mail")), -1);
        EXPECT_NE(d.WndEdit->findText(QStringLiteral("Later")), -1);
        EXPECT_EQ(d.WndEdit->currentText(), QStringLiteral("Mail"));
    });
}

TEST_F(MacroDialogsTest, DialogsAreTranslatedAndShown)
{
    for (int row : {11, 14, 4, 29, 30, 35, 34, 51, 52, 2, 3, 10, 17, 16, 40, 56, 57, 7, 26, 24, 0, 15, 41, 42, 44, 45, 47, 63, 18, 19, 27, 77, 20, 21, 22, 23}) {
        Run(row, QString(), std::function<void(TMacroInsertDialog&)>([row](TMacroInsertDialog& d) {
                d.show();
                EXPECT_EQ(d.OKBtn->text(), QStringLiteral("&OK")) << row;
                EXPECT_EQ(d.CancelBtn->text(), QStringLiteral("&Cancel")) << row;
                EXPECT_FALSE(d.windowTitle().isEmpty()) << row;
                EXPECT_GE(d.width(), d.minimumSizeHint().width()) << row;
                d.hide();
            }));
    }
}

} // namespace
