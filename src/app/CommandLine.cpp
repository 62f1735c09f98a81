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
        {"-shutdown", skExact, [](auto&, auto&, S&, C& c) { c.Shutdown = true; return false; }},
        {"-import=", skPrefix, [](auto& v, auto&, S& s, C&) { s.ImportOnStart = v; return true; }},
        {"-open=", skPrefix, [](auto& v, auto&, S& s, C&) { s.OpenOnStart = v; return true; }},
        {"-addrun=", skPrefix, [](auto& v, auto&, S& s, C&) { s.AddFilePhraseOnStart = v; return true; }},
        {"-addfolder=", skPrefix, [](auto& v, auto&, S& s, C&) { s.AddFilePhraseOnStart = v; return true; }},
        {"-embfile=", skPrefix, [](auto& v, auto&, S& s, C&) { s.EmbFileOnStart = v; return true; }},
        {"-execphrase=", skPrefix, [](auto& v, auto&, S& s, C&) { s.ExecPhraseOnStart = v; return true; }},
        {"-debug", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doDebug, true); }},
        {"-logupdate", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doLogUpdate, true); }},
        {"-autoupdate", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doAutoUpdate, true); }},
        {"-textadd", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doAdds, true); }},
        {"-nobeta", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doHideVer, true); }},
        {"-alltemplates", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doTemplates, true); }},
        {"-allerrors", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doAllErrors, true); }},
        {"-recursive", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doRecurseAutotext, true); }},
        {"-drawcaret", skPrefix, [](auto&, auto& p, S& s, C& c) { return ReadCaretMode(p, s, c); }},
        {"-form", skExact, [](auto&, auto&, S& s, C&) { return Set(s.FeatureMarker, false); }},
        {"-nohook", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doHook, false); }},
        {"-certcheck", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doVerifyCheck, true); }},
        {"-url", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doURL, true); }},
        {"-ftp", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doFTP, true); }},
        {"-sql", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doSQL, true); }},
        {"-filterpopup", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doFilterPopup, true); }},
        {"-cleanexp", skExact, [](auto&, auto&, S& s, C&) { return Set(s.CleanExport, true); }},
        {"-root", skExact, [](auto&, auto&, S& s, C&) { return Set(s.RootUserMode, true); }},
        {"-dictionary=", skPrefix, [](auto& v, auto&, S& s, C&) { s.ALPath = v; return true; }},
        {"-configfile=", skPrefix, [](auto& v, auto&, S& s, C&) { s.ConfigPath = v; return true; }},
        {"-editdictionary", skExact, [](auto&, auto&, S& s, C&) { return Set(s.canEditDict, true); }},
        {"-nohints", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doHints, false); }},
        {"-logwnd", skExact, [](auto&, auto&, S& s, C&) { return Set(s.ShowLogWindow, true); }},
        {"-snipwrightexport", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doSnipwright, true); }},
        {"-proxyname=", skPrefix, [](auto& v, auto&, S& s, C& c) { c.ProxyUser = v; c.ProxyManual = true; return Set(s.ProxyLoaded, true); }},
        {"-proxypass=", skPrefix, [](auto& v, auto&, S& s, C& c) { c.ProxyPass = v; c.ProxyManual = true; return Set(s.ProxyLoaded, true); }},
        {"-proxyaddr=", skPrefix, [](auto& v, auto&, S& s, C& c) { c.ProxyAddr = v; c.ProxyManual = true; return Set(s.ProxyLoaded, true); }},
        {"-proxyport=", skPrefix, [](auto& v, auto&, S& s, C& c) { if (ReadProxyPort(v, c)) s.ProxyLoaded = true; return true; }},
        {"-quicksearch", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doQS, true); }},
        {"-resetstat", skExact, [](auto&, auto&, S& s, C&) { return Set(s.doCanResetStats, true); }},
        {"phr://", skPrefix, [](auto& v, auto&, S& s, C&) { s.ProtocolAct = v; return true; }},
        {"-portableapps", skExact, [](auto&, auto&, S&, C& c) { return Set(c.PortableAppsSwitch, true); }},
        {"-portable", skExact, [](auto&, auto&, S&, C& c) { return Set(c.PortableSwitch, true); }},
    };
    return table;
}

} // namespace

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
        const QString lower = param.toLower();
        for (const TSwitch& sw : Switches()) {
            const QLatin1String text(sw.Text);
            QString value;
            if (sw.Kind == skExact) {
                if (lower != text)
                    continue;
            } else {
                if (!lower.startsWith(text))
                    continue;
                value = param.mid(text.size());
            }
            if (!sw.Apply(value, param, s, c))
                return c;
            break;
        }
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
