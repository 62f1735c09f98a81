// The popup's entry menu opens the address, file or folder that a phrase names with
// the desktop's program for it: what the menu offers for which text, what the desktop
// is asked to open, and a clear error where nothing can be opened.

#include "SimRoad.h"

#include "core/FTLanguage.h"
#include "input/ExPopupMenu.h"
#include "input/PhraseLinks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "QuilletTestPaths.h"

namespace {

QStringList OfferedLinks(TExPopupMenu& Menu)
{
    QStringList s;
    for (TExMenuItem* e = Menu.Items()->FirstChild(); e; e = e->NextMenu())
        if (e->ItemVisible() && e->Name.startsWith(u"Open"))
            s << e->Name;
    return s;
}

void Click(TExPopupMenu& Menu, const QString& Name)
{
    for (TExMenuItem* e = Menu.Items()->FirstChild(); e; e = e->NextMenu())
        if (e->Name == Name)
            e->OnClick(e);
}

TEST(PhraseLinks, TheEntryMenuOpensWhatThePhraseNames)
{
    struct Case {
        QString Text;
        QStringList Offered;
        QString Clicked;
        QString Request; // what the desktop is asked for
    };
    const Case cases[] = {
        {"mail anna (at) example (dot) org today", {"OpenPathMenu", "OpenDomainMenu"}, "OpenPathMenu",
         "open:mailto:anna@example.org"},
        {"mail anna@example.org today", {"OpenPathMenu", "OpenDomainMenu"}, "OpenDomainMenu",
         "open:http://www.example.org"},
        {"see www.example.com/docs for it", {"OpenPathMenu"}, "OpenPathMenu", "open:http://www.example.com/docs"},
        {"ftp://files.example.net/pub", {"OpenPathMenu"}, "OpenPathMenu", "open:ftp://files.example.net/pub"},
        // Shell words in a shared phrase stay part of the address; nothing runs them.
        {"www.example.com/a;touch${IFS}x`id` more", {"OpenPathMenu"}, "OpenPathMenu",
         "open:http://www.example.com/a;touch$%7BIFS%7Dx%60id%60"},
        {"by the way", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TSimRoad t;
        TVekPhrase* p = t.Phrase("", c.Text);
        t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
        TExPopupMenu& dm = t.Wnd->Popup.DataMenu();
        EXPECT_EQ(OfferedLinks(dm), c.Offered);
        if (c.Clicked.isEmpty())
            continue;
        Click(dm, c.Clicked);
        EXPECT_EQ(t.Sim.ShellRequests(), QStringList{c.Request});
    }
}

TEST(PhraseLinks, PathsOpenOrShowTheirFolderAndFailuresSaySo)
{
    TSimRoad t;
    // A variable names nothing.
    t.Wnd->Popup.ShowDataMenu(t.File->Add(VekDataTypes::Variable, QStringLiteral("n"), QString(), true), QPoint(1, 1));
    EXPECT_TRUE(OfferedLinks(t.Wnd->Popup.DataMenu()).isEmpty());

    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Docs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TPhraseLink file{2, folder + QStringLiteral("/report.txt")};
    QFile touch(file.Found);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    QString error;
    ASSERT_TRUE(OpenPhraseLink(file, TPhraseLinkAction::Open, &error)) << error.toStdString();
    ASSERT_TRUE(OpenPhraseLink(file, TPhraseLinkAction::ShowFolder, &error));
    ASSERT_TRUE(OpenPhraseLink({3, folder}, TPhraseLinkAction::Open, &error));
    EXPECT_EQ(t.Sim.ShellRequests(), (QStringList{QStringLiteral("open:") + QUrl::fromLocalFile(file.Found).toString(),
                                                  "show:" + file.Found, "show:" + folder}));
    EXPECT_FALSE(OpenPhraseLink(file, TPhraseLinkAction::OpenDomain, &error));
    EXPECT_FALSE(error.isEmpty());

    // A path that names nothing is not handed to the desktop (whose opener would fail
    // unseen); both actions say so.
    for (const TPhraseLinkAction action : {TPhraseLinkAction::Open, TPhraseLinkAction::ShowFolder}) {
        error.clear();
        EXPECT_FALSE(OpenPhraseLink({2, folder + QStringLiteral("/gone.txt")}, action, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("is not there"))) << error.toStdString();
    }
    EXPECT_EQ(t.Sim.ShellRequests().size(), 3);
    // From the entry menu: a balloon and the log say so.
    QStringList balloons;
    t.Wnd->Input.ShowBalloon = [&](const QString& Text, int, int) { balloons << Text; };
    TVekPhrase* gone = t.Phrase("", "The plan: " + folder + "/Q4 plan.odt");
    t.Wnd->Popup.ShowDataMenu(gone, QPoint(100, 100));
    Click(t.Wnd->Popup.DataMenu(), "OpenPathMenu");
    ASSERT_EQ(balloons.size(), 1);
    EXPECT_TRUE(balloons.first().contains(QStringLiteral("is not there"))) << balloons.first().toStdString();
    EXPECT_EQ(t.Log.filter(QStringLiteral("is not there")).size(), 1) << t.Log.join(u'\n').toStdString();
    EXPECT_EQ(t.Sim.ShellRequests().size(), 3) << "nothing is handed to the desktop";

    // The desktop has no program for it: the log and a balloon say why.
    t.Sim.SetOpenFails(true);
    TVekPhrase* p = t.Phrase("", "www.example.com");
    t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
    Click(t.Wnd->Popup.DataMenu(), "OpenPathMenu");
    EXPECT_TRUE(t.Log.filter(QStringLiteral("Cannot open \"www.example.com\": No program is associated")).size() == 1)
        << t.Log.join(u'\n').toStdString();
}

// Paths of this desktop in a phrase are files and folders, found before any web
// address in their names; Windows drive paths keep being found.
TEST(PhraseLinks, PathsOfThisDesktopAreFilesAndFolders)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("reports")));
    const QString folder = dir.filePath(QStringLiteral("reports"));
    const QString report = folder + QStringLiteral("/report.pdf");
    QFile touch(report);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    struct Case {
        QString Text;
        int Type; // 2 file, 3 folder, 1 web, -1 none
        QString Found;
    };
    const Case cases[] = {
        {QStringLiteral("The report: ") + report + QStringLiteral("."), 2, report},
        {QStringLiteral("/home/anna/report.pdf"), 2, QStringLiteral("/home/anna/report.pdf")},
        {QStringLiteral("open \"") + folder + QStringLiteral("\" now"), 3, folder},
        {QStringLiteral("~/Documents/notes.txt"), 2, QDir::homePath() + QStringLiteral("/Documents/notes.txt")},
        {QStringLiteral("file://") + report, 2, report},
        {QStringLiteral("C:\\Docs\\report.txt"), 2, QStringLiteral("C:\\Docs\\report.txt")},
        // Slashes inside words and web addresses are no paths.
        {QStringLiteral("see http://example.com/docs/a"), 1, QStringLiteral("http://example.com/docs/a")},
        {QStringLiteral("1/2 cup, and/or /s"), -1, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TSimRoad t;
        TVekPhrase* p = t.Phrase("", c.Text);
        const TPhraseLink link = FindPhraseLink(p);
        EXPECT_EQ(link.Type, c.Type);
        EXPECT_EQ(link.Found, c.Found);
    }

    // The entry menu offers Open folder for a file and opens the path, not a web address.
    // Its texts come from the language library without their keyboard marks.
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TSimRoad t;
    TVekPhrase* p = t.Phrase("", QStringLiteral("Sent: ") + report);
    t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
    EXPECT_EQ(OfferedLinks(t.Wnd->Popup.DataMenu()), (QStringList{"OpenPathMenu", "OpenFolderMenu"}));
    QStringList captions;
    for (TExMenuItem* e = t.Wnd->Popup.DataMenu().Items()->FirstChild(); e; e = e->NextMenu())
        if (e->ItemVisible())
            captions << e->GetCaption(0);
    EXPECT_EQ(captions.filter(QStringLiteral("&")), QStringList()) << captions.join(u'|').toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Open Folder"))) << captions.join(u'|').toStdString();
    Click(t.Wnd->Popup.DataMenu(), "OpenPathMenu");
    t.Wnd->Popup.ShowDataMenu(p, QPoint(100, 100));
    Click(t.Wnd->Popup.DataMenu(), "OpenFolderMenu");
    EXPECT_EQ(t.Sim.ShellRequests(),
              (QStringList{QStringLiteral("open:") + QUrl::fromLocalFile(report).toString(), "show:" + report}));
}

// A path with blanks is found whole, written plainly (the longest stretch of the line
// that is there), in quotes, or as a file address with %20; a plain path that is not
// there ends at its first blank as before.
TEST(PhraseLinks, PathsWithBlanksAreFoundWhole)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("My Reports"));
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Q4 final")));
    const QString report = folder + QStringLiteral("/q4 2026.pdf");
    QFile touch(report);
    ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
    touch.close();
    const QString encoded = QUrl::fromLocalFile(report).toString(QUrl::FullyEncoded);
    ASSERT_TRUE(encoded.contains(QStringLiteral("%20")));
    struct Case {
        QString Text;
        int Type;
        QString Found;
    };
    const Case cases[] = {
        {QStringLiteral("The report: ") + report + QStringLiteral(". Thanks"), 2, report},
        {report + QStringLiteral(" is attached"), 2, report},
        {QStringLiteral("see \"") + report + QStringLiteral("\" please"), 2, report},
        {QStringLiteral("see '") + folder + QStringLiteral("/Q4 final'"), 3, folder + QStringLiteral("/Q4 final")},
        {QStringLiteral("at ") + encoded, 2, report},
        {QStringLiteral("in ") + folder + QStringLiteral("/Q4 final/"), 3, folder + QStringLiteral("/Q4 final")},
        // Quoted, a path that is not there is taken whole all the same.
        {QStringLiteral("\"/srv/Team Share/plan.odt\""), 2, QStringLiteral("/srv/Team Share/plan.odt")},
        {QStringLiteral("/srv/nowhere/plan.odt and more"), 2, QStringLiteral("/srv/nowhere/plan.odt")},
        // The second line is another matter.
        {report + QStringLiteral("\nnext line"), 2, report},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        TSimRoad t;
        const TPhraseLink link = FindPhraseLink(t.Phrase("", c.Text));
        EXPECT_EQ(link.Type, c.Type);
        EXPECT_EQ(link.Found, c.Found);
    }
}

} // namespace
