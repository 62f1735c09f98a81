#include "exchange/WriterBridge.h"

#include "core/Logger.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// The UNO side. Arguments: pipe name, soffice path, job, job arguments. Answers one
// JSON object on standard output.
constexpr char Script[] = R"PY(
import json, os, subprocess, sys, time
try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.connection import NoConnectException
except Exception as e:
    print(json.dumps({"error": "python3-uno cannot be loaded: %s" % e}))
    sys.exit(0)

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
    while time.time() - begin < 90:
        try:
            ctx = resolver.resolve(url)
            break
        except NoConnectException:
            time.sleep(0.05)
    else:
        proc.kill()
        raise RuntimeError("LibreOffice did not answer within 90 s")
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

def job(ctx, name, args):
    if name == "autocorrect-get":
        return {"value": "on" if config(ctx, AUTOCORRECT, False).getPropertyValue("UseReplacementTable") else "off"}
    if name == "autocorrect-set":
        node = config(ctx, AUTOCORRECT, True)
        node.setPropertyValue("UseReplacementTable", args[0] == "on")
        node.commitChanges()
        return {"value": args[0]}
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
    except Exception as e:
        out["error"] = str(e) or type(e).__name__
    print(json.dumps(out))

main()
)PY";

constexpr int JobLimitMs = 240000;

QString Python()
{
    // The system's own interpreter: python3-uno is installed for it.
    if (QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        return QStringLiteral("/usr/bin/python3");
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

QString Office() { return QStandardPaths::findExecutable(QStringLiteral("soffice")); }

} // namespace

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

TWriterJob Run(const QString& Job, const QStringList& Arguments)
{
    TWriterJob r;
    r.Error = WriterUnavailableReason();
    if (!r.Error.isEmpty())
        return r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(Python(), QStringList{QStringLiteral("-c"), QString::fromUtf8(Script), WriterPipeName(), Office(), Job} + Arguments);
    // The job takes seconds when LibreOffice has to start: windows keep painting
    // meanwhile, and user input waits until it is done.
    QElapsedTimer clock;
    clock.start();
    while (!p.waitForFinished(50) && p.state() != QProcess::NotRunning && clock.elapsed() < JobLimitMs)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        r.Error = QStringLiteral("LibreOffice did not finish the job within %1 s").arg(JobLimitMs / 1000);
        return r;
    }
    const QByteArray out = p.readAllStandardOutput().trimmed();
    const QJsonObject o = QJsonDocument::fromJson(out.mid(out.lastIndexOf('\n') + 1)).object();
    if (o.isEmpty()) {
        r.Error = QStringLiteral("the LibreOffice job ended without an answer: ") +
                  QString::fromLocal8Bit(p.readAllStandardError()).trimmed().right(400);
        return r;
    }
    r.Error = o.value(QStringLiteral("error")).toString();
    r.Ok = r.Error.isEmpty();
    r.Value = o.value(QStringLiteral("value")).toString();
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

TWriterJob WriterConvert(const QString& Source, const QString& Target)
{
    return Run(QStringLiteral("convert"), {QFileInfo(Source).absoluteFilePath(), QFileInfo(Target).absoluteFilePath()});
}
