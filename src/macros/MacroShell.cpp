#include "macros/MacroShell.h"

#include "macros/BrowserWaiter.h"

#include "core/Directory.h"
#include "core/StrParseU.h"
#include "core/WorkerWait.h"
#include "macros/MacroText.h"
#include "macros/Macros.h"
#include "platform/DesktopShell.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QUrl>

namespace {

// Waits, while messages keep being handled, until the started program shows a
// window, at most MacroStartWaitMs.
void WaitForProgramWindow(TMacroContext& ctx, qint64 pid)
{
    IWindowSystem& windows = Desktop().Windows();
    for (int waited = 0; waited < MacroStartWaitMs; waited += 50) {
        for (HWND wnd : windows.TopLevelWindows()) {
            TWindowInfo info;
            if (windows.WindowInfo(wnd, info) && info.ProcessId == pid)
                return;
        }
        ctx.Wait(50);
    }
}

// Starts what a "run" or "open" names: a program with its arguments, or a document
// or folder with the program the desktop associates with it.
bool StartFile(TMacroContext& ctx, const char* keyword, const QString& file, const QStringList& arguments,
               const QString& workDir)
{
    IDesktopShell& shell = Desktop().Shell();
    const bool hasFolder = file.contains(u'/');
    QFileInfo fi(file);
    if (!hasFolder && !fi.exists()) {
        const QString found = QStandardPaths::findExecutable(file);
        if (found.isEmpty())
            return FailLogged(ctx, keyword, QStringLiteral("\"%1\" is no program on the path").arg(file),
                              MacroErrFileNotFound);
        fi = QFileInfo(found);
    }
    if (!fi.exists()) {
        const bool folderThere = QFileInfo(fi.absolutePath()).isDir();
        return FailLogged(ctx, keyword, QStringLiteral("\"%1\" does not exist").arg(file),
                          folderThere ? MacroErrFileNotFound : MacroErrPathNotFound);
    }
    if (!workDir.isEmpty() && !QFileInfo(workDir).isDir())
        return FailLogged(ctx, keyword, QStringLiteral("the working folder \"%1\" does not exist").arg(workDir),
                          MacroErrPathNotFound);
    if (fi.isDir() || !fi.isExecutable()) {
        // A document or folder opens with its program (parameters have no place there).
        if (!fi.isReadable())
            return FailLogged(ctx, keyword, QStringLiteral("\"%1\" cannot be read").arg(file), MacroErrAccessDenied);
        if (!shell.OpenUrl(QUrl::fromLocalFile(fi.absoluteFilePath())))
            return FailLogged(ctx, keyword, shell.LastError(), MacroErrNoAssociation);
        return ctx.Succeed(QString());
    }
    qint64 pid = 0;
    if (!shell.StartProgram(fi.absoluteFilePath(), arguments, workDir, &pid))
        return FailLogged(ctx, keyword, QStringLiteral("\"%1\" could not be started: %2").arg(file, shell.LastError()),
                          MacroErrBadProgram);
    WaitForProgramWindow(ctx, pid);
    return ctx.Succeed(QString());
}

} // namespace

TRunRequest ParseRunArguments(const QString& arguments)
{
    const TMacroOptions o = ScanMacroOptions(
        arguments, {QStringLiteral("-file"), QStringLiteral("-params"), QStringLiteral("-workdir")});
    TRunRequest r;
    const bool anyOption = o.Has(0) || o.Has(1) || o.Has(2);
    r.File = TrimUnquote(anyOption ? o.Value(0) : arguments);
    r.Arguments = QProcess::splitCommand(o.Value(1));
    r.WorkDir = TrimUnquote(o.Value(2));
    return r;
}

bool ExpandEnvironmentText(const QString& text, QString& result)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    result.clear();
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'%', i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'%', open + 1);
        if (close < 0) {
            result += text.mid(i).toUpper();
            break;
        }
        result += text.mid(i, open - i).toUpper();
        const QString name = text.mid(open + 1, close - open - 1);
        if (!name.isEmpty() && env.contains(name)) {
            result += env.value(name);
            i = close + 1;
        } else {
            // Not a variable: the first "%" stays, the second may open the next name.
            result += u'%';
            i = open + 1;
        }
        if (result.size() > MacroEnvResultMax)
            return false;
    }
    return result.size() <= MacroEnvResultMax;
}

bool MacroRun(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    const TRunRequest r = ParseRunArguments(arguments);
    if (r.File.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    return StartFile(ctx, "run", r.File, r.Arguments, r.WorkDir);
}

bool MacroOpen(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    if (!QFileInfo::exists(arguments))
        return FailLogged(ctx, "open", QStringLiteral("\"%1\" does not exist").arg(arguments), MacroErrFileNotFound);
    return StartFile(ctx, "open", arguments, {}, QString());
}

bool MacroOpenFolder(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    const QFileInfo fi(arguments.trimmed());
    if (!fi.exists())
        return FailLogged(ctx, "openfolder", QStringLiteral("\"%1\" does not exist").arg(arguments),
                          MacroErrPathNotFound);
    IDesktopShell& shell = Desktop().Shell();
    // A file is shown selected in its folder; a folder is opened.
    const bool ok = fi.isDir() ? shell.OpenUrl(QUrl::fromLocalFile(fi.absoluteFilePath()))
                               : shell.ShowInFolder(fi.absoluteFilePath());
    if (!ok)
        return FailLogged(ctx, "openfolder", shell.LastError(), MacroErrNoAssociation);
    return ctx.Succeed(QString());
}

bool MacroUrl(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    const TMacroOptions o = ScanMacroOptions(arguments, {QStringLiteral("-wait"), QStringLiteral("-timeout")});
    if (o.Has(0)) {
        // The page opens in the browser that the program starts and watches, which
        // says when the page has loaded.
        const QString address = o.Positional.trimmed();
        if (address.isEmpty())
            return ctx.Fail(MacroErrNoArgument);
        if (FindWaiterBrowser().isEmpty())
            return FailLogged(ctx, "url",
                              QStringLiteral("-wait needs the Chromium browser (Debian package chromium), which is "
                                             "not installed"),
                              MacroErrNotAvailable);
        bool ok = false;
        qint64 timeout = o.Value(1).toLongLong(&ok);
        if (!ok || timeout < 0)
            timeout = 0;
        const TPageWait w = OpenPageAndWait(
            QUrl::fromUserInput(address, QDir::currentPath()).toString(), timeout, [&ctx](int Ms) { ctx.Wait(Ms); },
            [&ctx] { return ctx.Canceled(); });
        if (!w.Loaded) {
            ctx.Log(0, QStringLiteral("url: %1").arg(w.Error));
            return ctx.Fail(0);
        }
        ctx.Wait(1000);
        return ctx.Succeed(QString());
    }
    // Without -wait the whole text is the address, as written.
    const QUrl url = QUrl::fromUserInput(arguments.trimmed(), QDir::currentPath());
    if (!url.isValid())
        return FailLogged(ctx, "url", QStringLiteral("\"%1\" is no address").arg(arguments), MacroErrFileNotFound);
    IDesktopShell& shell = Desktop().Shell();
    if (!shell.OpenUrl(url))
        return FailLogged(ctx, "url", shell.LastError(), MacroErrNoAssociation);
    return ctx.Succeed(QString());
}

bool MacroEnv(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    QString result;
    if (arguments.size() > MacroEnvArgumentMax || !ExpandEnvironmentText(arguments, result))
        return FailLogged(ctx, "env", QStringLiteral("the text or its expansion is too long"), MacroErrEnvironment);
    return ctx.SucceedOutside(result);
}

bool MacroFocus(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    const TMacroOptions o = ScanMacroOptions(arguments, {QStringLiteral("-windowstate")});
    static const QList<QPair<QLatin1String, TWindowState>> states = {
        {QLatin1String("maximize"), TWindowState::Maximize}, {QLatin1String("minimize"), TWindowState::Minimize},
        {QLatin1String("restore"), TWindowState::Restore},   {QLatin1String("hide"), TWindowState::Hide},
        {QLatin1String("show"), TWindowState::Show},
    };
    std::optional<TWindowState> state;
    for (const auto& [name, s] : states)
        if (o.Value(0).compare(name, Qt::CaseInsensitive) == 0)
            state = s;
    const QString pattern = o.Positional.trimmed().toLower();
    IWindowSystem& windows = Desktop().Windows();
    HWND found = 0;
    for (HWND wnd : windows.TopLevelWindows()) {
        TWindowInfo info;
        if (!windows.WindowInfo(wnd, info))
            continue;
        const QString title = info.Title.left(260).trimmed().toLower();
        if (!title.isEmpty() && MatchWildcard(pattern, title)) {
            found = wnd;
            break;
        }
    }
    if (!found)
        return FailLogged(ctx, "focus", QStringLiteral("no window matches \"%1\"").arg(pattern), MacroErrNoWindow);
    windows.SetForegroundWindow(found, true);
    if (state && !Desktop().Shell().SetWindowState(found, *state))
        ctx.Log(0, QStringLiteral("focus: %1\r\nErrorCode: #2").arg(Desktop().Shell().LastError()));
    ctx.Wait(300);
    return ctx.Succeed(QString());
}

namespace {

// The attribute and the entry (empty: the current user's) an "adldap" command names.
void SplitAdLdapArguments(const QString& arguments, QString& attribute, QString& dn)
{
    attribute = arguments;
    dn.clear();
    if (const qsizetype at = arguments.indexOf(QLatin1String(" -user ")); at >= 0) {
        attribute = arguments.left(at);
        dn = arguments.mid(at + 7).trimmed();
    }
    attribute = attribute.trimmed();
}

} // namespace

TCommandValueJob AdLdapValueJob(const QString& arguments, QString& Error)
{
    QString attribute, dn;
    SplitAdLdapArguments(arguments, attribute, dn);
    // Without a server in the settings, the worker finds the machine's own directory;
    // where nothing could name one, there is nothing to ask.
    const TDirectorySettings settings = DirectorySettings();
    if (!arguments.isEmpty() && !DirectoryMayBeFound(settings, DirectorySources())) {
        Error = QStringLiteral("no directory server is set ([Directory] Server= in config.xml) and the machine names none");
        return {};
    }
    return [attribute, dn, settings, empty = arguments.isEmpty()](QString& Value, QString& Error) {
        Value.clear();
        return empty || ReadDirectoryAttribute(settings, attribute, dn, Value, &Error);
    };
}

bool MacroAdLdap(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Succeed(QString());
    QString attribute, dn;
    SplitAdLdapArguments(arguments, attribute, dn);
    const TDirectorySettings settings = DirectorySettings();
    QString value, error;
    bool ok = false;
    RunWhileHandlingEvents([&] { ok = ReadDirectoryAttribute(settings, attribute, dn, value, &error); });
    if (!ok)
        return FailLogged(ctx, "adldap", error, MacroErrDirectory);
    // A directory value is data, never macro text.
    return ctx.SucceedOutside(value);
}

bool MacroDde(TMacroContext& ctx, const QString&)
{
    return FailLogged(ctx, "dde", QStringLiteral("DDE is not available on this desktop"), MacroErrNotAvailable);
}

void RegisterShellMacroRoutines()
{
    RegisterMacroRoutine(u"run", &MacroRun);
    RegisterMacroRoutine(u"open", &MacroOpen);
    RegisterMacroRoutine(u"openfolder", &MacroOpenFolder);
    RegisterMacroRoutine(u"url", &MacroUrl);
    RegisterMacroRoutine(u"env", &MacroEnv);
    RegisterMacroRoutine(u"focus", &MacroFocus);
    RegisterMacroRoutine(u"adldap", &MacroAdLdap);
    RegisterMacroRoutine(u"dde", &MacroDde);
    RegisterMacroRoutine(u"ddemacro", &MacroDde);
    RegisterMacroRoutine(u"ddeset", &MacroDde);
}

// Registered once the application object exists (see Macros.h).
Q_COREAPP_STARTUP_FUNCTION(RegisterShellMacroRoutines)
