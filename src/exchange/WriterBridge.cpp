#include "exchange/WriterBridge.h"

#include "core/Logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <memory>

#include <sys/types.h>
#include <unistd.h>

namespace {

// The UNO side. Arguments: pipe name, soffice path, job, job arguments. Answers one
// JSON object on standard output.
constexpr char Script[] = R"PY(
import json, os, signal, subprocess, sys, time
try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except Exception as e:
    print(json.dumps({"error": "python3-uno cannot be loaded: %s" % e}))
    sys.exit(0)

class Cancelled(Exception):
    pass

def cancel(signum, frame):
    raise Cancelled()

# The program ends a job that its user cancels with SIGTERM: a LibreOffice started here
# is closed on the way out as after any other job.
signal.signal(signal.SIGTERM, cancel)

def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p

def running_before():
    # LibreOffice holds this file while it runs with the profile (and leaves it behind
    # when it was killed).
    config = os.environ.get("XDG_CONFIG_HOME") or os.path.join(os.path.expanduser("~"), ".config")
    return os.path.exists(os.path.join(config, "libreoffice", "4", ".lock"))

def connect(pipe, office):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe
    begin = time.time()
    try:
        return resolver.resolve(url), None, 0
    except NoConnectException:
        pass
    # A running LibreOffice of this profile takes the request to listen and this
    # process ends; otherwise this one becomes LibreOffice, headless.
    other = running_before()
    proc = subprocess.Popen([office, "--accept=pipe,name=%s;urp;" % pipe, "--headless", "--invisible",
                             "--norestore", "--nologo", "--nodefault", "--nolockcheck"],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while time.time() - begin < 90:
            try:
                ctx = resolver.resolve(url)
                break
            except NoConnectException:
                time.sleep(0.05)
        else:
            raise RuntimeError("LibreOffice did not answer within 90 s")
    except BaseException:
        proc.terminate()
        try:
            proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            proc.kill()
        raise
    if other:
        # Never close the user's own LibreOffice: this process is taken for it only
        # when it goes on running (a lock left behind by a killed one).
        try:
            proc.wait(timeout=15)
            proc = None  # it handed the request to the running LibreOffice
        except subprocess.TimeoutExpired:
            pass
    return ctx, proc, int((time.time() - begin) * 1000)

def config(ctx, path, update):
    provider = ctx.ServiceManager.createInstanceWithContext("com.sun.star.configuration.ConfigurationProvider", ctx)
    kind = "com.sun.star.configuration.ConfigurationUpdateAccess" if update else "com.sun.star.configuration.ConfigurationAccess"
    return provider.createInstanceWithArguments(kind, (prop("nodepath", path),))

AUTOCORRECT = "/org.openoffice.Office.Common/AutoCorrect"
FILTERS = {"docx": "MS Word 2007 XML", "doc": "MS Word 97", "odt": "writer8", "rtf": "Rich Text Format",
           "html": "HTML (StarWriter)", "txt": "Text (encoded)"}

def autotext(ctx, chosen):
    # The AutoText groups of the user's own AutoText folder and the chosen group, with
    # their entries: the long name of each entry and its text.
    sm = ctx.ServiceManager
    paths = sm.createInstanceWithContext("com.sun.star.util.PathSettings", ctx)
    folders = [uno.fileUrlToSystemPath(u) for u in paths.AutoText.split(";") if u.startswith("file:")]
    writable = uno.fileUrlToSystemPath(paths.getPropertyValue("AutoText_writable"))
    chosen = os.path.realpath(chosen) if chosen else ""
    container = sm.createInstanceWithContext("com.sun.star.text.AutoTextContainer", ctx)
    groups = []
    for g in container.getElementNames():
        base = g.partition("*")[0]
        files = [os.path.join(f, base + ".bau") for f in folders if os.path.isfile(os.path.join(f, base + ".bau"))]
        real = [os.path.realpath(f) for f in files]
        own = any(os.path.dirname(r) == os.path.realpath(writable) for r in real)
        picked = chosen in real
        group = container.getByName(g)
        entry = {"name": group.Title, "files": real, "own": own, "chosen": picked, "entries": []}
        if own or picked:
            for n, title in zip(group.getElementNames(), group.getTitles()):
                text = group.getByName(n).getString()
                if text.endswith("\n"):
                    text = text[:-1]
                entry["entries"].append({"name": title, "value": text})
        groups.append(entry)
    return {"groups": groups}

def job(ctx, name, args):
    if name == "autocorrect-get":
        return {"value": "on" if config(ctx, AUTOCORRECT, False).getPropertyValue("UseReplacementTable") else "off"}
    if name == "autocorrect-set":
        node = config(ctx, AUTOCORRECT, True)
        node.setPropertyValue("UseReplacementTable", args[0] == "on")
        node.commitChanges()
        return {"value": args[0]}
    if name == "autocorrect-off":
        # Read and, when it is on, switched off in one run of LibreOffice. With "ask",
        # the program is asked first: a line {"ask": ...} on standard output, answered
        # by "yes" or "no" on standard input.
        node = config(ctx, AUTOCORRECT, True)
        if not node.getPropertyValue("UseReplacementTable"):
            return {"value": "off"}
        if args and args[0] == "ask":
            print(json.dumps({"ask": "UseReplacementTable"}), flush=True)
            if sys.stdin.readline().strip() != "yes":
                return {"value": "on"}
        node.setPropertyValue("UseReplacementTable", False)
        node.commitChanges()
        return {"value": "switched"}
    if name == "convert":
        source, target = args
        ext = os.path.splitext(target)[1].lower().lstrip(".")
        if ext not in FILTERS:
            raise RuntimeError("Writer writes no .%s documents here" % ext)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0,
                                           (prop("Hidden", True), prop("ReadOnly", True)))
        if doc is None:
            raise RuntimeError("Writer cannot open %s" % source)
        try:
            filter_props = [prop("FilterName", FILTERS[ext]), prop("Overwrite", True)]
            if ext == "txt":
                filter_props.append(prop("FilterOptions", "UTF8,LF"))
            doc.storeToURL(uno.systemPathToFileUrl(target), tuple(filter_props))
        finally:
            doc.close(True)
        return {"value": target}
    if name == "document":
        # A Writer document made from Source (empty: a new empty document), stored in
        # Folder as document.odt.
        source, folder = args
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        url = uno.systemPathToFileUrl(source) if source else "private:factory/swriter"
        doc = desktop.loadComponentFromURL(url, "_blank", 0, (prop("Hidden", True),))
        if doc is None:
            raise RuntimeError("Writer cannot open %s" % source)
        try:
            doc.storeToURL(uno.systemPathToFileUrl(os.path.join(folder, "document.odt")),
                           (prop("FilterName", FILTERS["odt"]), prop("Overwrite", True)))
        finally:
            doc.close(True)
        return {"value": os.path.join(folder, "document.odt")}
    if name == "autotext":
        return {"data": autotext(ctx, args[0] if args else "")}
    raise RuntimeError("no such job: %s" % name)

def main():
    pipe, office, name = sys.argv[1:4]
    out = {}
    try:
        ctx, proc, start_ms = connect(pipe, office)
        out["started"] = proc is not None
        out["start_ms"] = start_ms
        begin = time.time()
        try:
            out.update(job(ctx, name, sys.argv[4:]))
        finally:
            out["job_ms"] = int((time.time() - begin) * 1000)
            if proc is not None:
                try:
                    ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx).terminate()
                except Exception:
                    pass
                try:
                    proc.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    proc.kill()
    except Cancelled:
        out["error"] = "cancelled"
        out["cancelled"] = True
    except Exception as e:
        out["error"] = str(e) or type(e).__name__
    print(json.dumps(out))

main()
)PY";

constexpr int JobLimitMs = 240000;
constexpr int CancelLimitMs = 30000;

QString Python()
{
    // The system's own interpreter: python3-uno is installed for it.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString Office() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

} // namespace

TWriterProgressFactory& WriterProgressFactory()
{
    static TWriterProgressFactory factory;
    return factory;
}

// One pipe for the user's profile: a second profile (another XDG_CONFIG_HOME) gets
// its own.
QString WriterPipeName()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    const QByteArray hash = QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("quillet-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash));
}

namespace {

// Ask answers a question of the job (a line {"ask": ...} on its output) while it runs.
TWriterJob Run(const QString& Job, const QStringList& Arguments, const std::function<bool()>& Ask = {})
{
    TWriterJob r;
    r.Error = WriterUnavailableReason();
    if (!r.Error.isEmpty())
        return r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // A group of its own: a LibreOffice that the job started goes with it when the job
    // has to be killed.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(Python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(Script), WriterPipeName(), Office(), Job} + Arguments);
    const auto killGroup = [&p] {
        if (p.processId() > 0)
            ::kill(-pid_t(p.processId()), SIGKILL);
        p.kill();
        p.waitForFinished();
    };
    // The job takes seconds when LibreOffice has to start: windows keep painting
    // meanwhile. The progress window takes the user's input (its Cancel); without one,
    // user input waits until the job is done.
    std::unique_ptr<IWriterProgress> progress = WriterProgressFactory() ? WriterProgressFactory()(Job) : nullptr;
    const QEventLoop::ProcessEventsFlags flags =
        progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
    QElapsedTimer clock;
    clock.start();
    bool cancelled = false;
    QByteArray out;
    qsizetype scanned = 0; // the lines before it were read
    while (!p.waitForFinished(50) && p.state() != QProcess::NotRunning && clock.elapsed() < JobLimitMs) {
        QCoreApplication::processEvents(flags);
        out += p.readAllStandardOutput();
        for (qsizetype end = out.indexOf('\n', scanned); Ask && end >= 0; end = out.indexOf('\n', scanned)) {
            const QJsonObject line = QJsonDocument::fromJson(out.mid(scanned, end - scanned)).object();
            scanned = end + 1;
            if (line.contains(QStringLiteral("ask"))) {
                // The question is the user's time, not the job's.
                p.write(Ask() ? "yes\n" : "no\n");
                clock.restart();
            }
        }
        if (progress && progress->Canceled()) {
            cancelled = true;
            break;
        }
    }
    progress.reset();
    if (cancelled) {
        // The job closes what it started and ends; it is killed when it does not.
        const pid_t group = pid_t(p.processId());
        ::kill(group, SIGTERM);
        QElapsedTimer closing;
        closing.start();
        while (!p.waitForFinished(50) && p.state() != QProcess::NotRunning && closing.elapsed() < CancelLimitMs)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (p.state() != QProcess::NotRunning)
            killGroup();
        // A LibreOffice that the job was starting when the cancel came can outlive the job
        // (its starter hands over to the office process and ends): what is left of the
        // job's group is closed too. A LibreOffice of the user's own is in no group of ours.
        if (group > 0 && ::kill(-group, 0) == 0) {
            ::kill(-group, SIGTERM);
            closing.restart();
            while (::kill(-group, 0) == 0 && closing.elapsed() < 5000)
                QThread::msleep(50);
            if (::kill(-group, 0) == 0)
                ::kill(-group, SIGKILL);
        }
        r.Canceled = true;
        r.Error = QStringLiteral("the LibreOffice job was cancelled");
        Logger().Add(QStringLiteral("LibreOffice %1: cancelled by the user").arg(Job), true, lmData);
        return r;
    }
    if (p.state() != QProcess::NotRunning) {
        killGroup();
        r.Error = QStringLiteral("LibreOffice did not finish the job within %1 s").arg(JobLimitMs / 1000);
        return r;
    }
    out = (out + p.readAllStandardOutput()).trimmed();
    const QJsonObject o = QJsonDocument::fromJson(out.mid(out.lastIndexOf('\n') + 1)).object();
    if (o.isEmpty()) {
        r.Error = QStringLiteral("the LibreOffice job ended without an answer: ") +
                  QString::fromLocal8Bit(p.readAllStandardError()).trimmed().right(400);
        return r;
    }
    r.Error = o.value(QStringLiteral("error")).toString();
    r.Ok = r.Error.isEmpty();
    r.Value = o.value(QStringLiteral("value")).toString();
    r.Data = o.value(QStringLiteral("data")).toObject();
    r.Started = o.value(QStringLiteral("started")).toBool();
    r.StartMs = o.value(QStringLiteral("start_ms")).toInteger(-1);
    r.JobMs = o.value(QStringLiteral("job_ms")).toInteger(-1);
    Logger().Add(QStringLiteral("LibreOffice %1: %2 (%3, reached in %4 ms, job %5 ms)")
                     .arg(Job, r.Ok ? QStringLiteral("done") : r.Error,
                          r.Started ? QStringLiteral("started and closed here") : QStringLiteral("already running"))
                     .arg(r.StartMs)
                     .arg(r.JobMs),
                 true, r.Ok ? lmData : lmExceptions);
    return r;
}

} // namespace

QString WriterUnavailableReason()
{
    if (Office().isEmpty())
        return QStringLiteral("LibreOffice Writer is not installed (Debian packages libreoffice-writer and python3-uno)");
    if (Python().isEmpty() || !QFileInfo::exists(QStringLiteral("/usr/lib/python3/dist-packages/uno.py")))
        return QStringLiteral("LibreOffice cannot be driven: python3-uno is not installed");
    return QString();
}

TWriterJob WriterAutoCorrectReplaces() { return Run(QStringLiteral("autocorrect-get"), {}); }

TWriterJob SetWriterAutoCorrectReplace(bool On)
{
    return Run(QStringLiteral("autocorrect-set"), {On ? QStringLiteral("on") : QStringLiteral("off")});
}

TWriterJob SwitchWriterAutoCorrectReplaceOff(const std::function<bool()>& Ask)
{
    return Run(QStringLiteral("autocorrect-off"), {Ask ? QStringLiteral("ask") : QStringLiteral("silent")}, Ask);
}

TWriterJob WriterConvert(const QString& Source, const QString& Target)
{
    return Run(QStringLiteral("convert"), {QFileInfo(Source).absoluteFilePath(), QFileInfo(Target).absoluteFilePath()});
}

TWriterJob WriterMakeDocument(const QString& Source, const QString& Folder)
{
    return Run(QStringLiteral("document"),
               {Source.isEmpty() ? QString() : QFileInfo(Source).absoluteFilePath(), QFileInfo(Folder).absoluteFilePath()});
}

TWriterJob WriterAutoTextGroups(const QString& Chosen)
{
    return Run(QStringLiteral("autotext"), {Chosen.isEmpty() ? QString() : QFileInfo(Chosen).absoluteFilePath()});
}
