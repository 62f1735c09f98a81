#include "app/CommandLine.h"

#include "core/InetU.h"
#include "core/Logger.h"

#include <functional>
#include <vector>

namespace {

enum TSwitchKind { skExact, skPrefix };

struct TSwitch {
    const char* Text; // lower case
    TSwitchKind Kind;
    // One line for --help; a value switch names its value first.
    const char* Help;
    // Value: the rest of the parameter for prefix switches, empty for exact ones.
    // Answers False when parsing must stop.
    std::function<bool(const QString& value, const QString& param, TMainSettings& s, TCommandLine& c)> Apply;
};

bool Set(bool& flag, bool value)
{
    flag = value;
    return true;
}

bool ReadProxyPort(const QString& value, TCommandLine& c)
{
    bool ok = false;
    const int port = value.trimmed().toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        c.Warnings << QStringLiteral("Command line: proxy port \"%1\" is not a port number, ignored").arg(value);
        return false;
    }
    c.ProxyPort = port;
    c.ProxyManual = true;
    return true;
}

bool ReadCaretMode(const QString& param, TMainSettings& s, TCommandLine& c)
{
    s.CaretTimer = true;
    // The value starts after "-drawcaret" and one more character (meant as "=").
    const QString value = param.mid(11);
    bool ok = false;
    const int mode = value.trimmed().toInt(&ok);
    if (!ok) {
        s.CaretMarkerMode = 2;
        return true;
    }
    if (mode < 0 || mode > 255) {
        c.Warnings << QStringLiteral("Command line: caret marker mode %1 is out of range 0..255, ignored").arg(value);
        return true;
    }
    s.CaretMarkerMode = std::uint8_t(mode);
    return true;
}

const std::vector<TSwitch>& Switches()
{
    using S = TMainSettings;
    using C = TCommandLine;
    static const std::vector<TSwitch> table = {
        {"-shutdown", skExact, "ends the running Quillet, saving what is modified", [](auto&, auto&, S&, C& c) { c.Shutdown = true; return false; }},
        {"-import=", skPrefix, "-import=FILE: imports FILE into the main phrase file after loading", [](auto& v, auto&, S& s, C&) { s.ImportOnStart = v; return true; }},
        {"-open=", skPrefix, "-open=FILE: opens the phrase file FILE beside the main one after loading; FILE may be a web (http://, https://) or FTP (ftp://) address", [](auto& v, auto&, S& s, C&) { s.OpenOnStart = v; return true; }},
        {"-addrun=", skPrefix, "-addrun=FILE: accepted; this version does nothing with it", [](auto& v, auto&, S& s, C&) { s.AddFilePhraseOnStart = v; return true; }},
        {"-addfolder=", skPrefix, "-addfolder=FOLDER: accepted; this version does nothing with it", [](auto& v, auto&, S& s, C&) { s.AddFilePhraseOnStart = v; return true; }},
        {"-embfile=", skPrefix, "-embfile=FILE: accepted; this version does nothing with it", [](auto& v, auto&, S& s, C&) { s.EmbFileOnStart = v; return true; }},
        {"-execphrase=", skPrefix, "-execphrase=TEXT: expands TEXT as macro text into the window in front", [](auto& v, auto&, S& s, C&) { s.ExecPhraseOnStart = v; return true; }},
        {"-debug", skExact, "writes a debug log (typed text included) to Debug_Quillet/ in the desktop folder", [](auto&, auto&, S& s, C&) { return Set(s.doDebug, true); }},
        {"-logupdate", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doLogUpdate, true); }},
        {"-autoupdate", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doAutoUpdate, true); }},
        {"-textadd", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doAdds, true); }},
        {"-nobeta", skExact, "shows no version number in the window title", [](auto&, auto&, S& s, C&) { return Set(s.doHideVer, true); }},
        {"-alltemplates", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doTemplates, true); }},
        {"-allerrors", skExact, "logs unexpected errors also while Quillet ends", [](auto&, auto&, S& s, C&) { return Set(s.doAllErrors, true); }},
        {"-recursive", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doRecurseAutotext, true); }},
        {"-drawcaret", skPrefix, "-drawcaret[=MODE]: marks where Quillet sees the text caret (MODE 0, 1 or 2)", [](auto&, auto& p, S& s, C& c) { return ReadCaretMode(p, s, c); }},
        {"-form", skExact, "leaves \" (Quillet)\" out of floating toolbar captions and the macro menu's Form entry", [](auto&, auto&, S& s, C&) { return Set(s.FeatureMarker, false); }},
        {"-nohook", skExact, "installs no keyboard hook: no typed abbreviations", [](auto&, auto&, S& s, C&) { return Set(s.doHook, false); }},
        {"-certcheck", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doVerifyCheck, true); }},
        {"-url", skExact, "accepted; the actions for phrase files at a URL always show", [](auto&, auto&, S& s, C&) { return Set(s.doURL, true); }},
        {"-ftp", skExact, "accepted; the actions for phrase files on FTP servers always show", [](auto&, auto&, S& s, C&) { return Set(s.doFTP, true); }},
        {"-sql", skExact, "accepted; SQL actions are always shown", [](auto&, auto&, S& s, C&) { return Set(s.doSQL, true); }},
        {"-filterpopup", skExact, "drops popup entries whose text equals one already shown", [](auto&, auto&, S& s, C&) { return Set(s.doFilterPopup, true); }},
        {"-cleanexp", skExact, "leaves permission lists out of exports", [](auto&, auto&, S& s, C&) { return Set(s.CleanExport, true); }},
        {"-root", skExact, "makes the current user the root user, who passes every permission check", [](auto&, auto&, S& s, C&) { return Set(s.RootUserMode, true); }},
        {"-dictionary=", skPrefix, "-dictionary=PATH: accepted; no effect", [](auto& v, auto&, S& s, C&) { s.ALPath = v; return true; }},
        {"-configfile=", skPrefix, "-configfile=PATH: accepted; config.xml is always the one in the configuration folder", [](auto& v, auto&, S& s, C&) { s.ConfigPath = v; return true; }},
        {"-editdictionary", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.canEditDict, true); }},
        {"-nohints", skExact, "shows no hints: no tooltips in the windows, no hints of popup entries", [](auto&, auto&, S& s, C&) { return Set(s.doHints, false); }},
        {"-logwnd", skExact, "opens the log viewer window", [](auto&, auto&, S& s, C&) { return Set(s.ShowLogWindow, true); }},
        {"-snipwrightexport", skExact, "shows the Snipwright export action", [](auto&, auto&, S& s, C&) { return Set(s.doSnipwright, true); }},
        {"-proxyname=", skPrefix, "-proxyname=USER: proxy user name", [](auto& v, auto&, S& s, C& c) { c.ProxyUser = v; c.ProxyManual = true; return Set(s.ProxyLoaded, true); }},
        {"-proxypass=", skPrefix, "-proxypass=PASSWORD: proxy password", [](auto& v, auto&, S& s, C& c) { c.ProxyPass = v; c.ProxyManual = true; return Set(s.ProxyLoaded, true); }},
        {"-proxyaddr=", skPrefix, "-proxyaddr=HOST: proxy host", [](auto& v, auto&, S& s, C& c) { c.ProxyAddr = v; c.ProxyManual = true; return Set(s.ProxyLoaded, true); }},
        {"-proxyport=", skPrefix, "-proxyport=PORT: proxy port (80 when not a number)", [](auto& v, auto&, S& s, C& c) { if (ReadProxyPort(v, c)) s.ProxyLoaded = true; return true; }},
        {"-quicksearch", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doQS, true); }},
        {"-resetstat", skExact, "accepted; no effect", [](auto&, auto&, S& s, C&) { return Set(s.doCanResetStats, true); }},
        {"phr://", skPrefix, "phr://COMMAND: a link command handed to the running Quillet", [](auto& v, auto&, S& s, C&) { s.ProtocolAct = v; return true; }},
        {"-portableapps", skExact, "keeps settings and phrases in the PortableApps layout", [](auto&, auto&, S&, C& c) { return Set(c.PortableAppsSwitch, true); }},
        {"-portable", skExact, "keeps settings and phrases beside the program", [](auto&, auto&, S&, C& c) { return Set(c.PortableSwitch, true); }},
    };
    return table;
}

// The first switch of the table that Param matches, with its value.
const TSwitch* FindSwitch(const QString& Param, QString& Value)
{
    const QString lower = Param.toLower();
    for (const TSwitch& sw : Switches()) {
        const QLatin1String text(sw.Text);
        if (sw.Kind == skExact ? lower == text : lower.startsWith(text)) {
            Value = sw.Kind == skExact ? QString() : Param.mid(text.size());
            return &sw;
        }
    }
    return nullptr;
}

bool IsOneOf(const QString& Param, std::initializer_list<const char*> Names)
{
    for (const char* n : Names)
        if (Param.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

TCommandLineCheck CheckCommandLine(const QStringList& Params)
{
    TCommandLineCheck check;
    for (const QString& param : Params) {
        if (IsOneOf(param, {"--help", "-help", "-h", "-?"}))
            return {TCommandLineCheck::Help, param, {}};
        if (IsOneOf(param, {"--version", "-version"}))
            return {TCommandLineCheck::Version, param, {}};
        QString value;
        const TSwitch* sw = FindSwitch(param, value);
        // Parsing stops at "-shutdown": what follows it is never read.
        if (sw && QLatin1String(sw->Text) == QLatin1String("-shutdown"))
            break;
        // A parameter that is not a switch (a file name, a word) is ignored as
        // before; a mistyped switch is worth telling, and is skipped as well.
        if (!sw && param.startsWith(u'-'))
            check.Unknown.append(param);
    }
    return check;
}

QString CommandLineHelp()
{
    QString text = QStringLiteral("Usage: quillet [switch]...\n"
                                  "Phrase and autotext expander. A second start hands its first switch to the "
                                  "running Quillet.\n\n");
    for (const TSwitch& sw : Switches()) {
        const QString help = QString::fromUtf8(sw.Help);
        const QString text1 = QString::fromLatin1(sw.Text);
        // Value switches name their form in their help ("-open=FILE: ...").
        const int colon = help.indexOf(QLatin1String(": "));
        const bool named = colon > 0 && help.startsWith(text1);
        const QString name = named ? help.left(colon) : text1;
        const QString rest = named ? help.mid(colon + 2) : help;
        text += QStringLiteral("  %1  %2\n").arg(name, -22).arg(rest);
    }
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("--help"), -22).arg(QStringLiteral("prints this list"));
    text += QStringLiteral("  %1  %2\n").arg(QStringLiteral("--version"), -22).arg(QStringLiteral("prints the version"));
    text += QStringLiteral("\nSwitches are matched ignoring case; values keep the case they were typed in.\n");
    return text;
}

TCommandLine ReadCommandLine(const QStringList& params, TMainSettings& s, bool shiftAloneHeld)
{
    TCommandLine c;
    // Values before the switches are read.
    s.doHook = true;
    s.doDebug = shiftAloneHeld;
    s.doHideVer = s.doAdds = s.doTemplates = s.doAllErrors = s.doVerifyCheck = false;
    s.doRecurseAutotext = s.doSnipwright = s.doQS = s.doCanResetStats = false;
    s.doURL = s.doFTP = s.doSQL = s.fdoRegEx = s.ProxyLoaded = false;
    s.doEditHTML = s.doMixedPopup = s.doKeyExtraInfo = true;
    s.PopupDragDrop = true;
    s.doLogUpdate = s.doAutoUpdate = false;
    s.OpenOnStart.clear();
    s.ImportOnStart.clear();
    s.AddFilePhraseOnStart.clear();
    s.EmbFileOnStart.clear();
    s.ExecPhraseOnStart.clear();

    for (const QString& param : params) {
        QString value;
        const TSwitch* sw = FindSwitch(param, value);
        if (sw && !sw->Apply(value, param, s, c))
            return c;
    }
    s.doSQL = true;
    return c;
}

void ApplyCommandLine(const TCommandLine& c, const TMainSettings& s, const QString& logFolder)
{
    if (s.doDebug && !logFolder.isEmpty() && Logger().FileName().isEmpty())
        StartDebugLog(logFolder);
    for (const QString& w : c.Warnings)
        Logger().Add(w, true, lmGeneral);
    if (c.ProxyManual) {
        ProxyMode = pmManual;
        ProxyUsr = c.ProxyUser;
        ProxyPass = c.ProxyPass;
        ProxyAddr = c.ProxyAddr;
        ProxyPort = c.ProxyPort;
        UpdateProxySettings();
    }
    if (s.ShowLogWindow)
        Logger().ShowViewer();
}
