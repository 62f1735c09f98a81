// The dialogs of the mail, web-service, wait-for, DDE, directory and keyboard layout
// commands on the offscreen platform, driven through the driver.
#include "../SlapdServer.h"
#include "MacroDialogFixture.h"
#include "macros/BrowserWaiter.h"
#include "macros/MacroMail.h"
#include "macros/ui/MacroDlgShell.h"
#include "macros/ui/MacroDlgServices.h"
#include "platform/sim/SimDesktop.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

class ServiceDialogsTest : public MacroDialogsTest {
protected:
    static QString Text(int Number) { return TFTLanguage::RemoveAccelerators(FTLanguage().TranslateStr(Number)); }
    void SetUp() override { fSaved = MailSettings(); }
    void TearDown() override
    {
        MailSettings() = fSaved;
        DirectorySettings() = TDirectorySettings();
        SetMacroPathAsk({});
        MacroDialogsTest::TearDown();
    }
    TMailSettings fSaved;
};

TEST_F(ServiceDialogsTest, TheMailMethodChoosesTheDialog)
{
    struct Case {
        int Method;
        bool Account;
        TMailDialogKind Kind;
        const char* Form;
    } cases[] = {
        {1, false, TMailDialogKind::WithAttachments, "TMailFormMAPI"},
        {1, true, TMailDialogKind::WithAttachments, "TMailFormMAPI"},
        {2, true, TMailDialogKind::WithHtml, "TMailFormOL"},
        {2, false, TMailDialogKind::Plain, "TMailForm"},
        {3, true, TMailDialogKind::Plain, "TMailForm"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MailDialogKind(c.Method, c.Account), c.Kind) << c.Method;
        MailSettings().Method = c.Method;
        MailSettings().Account.Url = c.Account ? QStringLiteral("smtps://mail.example:465") : QString();
        Run(MacroMailRow, QString(), std::function<void(TMacroInsertDialog&)>([&](TMacroInsertDialog& d) {
                EXPECT_EQ(d.objectName(), QString::fromLatin1(c.Form)) << c.Method;
                EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("AttachEdit")) != nullptr,
                          c.Kind != TMailDialogKind::Plain);
                EXPECT_EQ(d.findChild<QCheckBox*>(QStringLiteral("SendCheck")) != nullptr,
                          c.Kind != TMailDialogKind::Plain);
                EXPECT_EQ(d.findChild<QCheckBox*>(QStringLiteral("HTMLCheck")) != nullptr,
                          c.Kind == TMailDialogKind::WithHtml);
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Mail"));
            }));
    }
}

TEST_F(ServiceDialogsTest, MailRoundTrip)
{
    MailSettings().Method = 1;
    const QString written = QStringLiteral("-to T -subject S {#input -def x} -body B1\r\nB2 -send");
    EXPECT_EQ(Run<TMailFormMAPI>(MacroMailRow, QString(),
                                 [](TMailFormMAPI& d) {
                                     d.ToEdit->setText(QStringLiteral("T"));
                                     d.SubjEdit->setText(QStringLiteral("S {#input -def x}"));
                                     d.BodyMemo->setPlainText(QStringLiteral("B1\nB2"));
                                     d.SendCheck->setChecked(true);
                                 }),
              QStringLiteral("{#mail ") + written + u'}');
    // Read back: the "-def" inside the nested command is no option of the mail.
    Run<TMailFormMAPI>(MacroMailRow, written, [](TMailFormMAPI& d) {
        EXPECT_EQ(d.ToEdit->text(), QStringLiteral("T"));
        EXPECT_EQ(d.SubjEdit->text(), QStringLiteral("S {#input -def x}"));
        EXPECT_EQ(d.BodyMemo->toPlainText(), QStringLiteral("B1\nB2"));
        EXPECT_TRUE(d.SendCheck->isChecked());
        EXPECT_TRUE(d.CCEdit->text().isEmpty());
    });
    // Without "To" the text begins with a blank; attachments chosen are added with "|".
    SetMacroPathAsk([](QWidget*, int Kind, const QString&) {
        EXPECT_EQ(Kind, 2);
        return QStringLiteral("/tmp/b.txt|/tmp/c.txt");
    });
    EXPECT_EQ(Run<TMailFormMAPI>(MacroMailRow, QStringLiteral("-cc a@x -attach /tmp/a.txt"),
                                 [](TMailFormMAPI& d) { d.OpenBtn->click(); }),
              QStringLiteral("{#mail  -cc a@x -attach /tmp/a.txt|/tmp/b.txt|/tmp/c.txt}"));
    // The plain dialog reads the body; options in any order, the rightmost of two wins.
    MailSettings().Method = 3;
    Run<TMailForm>(MacroMailRow, QStringLiteral("someone -body Hello -to b@x -subject Hi -to a@x"), [](TMailForm& d) {
        EXPECT_EQ(d.BodyMemo->toPlainText(), QStringLiteral("Hello"));
        EXPECT_EQ(d.ToEdit->text(), QStringLiteral("b@x"));
        EXPECT_EQ(d.SubjEdit->text(), QStringLiteral("Hi"));
    });
    MailSettings().Method = 2;
    MailSettings().Account.Url = QStringLiteral("smtps://mail.example:465");
    EXPECT_EQ(Run<TMailFormOL>(MacroMailRow, QStringLiteral("-to a@x -html"),
                               [](TMailFormOL& d) {
                                   EXPECT_TRUE(d.HTMLCheck->isChecked());
                                   d.SendCheck->setChecked(true);
                               }),
              QStringLiteral("{#mail -to a@x -html -send}"));
}

TEST_F(ServiceDialogsTest, SendingWithoutAnAccountSaysWhereItIsSet)
{
    MailSettings().Method = 1;
    struct Case {
        const char* Server;
        const char* Command;
        bool Note;
        bool Enabled;
        bool Checked;
    } cases[] = {
        {"", "-to a@x", true, false, false},
        {"smtps://mail.example:465", "-to a@x", false, true, false},
        // A command that already sends keeps "-send", and the box can undo it.
        {"", "-to a@x -send", true, true, true},
    };
    for (const Case& c : cases) {
        MailSettings().Account.Url = QString::fromLatin1(c.Server);
        EXPECT_EQ(Run<TMailFormMAPI>(MacroMailRow, QString::fromLatin1(c.Command),
                                     [&c](TMailFormMAPI& d) {
                                         EXPECT_EQ(d.SendNoteLbl != nullptr, c.Note) << c.Command;
                                         if (d.SendNoteLbl) {
                                             EXPECT_FALSE(d.SendNoteLbl->isHidden());
                                             EXPECT_TRUE(d.SendNoteLbl->text().contains(QStringLiteral("[Mail]")));
                                             EXPECT_TRUE(d.SendNoteLbl->text().contains(QStringLiteral("config.xml")));
                                         }
                                         EXPECT_EQ(d.SendCheck->isEnabled(), c.Enabled) << c.Command;
                                         EXPECT_EQ(d.SendCheck->isChecked(), c.Checked) << c.Command;
                                     }),
                  QStringLiteral("{#mail ") + QString::fromLatin1(c.Command) + u'}');
    }
}

TEST_F(ServiceDialogsTest, WaitingForAPageSaysWhatItNeeds)
{
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir empty;
    struct Case {
        QByteArray Path;
        const char* Command;
        bool Note;
        bool Enabled;
    } cases[] = {
        {empty.path().toUtf8(), "x.org", true, false},
        {empty.path().toUtf8(), "x.org -wait -timeout 500", true, true},
        {path, "x.org", false, true},
    };
    for (const Case& c : cases) {
        qputenv("PATH", c.Path);
        if (c.Path == path && FindWaiterBrowser().isEmpty())
            continue; // no browser installed here: only the first two hold
        EXPECT_EQ(Run<TUrlForm>(21, QString::fromLatin1(c.Command),
                                [&c](TUrlForm& d) {
                                    EXPECT_EQ(d.WaitNoteLbl != nullptr, c.Note) << c.Command;
                                    if (d.WaitNoteLbl) {
                                        EXPECT_TRUE(d.WaitNoteLbl->text().contains(QStringLiteral("chromium")));
                                    }
                                    EXPECT_EQ(d.WaitCheck->isEnabled(), c.Enabled) << c.Command;
                                }),
                  QStringLiteral("{#url ") + QString::fromLatin1(c.Command) + u'}');
    }
    qputenv("PATH", path);
}

TEST_F(ServiceDialogsTest, WebServiceDialogs)
{
    // The link shortener: an address alone is read back whole; the key is labelled as one.
    Run<TMacroDlgBitly>(70, QStringLiteral("https://example.org/a?b=c"), [](TMacroDlgBitly& d) {
        EXPECT_EQ(d.UrlMemo->toPlainText(), QStringLiteral("https://example.org/a?b=c"));
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("PassLbl"))->text(), QStringLiteral("API key:"));
        EXPECT_FALSE(d.WarnLbl->isHidden());
    });
    EXPECT_EQ(Run<TMacroDlgBitly>(70, QStringLiteral("-url x.org -apikey K1 -usr me"),
                                  [](TMacroDlgBitly& d) {
                                      EXPECT_EQ(d.PassEdit->text(), QStringLiteral("K1"));
                                      EXPECT_EQ(d.UsrEdit->text(), QStringLiteral("me"));
                                      d.PassEdit->setText(QStringLiteral("K2"));
                                  }),
              QStringLiteral("{#bitly -usr me -apikey K2 -url x.org}"));
    // The status update warns that the password is kept in the phrase.
    EXPECT_EQ(Run<TMacroDlgTwitter>(72, QStringLiteral("stray -text Hello {#date} -pass pw -usr me"),
                                    [](TMacroDlgTwitter& d) {
                                        EXPECT_FALSE(d.WarnLbl->isHidden());
                                        EXPECT_EQ(d.StatusMemo->toPlainText(), QStringLiteral("Hello {#date}"));
                                        d.UsrEdit->setText(QStringLiteral("you"));
                                    }),
              QStringLiteral("{#twitter -usr you -pass pw -text Hello {#date}}"));
    // The translation: new command from English defaults; codes in any case select.
    Run<TMacroDlgTranslate>(79, QString(), [](TMacroDlgTranslate& d) {
        EXPECT_EQ(d.FromEdit->currentText(), QStringLiteral("Detect language"));
        EXPECT_EQ(d.ToEdit->currentText(), QStringLiteral("English"));
        EXPECT_EQ(d.FromEdit->count(), 13);
    });
    EXPECT_EQ(Run(79, QString()), QStringLiteral("{#translate -tolang en}"));
    EXPECT_EQ(Run<TMacroDlgTranslate>(79, QStringLiteral("-text Guten Tag -fromlang xx -tolang DE"),
                                      [](TMacroDlgTranslate& d) {
                                          EXPECT_EQ(d.ToEdit->currentText(), QStringLiteral("German"));
                                          EXPECT_EQ(d.FromEdit->currentIndex(), 0);
                                          d.FromEdit->setCurrentText(QStringLiteral("Ukrainian"));
                                      }),
              QStringLiteral("{#translate -text Guten Tag -fromlang uk -tolang de}"));
}

TEST_F(ServiceDialogsTest, WaitForModes)
{
    using W = TMacroDlgWaitFor;
    struct Case {
        const char* Arguments;
        W::TWaitType Type;
        int Match;         // window pattern kind
        const char* Title; // or characters
        int Key;
        int Timeout;
    } cases[] = {
        {"-input 65 -timeout 500", W::KeyPress, 0, "", 65, 500},
        {"-chars btw -timeout 0", W::Characters, 0, "btw", 0, 0},
        {"-window *Editor*", W::Window, 1, "Editor", 0, 60000},
        {"-window Editor*", W::Window, 2, "Editor", 0, 60000},
        {"-window *Editor", W::Window, 3, "Editor", 0, 60000},
        {"-window *", W::Window, 2, "", 0, 60000},
        {"-window Editor -timeout x", W::Window, 0, "Editor", 0, 0},
        {"-input abc", W::KeyPress, 0, "", 0, 60000},
        {"-webpageloaded example.org", W::Window, 0, "example.org", 0, 60000},
        {"-chars {#input -chars x} -timeout 9", W::Characters, 0, "{#input -chars x}", 0, 9},
    };
    for (const Case& c : cases) {
        const QString args = QString::fromLatin1(c.Arguments);
        Run<W>(81, args, [&](W& d) {
            EXPECT_EQ(d.WaitType(), c.Type) << c.Arguments;
            EXPECT_EQ(d.PageControl->currentIndex(), int(c.Type)) << c.Arguments;
            EXPECT_EQ(d.TimeoutEdit->value(), c.Timeout) << c.Arguments;
            if (c.Type == W::Window) {
                EXPECT_EQ(d.TitleCombo->currentIndex(), c.Match) << c.Arguments;
                EXPECT_EQ(d.TitleEdit->currentText(), QString::fromLatin1(c.Title)) << c.Arguments;
            } else if (c.Type == W::Characters) {
                EXPECT_EQ(d.CharMemo->toPlainText(), QString::fromLatin1(c.Title)) << c.Arguments;
            } else {
                EXPECT_EQ(d.KeyEdit.Word(), c.Key) << c.Arguments;
            }
            // Written again from the controls (not kept as it was).
            d.TimeoutEdit->setValue(d.TimeoutEdit->value() + 1);
            const QString again = d.GetParameters();
            W fresh;
            fresh.SetParameters(again);
            EXPECT_EQ(fresh.GetParameters(), again) << c.Arguments;
        });
    }
    // A web page wait keeps its kind also when the timeout changes, until another type is chosen.
    EXPECT_EQ(Run<W>(81, QStringLiteral("-webpageloaded example.org"),
                     [](W& d) { d.TimeoutEdit->setValue(10); }),
              QStringLiteral("{#waitfor -webpageloaded example.org -timeout 10}"));
    EXPECT_EQ(Run<W>(81, QStringLiteral("-webpageloaded example.org"),
                     [](W& d) {
                         d.TypeGroup->button(W::Window)->click();
                         d.TitleCombo->setCurrentIndex(1);
                     }),
              QStringLiteral("{#waitfor -window *example.org* -timeout 60000}"));
    EXPECT_EQ(Run(81, QString()), QStringLiteral("{#waitfor -input 0 -timeout 60000}"));
    // A key word above 16 bits is refused with a message; the command is kept when unchanged.
    Run<W>(81, QStringLiteral("-input 70000"), [](W& d) {
        EXPECT_EQ(d.KeyEdit.Word(), 0);
        EXPECT_FALSE(d.KeyWarnLbl->isHidden());
        EXPECT_TRUE(d.KeyWarnLbl->text().contains(QStringLiteral("70000")));
    });
    EXPECT_EQ(Run(81, QStringLiteral("-input 70000")), QStringLiteral("{#waitfor -input 70000}"));
}

// The window list is read when the dialog is made: windows that come and go while it
// is open change nothing.
TEST_F(ServiceDialogsTest, WaitForWindowListIsReadOnce)
{
    TSimDesktop sim;
    sim.Install();
    sim.CreateWindow(QStringLiteral("Editor"));
    sim.CreateWindow(QStringLiteral("Editor"));
    const HWND mail = sim.CreateWindow(QStringLiteral("Mail"));
    EXPECT_EQ(Run<TMacroDlgWaitFor>(81, QString(),
                                    [&](TMacroDlgWaitFor& d) {
                                        QStringList titles;
                                        for (int i = 0; i < d.TitleEdit->count(); ++i)
                                            titles << d.TitleEdit->itemText(i);
                                        EXPECT_EQ(titles.count(QStringLiteral("Editor")), 1);
                                        EXPECT_TRUE(titles.contains(QStringLiteral("Mail")));
                                        sim.CloseWindow(mail);
                                        sim.CreateWindow(QStringLiteral("Later"));
                                        d.TypeGroup->button(TMacroDlgWaitFor::Window)->click();
                                        d.TitleEdit->setCurrentIndex(d.TitleEdit->findText(QStringLiteral("Mail")));
                                        EXPECT_EQ(d.TitleEdit->findText(QStringLiteral("Later")), -1);
                                    }),
              QStringLiteral("{#waitfor -window Mail -timeout 60000}"));
}

TEST_F(ServiceDialogsTest, DdeDialogsSayDdeIsMissing)
{
    EXPECT_EQ(Run(82, QString()), QStringLiteral("{#dde -app  -topic  -item }"));
    EXPECT_EQ(Run<TDDEForm>(83, QString(),
                            [](TDDEForm& d) {
                                EXPECT_EQ(d.windowTitle(), QStringLiteral("DDE Macro"));
                                EXPECT_EQ(d.ItemLbl->text(), QStringLiteral("Macro:"));
                                EXPECT_EQ(d.HelpKeyword, QStringLiteral("ddemacro"));
                                EXPECT_FALSE(d.findChild<QLabel*>(QStringLiteral("DdeNoteLbl"))->isHidden());
                                d.AppEdit->setText(QStringLiteral("winword"));
                                d.ItemMemo->setPlainText(QStringLiteral("a\nb"));
                            }),
              QStringLiteral("{#ddemacro -app winword -topic  -macro a\r\nb\r\n}"));
    Run<TDDEForm>(82, QStringLiteral("-app S -topic T -item I1\r\nI2"), [](TDDEForm& d) {
        EXPECT_EQ(d.AppEdit->text(), QStringLiteral("S"));
        EXPECT_EQ(d.TopicEdit->text(), QStringLiteral("T"));
        EXPECT_EQ(d.ItemMemo->toPlainText(), QStringLiteral("I1\nI2"));
    });
    EXPECT_EQ(Run(84, QString()), QStringLiteral("{#ddeset -app  -topic  -item }"));
    EXPECT_EQ(Run<TDDESetForm>(84, QStringLiteral("-app S -topic T -item I -data D"),
                               [](TDDESetForm& d) {
                                   EXPECT_EQ(d.windowTitle(), QStringLiteral("DDESetForm"));
                                   d.ItemEdit->setText(QStringLiteral("J"));
                               }),
              QStringLiteral("{#ddeset -app S -topic T -item J -data D\r\n}"));
}

// Unchanged commands come back as written; unclosed nested commands and long values
// survive a round trip through the controls.
TEST_F(ServiceDialogsTest, BadInputRoundTrips)
{
    MailSettings().Method = 1;
    struct Case {
        int Row;
        const char* Arguments;
    } unchanged[] = {
        {6, "-TO a@x -Subject s"}, {70, "-url x -apikey k"}, {72, "-text t"},
        {79, "-text a -tolang EN"}, {81, "-window *a* -timeout 5"}, {82, "-app a -topic b -item c"},
        {83, "-app a -topic b -macro c"}, {84, "-app a -topic b -item c"},
    };
    for (const Case& c : unchanged) {
        const QString args = QString::fromLatin1(c.Arguments);
        EXPECT_EQ(Run(c.Row, args), QStringLiteral("{#") + MacroCommandRow(c.Row)->Keyword + u' ' + args + u'}')
            << c.Row;
    }
    const QString longText(10000, u'x');
    const QString unclosed = QStringLiteral("a {#input -head b");
    for (const QString& value : {longText, unclosed}) {
        const QString mail = Run<TMailFormMAPI>(MacroMailRow, QString(), [&](TMailFormMAPI& d) {
            d.SubjEdit->setText(value);
            d.BodyMemo->setPlainText(value);
        });
        Run<TMailFormMAPI>(MacroMailRow, mail.mid(7, mail.size() - 8), [&](TMailFormMAPI& d) {
            EXPECT_EQ(d.SubjEdit->text(), value);
            EXPECT_EQ(d.BodyMemo->toPlainText(), value);
        });
        const QString status = Run<TMacroDlgTwitter>(72, QString(), [&](TMacroDlgTwitter& d) {
            d.StatusMemo->setPlainText(value);
            d.UsrEdit->setText(QStringLiteral("u"));
        });
        Run<TMacroDlgTwitter>(72, status.mid(10, status.size() - 11), [&](TMacroDlgTwitter& d) {
            EXPECT_EQ(d.StatusMemo->toPlainText(), value);
            EXPECT_EQ(d.UsrEdit->text(), QStringLiteral("u"));
        });
    }
}

// The directory dialog offers the attributes by caption, writes their names, and
// previews the current user's value from the directory.
TEST_F(ServiceDialogsTest, DirectoryAttributeWithPreview)
{
    TSlapdServer server;
    ASSERT_TRUE(server.Error().isEmpty()) << server.Error().toStdString();
    DirectorySettings() = server.Settings();
    const auto waitForPreview = [](TLDAPForm& d) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return d.PreviewsAnswered == d.PreviewsAsked; }, 10000));
    };
    EXPECT_EQ(Run<TLDAPForm>(5, QString(),
                             [&](TLDAPForm& d) {
                                 ASSERT_EQ(d.ParamCombo->count(), 7);
                                 EXPECT_EQ(d.ParamCombo->itemText(1), Text(2001));
                                 EXPECT_TRUE(d.PreviewLbl->text().isEmpty());
                                 d.ParamCombo->setCurrentIndex(1);
                                 emit d.ParamCombo->activated(1);
                                 EXPECT_EQ(d.ParamCombo->currentText(), QStringLiteral("mail"));
                                 waitForPreview(d);
                                 EXPECT_EQ(d.PreviewLbl->text(), QStringLiteral("rita@example.org"));
                                 // An attribute the entry lacks previews nothing.
                                 d.ParamCombo->setEditText(QStringLiteral("postalCode"));
                                 waitForPreview(d);
                                 EXPECT_TRUE(d.PreviewLbl->text().isEmpty());
                                 d.ParamCombo->setEditText(QStringLiteral("l"));
                                 waitForPreview(d);
                                 EXPECT_EQ(d.PreviewLbl->text(), QStringLiteral("Berlin"));
                             }),
              QStringLiteral("{#adldap l}"));
    Run<TLDAPForm>(5, QStringLiteral("telephoneNumber"), [&](TLDAPForm& d) {
        EXPECT_EQ(d.ParamCombo->currentText(), QStringLiteral("telephoneNumber"));
        waitForPreview(d);
        EXPECT_EQ(d.PreviewLbl->text(), QStringLiteral("+49 30 1234"));
    });
    // A directory that does not answer leaves the preview empty and the dialog usable.
    DirectorySettings() = TDirectorySettings();
    EXPECT_EQ(Run<TLDAPForm>(5, QStringLiteral("mail"), [&](TLDAPForm& d) {
                  waitForPreview(d);
                  EXPECT_TRUE(d.PreviewLbl->text().isEmpty());
              }),
              QStringLiteral("{#adldap mail}"));
}

TEST_F(ServiceDialogsTest, KeyboardLayoutsOfTheDesktop)
{
    TSimDesktop sim;
    sim.Layouts = {0x04090409u, 0x04070407u, 0x08070807u};
    sim.Install();
    EXPECT_EQ(Run<TLayoutForm>(48, QString(),
                               [](TLayoutForm& d) {
                                   ASSERT_EQ(d.LayCombo->count(), 3);
                                   EXPECT_EQ(d.LayCombo->itemText(0), QStringLiteral("English (us)"));
                                   EXPECT_EQ(d.LayCombo->itemText(2), QStringLiteral("German (ch)"));
                               }),
              QStringLiteral("{#setlayout 00000409}"));
    EXPECT_EQ(Run<TLayoutForm>(48, QStringLiteral("00000807"),
                               [](TLayoutForm& d) {
                                   EXPECT_EQ(d.LayCombo->currentIndex(), 2);
                                   d.LayCombo->setCurrentIndex(1);
                               }),
              QStringLiteral("{#setlayout 00000407}"));
    // A layout that is not installed leaves the first one chosen.
    Run<TLayoutForm>(48, QStringLiteral("0000040C"), [](TLayoutForm& d) { EXPECT_EQ(d.LayCombo->currentIndex(), 0); });
    // No more than sixteen are listed.
    sim.Layouts.assign(20, 0x04090409u);
    Run<TLayoutForm>(48, QString(), [](TLayoutForm& d) { EXPECT_EQ(d.LayCombo->count(), 16); });
}

TEST_F(ServiceDialogsTest, DialogsAreTranslatedAndShown)
{
    for (int row : {6, 70, 72, 79, 81, 82, 83, 84, 5, 48}) {
        Run(row, QString(), std::function<void(TMacroInsertDialog&)>([row](TMacroInsertDialog& d) {
                d.show();
                EXPECT_EQ(d.OKBtn->text(), QStringLiteral("&OK")) << row;
                EXPECT_FALSE(d.windowTitle().isEmpty()) << row;
                EXPECT_GE(d.width(), d.minimumWidth()) << row;
                EXPECT_GE(d.height(), d.minimumHeight()) << row;
                d.hide();
            }));
    }
}

} // namespace
