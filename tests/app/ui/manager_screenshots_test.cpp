// The README's pictures of the manager editing a phrase, the automatic list frame and
// the application list dialog: rendered only with QUILLET_SCREENSHOT_DIR set, under a
// real X server (scripts/screenshots.sh).

#include "../../model/ModelTestSupport.h"

#include "app/RtfDocument.h"
#include "app/ui/AppGridDlg.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/TreeIcons.h"
#include "core/FTLanguage.h"
#include "input/MainWnd.h"
#include "platform/sim/SimDesktop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QTreeView>
#include "QuilletTestPaths.h"

namespace {

QString ShotDir()
{
    return qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
}

void Save(QWidget& W, const char* Name)
{
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&W));
    QTest::qWait(200);
    EXPECT_TRUE(W.grab().save(QDir(ShotDir()).filePath(QLatin1String(Name))));
}

} // namespace

TEST(ManagerScreenshots, APhraseAndAnAutomaticListInTheManager)
{
    if (ShotDir().isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    UseInstalledIconTheme(); // as the program chooses it at start
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TTestLibrary lib;
    lib.File->SetDescription(QStringLiteral("My phrases"));
    TCustomVekFolder* letters = lib.Folder(lib.File, QStringLiteral("Letters"));
    TVekPhrase* regards = lib.Phrase(letters, QStringLiteral("Kind regards"), QStringLiteral("kr"));
    QTextDocument doc;
    LoadRtfIntoDocument(doc, QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard Kind regards,\\par "
                                            "\\pard{\\b Anna Example}\\par \\pard{\\i Team lead, Example Ltd.}\\par }"));
    regards->SetData(DocumentToPlainText(doc), DocumentToRtf(doc), QString(), nullptr, nullptr, QString(), QString(),
                     QString());
    lib.Phrase(letters, QStringLiteral("Best wishes"), QStringLiteral("bw"));
    lib.Phrase(lib.File, QStringLiteral("Address"), QStringLiteral("addr"));
    auto* clip = lib.Main.Add(VekDataTypes::ExtendedFile, QStringLiteral("Clipboard"), QString(), false);
    TvekMWnd4 w;
    w.PhraseData = &lib.Main;
    TManagerWindow m;
    m.AttachPhraseData(&w);
    m.TranslateTexts(QString());
    m.SetCaption(QStringLiteral("Quillet"));
    m.resize(900, 560);
    m.OpenMain();
    m.findChild<QTreeView*>(QStringLiteral("PhraseTree"))->expandAll();
    m.SelectItem(regards);
    Save(m, "manager-phrase.png");
    m.SelectItem(clip);
    Save(m, "manager-list.png");
    m.AttachPhraseData(nullptr);
}

TEST(ManagerScreenshots, TheApplicationListDialog)
{
    if (ShotDir().isEmpty())
        GTEST_SKIP() << "QUILLET_SCREENSHOT_DIR is not set";
    FTLanguage().SetSource(QStringLiteral(QUILLET_BINARY_DIR "/phrlang.lng"));
    FTLanguage().SetCurrentLanguage(0);
    TSimDesktop sim;
    sim.Install();
    sim.CreateWindow(QStringLiteral("Report - Writer"), QStringLiteral("libreoffice"));
    sim.CreateWindow(QStringLiteral("Inbox - Mail"), QStringLiteral("thunderbird"));
    TAppGridDlg d;
    d.LoadAllowed(QStringLiteral("libreoffice \"*Report*\"|thunderbird"));
    d.LoadDeclined(QStringLiteral("gnome-terminal"));
    QTimer::singleShot(0, &d, [&d] {
        Save(d, "app-list-dialog.png");
        d.reject();
    });
    d.Execute();
}
