// The command line: every switch in its exact and prefix forms, capitals, empty
// values, and the settings each one changes.

#include "app/CommandLine.h"
#include "core/InetU.h"
#include "core/Logger.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <functional>

namespace {

struct TSwitchCase {
    QStringList Params;
    std::function<bool(const TMainSettings&, const TCommandLine&)> Holds;
    const char* What;
};

TEST(CommandLine, EverySwitchSetsItsValue)
{
    using S = TMainSettings;
    using C = TCommandLine;
    const TSwitchCase cases[] = {
        {{"-import=C:/In/Lib.TXT"}, [](const S& s, const C&) { return s.ImportOnStart == "C:/In/Lib.TXT"; }, "import keeps case"},
        {{"-IMPORT=/Home/X.phr"}, [](const S& s, const C&) { return s.ImportOnStart == "/Home/X.phr"; }, "import in capitals"},
        {{"-open=/a/B.phr"}, [](const S& s, const C&) { return s.OpenOnStart == "/a/B.phr"; }, "open"},
        {{"-open=/a.phr", "-Open=/b.phr"}, [](const S& s, const C&) { return s.OpenOnStart == "/b.phr"; }, "last open wins"},
        {{"-addrun=x"}, [](const S& s, const C&) { return s.AddFilePhraseOnStart == "x"; }, "addrun"},
        {{"-addfolder=y"}, [](const S& s, const C&) { return s.AddFilePhraseOnStart == "y"; }, "addfolder"},
        {{"-embfile=z"}, [](const S& s, const C&) { return s.EmbFileOnStart == "z"; }, "embfile"},
        {{"-execphrase={#date}"}, [](const S& s, const C&) { return s.ExecPhraseOnStart == "{#date}"; }, "execphrase"},
        {{"-execphrase="}, [](const S& s, const C&) { return s.ExecPhraseOnStart.isEmpty(); }, "empty value accepted"},
        {{"-debug"}, [](const S& s, const C&) { return s.doDebug; }, "debug"},
        {{"-DEBUG"}, [](const S& s, const C&) { return s.doDebug; }, "DEBUG"},
        {{"-Debug"}, [](const S& s, const C&) { return s.doDebug; }, "Debug"},
        {{"-debugx"}, [](const S& s, const C&) { return !s.doDebug; }, "exact switch with more text"},
        {{"debug"}, [](const S& s, const C&) { return !s.doDebug; }, "no dash"},
        {{"-logupdate"}, [](const S& s, const C&) { return s.doLogUpdate; }, "logupdate"},
        {{"-autoupdate"}, [](const S& s, const C&) { return s.doAutoUpdate; }, "autoupdate"},
        {{"-textadd"}, [](const S& s, const C&) { return s.doAdds; }, "textadd"},
        {{"-nobeta"}, [](const S& s, const C&) { return s.doHideVer; }, "nobeta"},
        {{"-alltemplates"}, [](const S& s, const C&) { return s.doTemplates; }, "alltemplates"},
        {{"-allerrors"}, [](const S& s, const C&) { return s.doAllErrors; }, "allerrors"},
        {{"-recursive"}, [](const S& s, const C&) { return s.doRecurseAutotext; }, "recursive"},
        {{"-drawcaret"}, [](const S& s, const C&) { return s.CaretTimer && s.CaretMarkerMode == 2; }, "drawcaret alone"},
        {{"-drawcaret=5"}, [](const S& s, const C&) { return s.CaretTimer && s.CaretMarkerMode == 5; }, "drawcaret=5"},
        {{"-DrawCaret:0"}, [](const S& s, const C&) { return s.CaretTimer && s.CaretMarkerMode == 0; }, "any separator"},
        {{"-drawcaret=255"}, [](const S& s, const C&) { return s.CaretMarkerMode == 255; }, "drawcaret=255"},
        {{"-drawcaret=abc"}, [](const S& s, const C&) { return s.CaretTimer && s.CaretMarkerMode == 2; }, "not a number"},
        {{"-drawcaret=7", "-drawcaret=256"}, [](const S& s, const C& c) { return s.CaretMarkerMode == 7 && c.Warnings.size() == 1; }, "256 ignored"},
        {{"-drawcaret=-1"}, [](const S& s, const C& c) { return s.CaretTimer && s.CaretMarkerMode == 2 && c.Warnings.size() == 1; }, "-1 ignored"},
        {{"-form"}, [](const S& s, const C&) { return !s.FeatureMarker; }, "form"},
        {{"-nohook"}, [](const S& s, const C&) { return !s.doHook; }, "nohook"},
        {{"-certcheck"}, [](const S& s, const C&) { return s.doVerifyCheck; }, "certcheck"},
        {{"-url"}, [](const S& s, const C&) { return s.doURL; }, "url"},
        {{"-ftp"}, [](const S& s, const C&) { return s.doFTP; }, "ftp"},
        {{"-sql"}, [](const S& s, const C&) { return s.doSQL; }, "sql"},
        {{"-filterpopup"}, [](const S& s, const C&) { return s.doFilterPopup; }, "filterpopup"},
        {{"-cleanexp"}, [](const S& s, const C&) { return s.CleanExport; }, "cleanexp"},
        {{"-root"}, [](const S& s, const C&) { return s.RootUserMode; }, "root"},
        {{"-dictionary=/d/Dict.txt"}, [](const S& s, const C&) { return s.ALPath == "/d/Dict.txt"; }, "dictionary"},
        {{"-configfile=/c.xml"}, [](const S& s, const C&) { return s.ConfigPath == "/c.xml"; }, "configfile"},
        {{"-editdictionary"}, [](const S& s, const C&) { return s.canEditDict && s.CanEditDictionary(); }, "editdictionary"},
        {{"-nohints"}, [](const S& s, const C&) { return !s.doHints; }, "nohints"},
        {{"-logwnd"}, [](const S& s, const C&) { return s.ShowLogWindow; }, "logwnd"},
        {{"-snipwrightexport"}, [](const S& s, const C&) { return s.doSnipwright; }, "snipwrightexport"},
        {{"-proxyname=Ann"}, [](const S& s, const C& c) { return c.ProxyUser == "Ann" && c.ProxyManual && s.ProxyLoaded; }, "proxyname"},
        {{"-proxypass=P@ss"}, [](const S& s, const C& c) { return c.ProxyPass == "P@ss" && c.ProxyManual && s.ProxyLoaded; }, "proxypass"},
        {{"-proxyaddr=Proxy.Lan"}, [](const S& s, const C& c) { return c.ProxyAddr == "Proxy.Lan" && c.ProxyManual && s.ProxyLoaded; }, "proxyaddr"},
        {{"-proxyport=3128"}, [](const S& s, const C& c) { return c.ProxyPort == 3128 && c.ProxyManual && s.ProxyLoaded; }, "proxyport"},
        {{"-proxyport=abc"}, [](const S& s, const C& c) { return c.ProxyPort == 80 && !c.ProxyManual && !s.ProxyLoaded && c.Warnings.size() == 1; }, "bad port ignored"},
        {{"-proxyport="}, [](const S& s, const C& c) { return c.ProxyPort == 80 && !s.ProxyLoaded && c.Warnings.size() == 1; }, "empty port ignored"},
        {{"-proxyport=70000"}, [](const S&, const C& c) { return c.ProxyPort == 80 && !c.ProxyManual; }, "port out of range"},
        {{"-quicksearch"}, [](const S& s, const C&) { return s.doQS && s.Bloomberg() && s.ShowPopupQuickSearch(); }, "quicksearch"},
        {{"-resetstat"}, [](const S& s, const C&) { return s.doCanResetStats; }, "resetstat"},
        {{"phr://execphrase/Hello"}, [](const S& s, const C&) { return s.ProtocolAct == "execphrase/Hello"; }, "protocol"},
        {{"PHR://X"}, [](const S& s, const C&) { return s.ProtocolAct == "X"; }, "protocol in capitals"},
        {{"-portable"}, [](const S&, const C& c) { return c.PortableSwitch && !c.PortableAppsSwitch; }, "portable"},
        {{"-PortableApps"}, [](const S&, const C& c) { return c.PortableAppsSwitch && !c.PortableSwitch; }, "PortableApps"},
        {{"-shutdown"}, [](const S&, const C& c) { return c.Shutdown; }, "shutdown"},
        {{"-SHUTDOWN"}, [](const S&, const C& c) { return c.Shutdown; }, "SHUTDOWN"},
        {{"", "stray", "-unknown", "-open"}, [](const S& s, const C& c) { return s.OpenOnStart.isEmpty() && !c.Shutdown; }, "ignored parameters"},
    };
    for (const TSwitchCase& c : cases) {
        TMainSettings s;
        const TCommandLine cl = ReadCommandLine(c.Params, s);
        EXPECT_TRUE(c.Holds(s, cl)) << c.What;
    }
}

TEST(CommandLine, ValuesBeforeTheSwitchesAndAfterThem)
{
    TMainSettings s;
    s.doHook = false;
    s.doDebug = true;
    s.doKeyExtraInfo = false;
    s.OpenOnStart = QStringLiteral("left over");
    ReadCommandLine({}, s);
    EXPECT_TRUE(s.doHook);
    EXPECT_FALSE(s.doDebug);
    EXPECT_TRUE(s.doKeyExtraInfo);
    EXPECT_TRUE(s.doEditHTML);
    EXPECT_TRUE(s.doMixedPopup);
    EXPECT_TRUE(s.OpenOnStart.isEmpty());
    EXPECT_TRUE(s.doSQL) << "always on after the command line";
    EXPECT_FALSE(s.doURL);
    EXPECT_TRUE(s.FeatureMarker);

    TMainSettings shift;
    ReadCommandLine({}, shift, true);
    EXPECT_TRUE(shift.doDebug) << "Shift alone held at start";
}

TEST(CommandLine, ShutdownStopsParsing)
{
    TMainSettings s;
    const TCommandLine c = ReadCommandLine({"-url", "-shutdown", "-debug", "-open=/x.phr"}, s);
    EXPECT_TRUE(c.Shutdown);
    EXPECT_TRUE(s.doURL) << "switches before it took effect";
    EXPECT_FALSE(s.doDebug);
    EXPECT_TRUE(s.OpenOnStart.isEmpty());
    EXPECT_FALSE(s.doSQL) << "not even the steps after the parameters run";
}

TEST(CommandLine, ProxyAndDebugLogAreAppliedToTheProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TMainSettings s;
    const TCommandLine c = ReadCommandLine({"-debug", "-proxyaddr=proxy.lan", "-proxyport=8080", "-proxyname=u"}, s);
    ApplyCommandLine(c, s, dir.path() + u'/');
    EXPECT_EQ(ProxyMode, pmManual);
    EXPECT_EQ(ProxyAddr, QStringLiteral("proxy.lan"));
    EXPECT_EQ(ProxyPort, 8080);
    EXPECT_EQ(ProxyUsr, QStringLiteral("u"));
    const QString log = Logger().FileName();
    EXPECT_TRUE(log.startsWith(dir.path() + QStringLiteral("/Debug_Quillet/Debug_Quillet_"))) << log.toStdString();
    EXPECT_TRUE(log.endsWith(QStringLiteral(".txt")));
    Logger().SetActive(false);
    Logger().SetFileName(QString());
    ProxyMode = pmNone;
    UpdateProxySettings();
}

TEST(CommandLine, DebugWithoutLogFolderWritesNoLog)
{
    TMainSettings s;
    const TCommandLine c = ReadCommandLine({"-debug"}, s);
    ApplyCommandLine(c, s, QString());
    EXPECT_TRUE(Logger().FileName().isEmpty());
}

} // namespace
