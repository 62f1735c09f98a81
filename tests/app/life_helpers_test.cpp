// Helpers of the main window (item hints, folder counts, choices of an abbreviation,
// the running processes of a debug log), the wait window's layout and status text, and
// the link handler's desktop file.

#include "LifeFixture.h"

#include "app/ItemHints.h"
#include "app/WaitLayout.h"
#include "model/VekFolder.h"

#include <QHash>
#include <QProcess>
#include "QuilletTestPaths.h"

TEST_F(LifeTest, ItemHintsTellWhyAnItemCannotBeChanged)
{
    ASSERT_TRUE(Start());
    TCustomVekFile* file = W().PhraseData->MainFile();
    auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("f"), QString(), true));
    TVekPhrase* phrase = AddPhrase(QStringLiteral("a"), QStringLiteral("A"));

    EXPECT_EQ(GetItemStateText(file), QString());
    EXPECT_EQ(GetItemStateText(folder), QString());
    EXPECT_EQ(GetItemStateText(phrase), QString());
    EXPECT_EQ(GetItemStateText(nullptr), QString());

    folder->SetActive(false);
    EXPECT_EQ(GetItemStateText(folder), Text(2965));
    folder->SetActive(true);

    file->SetBusy(true, QStringLiteral("bob"));
    EXPECT_EQ(GetItemStateText(file), SafeFormat(Text(2731), {file->GetBusyUser(true)}));
    EXPECT_EQ(GetItemStateText(phrase), Text(27));
    file->SetBusy(false);

    file->SetReadOnly(true);
    EXPECT_EQ(GetItemStateText(file), Text(27));
    file->SetBlockWrite(2);
    EXPECT_EQ(GetItemStateText(file), Text(2963));
}

TEST_F(LifeTest, FolderCountsAndTheChoiceOfAnAbbreviation)
{
    ASSERT_TRUE(Start());
    TCustomVekFile* file = W().PhraseData->MainFile();
    EXPECT_EQ(GetFolderCountText(file), QString());
    EXPECT_EQ(GetFolderCountText(nullptr), QString());
    AddPhrase(QStringLiteral("one"), QStringLiteral("1"));
    EXPECT_EQ(GetFolderCountText(file), SafeFormat(Text(1014), {QStringLiteral("1")}));
    auto* folder = static_cast<TCustomVekFolder*>(file->Add(VekDataTypes::Folder, QStringLiteral("f"), QString(), true));
    folder->SetAutotext(QStringLiteral("fo"));
    EXPECT_EQ(GetFolderCountText(file),
              SafeFormat(Text(1014), {QStringLiteral("1")}) + u'\n' + SafeFormat(Text(1015), {QStringLiteral("1")}));

    AddPhrase(QStringLiteral("two"), QStringLiteral("2"));
    AddPhrase(QStringLiteral("two"), QStringLiteral("zwei"));
    const struct {
        QString Autotext;
        bool Choice;
        bool IsFolder;
    } cases[] = {
        {QStringLiteral("one"), false, false},
        {QStringLiteral("two"), true, false},
        {QStringLiteral("fo"), true, true},
        {QStringLiteral("none"), false, false},
    };
    for (const auto& c : cases) {
        bool isFolder = true;
        EXPECT_EQ(IsRandomInsertAutotext(W().PhraseData, c.Autotext, isFolder), c.Choice) << c.Autotext.toStdString();
        EXPECT_EQ(isFolder, c.IsFolder) << c.Autotext.toStdString();
    }
    QStringList list;
    GetAutotextList(W().PhraseData, &list);
    list.sort();
    EXPECT_EQ(list, (QStringList{QStringLiteral("fo"), QStringLiteral("one"), QStringLiteral("two")}));
    EXPECT_EQ(W().Shell->GetVersionID(), QString());
}

TEST_F(LifeTest, TheWaitWindowShowsOnlyOverAShownManager)
{
    ASSERT_TRUE(Start());
    WaitCancelled = true;
    W().Shell->ShowWaitForm(QStringLiteral("Importing..."), 3);
    EXPECT_FALSE(Wait.Visible);
    EXPECT_FALSE(WaitCancelled);
    Manager.OpenMain();
    W().Shell->ShowWaitForm(QStringLiteral("Importing..."), 3);
    EXPECT_TRUE(Wait.Visible);
    EXPECT_EQ(Wait.Text, QStringLiteral("Importing..."));
    EXPECT_EQ(Wait.Max, 3);
    WaitCancelled = true;
    W().Shell->HideWaitForm();
    EXPECT_FALSE(Wait.Visible);
    EXPECT_FALSE(WaitCancelled);

    // The status text of a long operation stands in the manager and in the tray hint
    // keeps the program's state.
    W().Shell->ShowStatusWait(QStringLiteral("Sorting..."));
    EXPECT_TRUE(State().WaitWindowStarted);
    EXPECT_EQ(Manager.Status, QStringLiteral("Sorting..."));
    W().Shell->HideStatusWait();
    EXPECT_FALSE(State().WaitWindowStarted);
    EXPECT_EQ(Manager.Status, Text(2818));
}

// Code that also runs on a hub without a shell (the manager window, the import host)
// reaches an inert shell there: its calls change nothing and the hub stays without one.
// A hub with a shell answers that shell.
TEST(ShellOf, AHubWithoutAShellAnswersAnInertShellAndAHubWithOneItsOwn)
{
    TvekMWnd4 w;
    TShell& inert = ShellOf(w);
    EXPECT_EQ(&ShellOf(w), &inert);
    EXPECT_EQ(w.Shell, nullptr);
    EXPECT_FALSE(inert.Serving());
    inert.TmpEnable(false);
    inert.ShowBalloon(QStringLiteral("lost"), 0, 2000);
    inert.ShowStatusWait(QStringLiteral("busy"));
    inert.Close();
    EXPECT_EQ(inert.DisabledCount, 0);
    EXPECT_TRUE(inert.BalloonText.isEmpty());
    EXPECT_FALSE(inert.WaitWindowStarted);
    EXPECT_FALSE(inert.CloseRequested);

    TShell shell(w);
    w.Shell = &shell;
    EXPECT_EQ(&ShellOf(w), &shell);
    EXPECT_TRUE(shell.Serving());
    shell.TmpEnable(false);
    EXPECT_EQ(shell.DisabledCount, 1);
    shell.TmpEnable(true);
    EXPECT_EQ(shell.DisabledCount, 0);
    w.Shell = nullptr;
}

TEST(WaitLayout, TextBarAndButtonFindTheirPlaces)
{
    TWaitLayoutInput in;
    in.LabelHeight = 30;
    in.BarVisible = true;
    in.ButtonVisible = true;
    TWaitLayout l = LayoutWaitWindow(in);
    EXPECT_EQ(l.ClientWidth, 324);
    EXPECT_EQ(l.Label, QRect(12, 15, 300, 30));
    EXPECT_EQ(l.Bar, QRect(12, 53, 300, 17));
    EXPECT_EQ(l.Button, QRect(124, 88, 75, 25));
    EXPECT_EQ(l.ClientHeight, 18 + 38 + 35 + 31);

    in.ButtonVisible = false;
    in.LabelVisible = false;
    EXPECT_EQ(LayoutWaitWindow(in).ClientHeight, 18 + 35);

    // Without the bar: text and button side by side, both centred vertically.
    in = TWaitLayoutInput();
    in.LabelHeight = 40;
    in.ButtonVisible = true;
    l = LayoutWaitWindow(in);
    EXPECT_EQ(l.ClientWidth, 24 + 300 + 75 + 6);
    EXPECT_EQ(l.ClientHeight, 66);
    EXPECT_EQ(l.Label, QRect(12, 13, 300, 40));
    EXPECT_EQ(l.Button, QRect(318, 20, 75, 25));
    in.ButtonVisible = false;
    EXPECT_EQ(LayoutWaitWindow(in).ClientWidth, 324);
}

// A debug start lists every running process of the real system between two dashed
// lines, unstamped: a program of another kind with an empty description, this program
// with its name.
TEST_F(LifeTest, ADebugStartLogsTheRunningProcessesBetweenDashedLines)
{
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());
    ASSERT_TRUE(Start({QStringLiteral("-debug")}));
    sleeper.kill();
    sleeper.waitForFinished();

    const QString dashes(102, u'-');
    const QStringList lines = LogText().split(QStringLiteral("\r\n"));
    const qsizetype title = lines.indexOf(QStringLiteral("Running proccesses:"));
    ASSERT_GT(title, 0) << LogText().toStdString();
    EXPECT_EQ(lines[title - 1], dashes);
    const qsizetype end = lines.indexOf(dashes, title + 1);
    ASSERT_GT(end, title + 2);
    const QStringList processes = lines.mid(title + 1, end - title - 1);
    for (const QString& line : processes) {
        EXPECT_FALSE(line.startsWith(u'(') || line.startsWith(u'[')) << line.toStdString();
        EXPECT_GT(line.indexOf(QStringLiteral(" - ")), 0) << line.toStdString();
    }
    EXPECT_TRUE(processes.contains(QStringLiteral("sleep - "))) << processes.join(u'\n').toStdString();
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(" - ") +
                         QCoreApplication::applicationName().left(64);
    EXPECT_TRUE(processes.contains(self)) << processes.join(u'\n').toStdString();
}

TEST(DesktopFile, DeclaresTheLinkHandler)
{
    QFile f(QStringLiteral(QUILLET_SOURCE_DIR "/data/quillet.desktop"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Desktop Entry]"));
    QHash<QString, QString> entry;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            entry.insert(line.left(eq), line.mid(eq + 1));
    }
    EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
    EXPECT_TRUE(entry.value(QStringLiteral("MimeType")).split(u';').contains(QStringLiteral("x-scheme-handler/phr")));
    // The link is handed over as it stands, as one argument.
    EXPECT_EQ(entry.value(QStringLiteral("Exec")), QStringLiteral("quillet %u"));
}
