// The popup's entry menu opens the address, file or folder that a phrase names with
// the desktop's program for it: what the menu offers for which text, what the desktop
// is asked to open, and a clear error where nothing can be opened.

#include "SimRoad.h"

#include "input/ExPopupMenu.h"
#include "input/PhraseLinks.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        t.Wnd->ShowDataMenu(p, QPoint(100, 100));
        TExPopupMenu& dm = t.Wnd->DataMenu();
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
    t.Wnd->ShowDataMenu(t.File->Add(VekDataTypes::Variable, QStringLiteral("n"), QString(), true), QPoint(1, 1));
    EXPECT_TRUE(OfferedLinks(t.Wnd->DataMenu()).isEmpty());

    TPhraseLink file{2, QStringLiteral("D:\\Docs\\report.txt")};
    QString error;
    ASSERT_TRUE(OpenPhraseLink(file, TPhraseLinkAction::Open, &error)) << error.toStdString();
    ASSERT_TRUE(OpenPhraseLink(file, TPhraseLinkAction::ShowFolder, &error));
    ASSERT_TRUE(OpenPhraseLink({3, QStringLiteral("D:\\Docs")}, TPhraseLinkAction::Open, &error));
    EXPECT_EQ(t.Sim.ShellRequests(), (QStringList{QStringLiteral("open:") + QUrl::fromLocalFile(file.Found).toString(),
                                                  "show:D:\\Docs", "show:D:\\Docs"}));
    EXPECT_FALSE(OpenPhraseLink(file, TPhraseLinkAction::OpenDomain, &error));
    EXPECT_FALSE(error.isEmpty());

    // The desktop has no program for it: the log and a balloon say why.
    t.Sim.SetOpenFails(true);
    TVekPhrase* p = t.Phrase("", "www.example.com");
    t.Wnd->ShowDataMenu(p, QPoint(100, 100));
    Click(t.Wnd->DataMenu(), "OpenPathMenu");
    EXPECT_TRUE(t.Log.filter(QStringLiteral("Cannot open \"www.example.com\": No program is associated")).size() == 1)
        << t.Log.join(u'\n').toStdString();
}

} // namespace
