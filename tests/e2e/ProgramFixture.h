#pragma once
// The program itself as the end-to-end tests start it: quillet with a scratch HOME of
// its own (configuration, documents, runtime folder), a phrase file made for the test
// by the outside archiver, second starts that hand over a command, and the probe that
// tells when the requests before it are done. It brings the X11 headers, whose macros
// clash with Qt's: include it after the Qt headers.

#include "X11Road.h"
#include "X11TestEnv.h"

#include "core/Scrambler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRect>
#include <QScreen>
#include <QThread>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>
#include <vector>
#include "QuilletE2ePaths.h"

namespace program_fixture {

inline TX11TestEnv& Env()
{
    return TX11TestEnv::Instance();
}

inline bool ArchivePhraseXml(const QString& path, const QString& xml, QString* error);

// The phrase file of a library written by hand: the phrase document (UTF-16 with a
// byte-order mark) in the program's encrypted archive, made by the outside archiver.
inline bool WritePhraseFile(const QString& path, const std::vector<TX11PhraseSpec>& phrases, QString* error)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<phrases>\r\n<version>0</version>\r\n"
                                 "<nextid>%1</nextid>\r\n")
                      .arg(phrases.size() + 2);
    int id = 2;
    for (const TX11PhraseSpec& p : phrases) {
        xml += QStringLiteral("<phrase><description>%1</description>\r\n<id>%2</id>\r\n")
                   .arg((!p.Description.isEmpty() ? p.Description
                         : p.Autotext.isEmpty()   ? p.Text.left(20)
                                                  : p.Autotext)
                            .toHtmlEscaped())
                   .arg(id++);
        if (!p.Autotext.isEmpty())
            xml += QStringLiteral("<autotext>%1</autotext>\r\n").arg(p.Autotext.toHtmlEscaped());
        if (p.Hotkey != 0)
            xml += QStringLiteral("<shortcut>%1</shortcut>\r\n").arg(p.Hotkey);
        xml += QStringLiteral("<text>%1</text>\r\n</phrase>\r\n").arg(p.Text.toHtmlEscaped());
    }
    xml += QStringLiteral("</phrases>\r\n");
    return ArchivePhraseXml(path, xml, error);
}

// A phrase document as the program's encrypted archive, made by the outside archiver.
inline bool ArchivePhraseXml(const QString& path, const QString& xml, QString* error)
{
    QTemporaryDir work;
    QFile doc(work.filePath(QStringLiteral("phrases.phr")));
    if (!doc.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write the phrase document");
        return false;
    }
    doc.write("\xFF\xFE", 2);
    doc.write(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    doc.close();
    const QString zip = QStandardPaths::findExecutable(QStringLiteral("7z"));
    if (zip.isEmpty()) {
        *error = QStringLiteral("7z is not installed");
        return false;
    }
    QProcess p;
    p.setWorkingDirectory(work.path());
    p.start(zip, {QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mem=AES128"),
                  QStringLiteral("-p") + ScramblerKey, path, QStringLiteral("phrases.phr")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QStringLiteral("7z failed: ") + QString::fromLocal8Bit(p.readAll());
        return false;
    }
    return true;
}

// The text of a phrase file the program wrote, as the outside archiver reads it.
inline QString StoredPhraseText(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("7z")),
            {QStringLiteral("e"), QStringLiteral("-so"), QStringLiteral("-p") + ScramblerKey, path,
             QStringLiteral("phrases.phr")});
    if (!p.waitForFinished(60000))
        return {};
    const QByteArray raw = p.readAllStandardOutput();
    if (raw.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(raw.constData() + 2), (raw.size() - 2) / 2);
    return QString::fromUtf8(raw);
}

// A hotstring script for the program to import, written at Path: "qimp" for
// "imported phrase".
inline bool WriteImportScript(const QString& Path)
{
    QFile f(Path);
    return f.open(QIODevice::WriteOnly) && f.write("; imported by the test\r\n::qimp::imported phrase\r\n") > 0;
}

// A library of Count phrases whose abbreviations no prose matches ("zq0" for "phrase 0
// of the library", ...), with one everyday phrase at its end ("btw").
inline std::vector<TX11PhraseSpec> NumberedLibrary(int Count)
{
    std::vector<TX11PhraseSpec> phrases;
    phrases.reserve(size_t(Count) + 1);
    for (int i = 0; i < Count; ++i)
        phrases.push_back({QStringLiteral("zq%1").arg(i), QStringLiteral("phrase %1 of the library").arg(i)});
    phrases.push_back({QStringLiteral("btw"), QStringLiteral("by the way")});
    return phrases;
}

// A phrase a test types: "btw" for "by the way".
inline TX11PhraseSpec ByTheWay()
{
    TX11PhraseSpec p;
    p.Autotext = QStringLiteral("btw");
    p.Text = QStringLiteral("by the way");
    return p;
}

// A window's place on the screen (its inside, without the frame around it).
inline QRect WindowRectOf(Display* dpy, unsigned long w)
{
    XWindowAttributes a;
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(dpy, w, &a) ||
        !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return {};
    return QRect(x, y, a.width, a.height);
}

inline void Click(QPoint at)
{
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                   QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A picture of part of the screen for the README, when QUILLET_SCREENSHOT_DIR names a folder.
inline void Screenshot(const QRect& area, const QString& name)
{
    const QString dir = qEnvironmentVariable("QUILLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QThread::msleep(300);
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .save(dir + u'/' + name);
}

// A picture of the whole screen for the README, when QUILLET_SCREENSHOT_DIR names a folder.
inline void Screenshot(const QString& name)
{
    Screenshot(QGuiApplication::primaryScreen()->geometry(), name);
}

// A tray host at the top right of the screen.
inline bool StartTrayer(TTestProcess& trayer, const QString& path)
{
    return trayer.Start(path,
                        {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                         QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                         QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                         QStringLiteral("true"), QStringLiteral("--tint"), QStringLiteral("0x506070"),
                         QStringLiteral("--transparent"), QStringLiteral("true"), QStringLiteral("--alpha"),
                         QStringLiteral("0")},
                        Env().Environment());
}

// Gives the editor the keyboard and waits until the desktop says it has it: a window of
// the program that opened at its start may take the keyboard a moment later.
inline bool FocusSettled(TTargetEditor& Editor)
{
    return WaitUntil([&] {
        return Editor.Focus() && Env().Xdotool({QStringLiteral("getactivewindow")}).toULong() == Editor.Window();
    });
}

// Whether the window that has the keyboard belongs to the process (a window of its
// own, or the frame the window manager put around one).
inline bool ProcessHasFocus(Display* dpy, qint64 pid)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Window w = 0;
    int revert = 0;
    XGetInputFocus(dpy, &w, &revert);
    const Window rootWindow = DefaultRootWindow(dpy);
    while (w != 0 && w != PointerRoot && w != rootWindow) {
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success
            && data) {
            const bool own = n == 1 && format == 32 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
            XFree(data);
            if (own)
                return true;
        }
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        w = parent;
    }
    return false;
}

// A mapped popup window of a process (override-redirect, as the program's popups are),
// with its place on the screen; 0 when none shows.
inline unsigned long ProgramPopup(Display* dpy, qint64 pid, QRect& rect)
{
    const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    unsigned long found = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable || !a.override_redirect)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                               &data) == Success &&
            data && n == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid && a.height > 30) {
            found = children[i];
            rect = QRect(a.x, a.y, a.width, a.height);
        }
        if (data)
            XFree(data);
    }
    if (children)
        XFree(children);
    return found;
}

// The program's mapped windows: override-redirect ones (its menus and toolbars) and the
// one embedded in another program's window (its tray icon), with their places.
struct TProgramWindows {
    QList<QRect> Popups;
    QRect TrayIcon;
};

// Popups no taller than MinPopupHeight are left out (a level's hint is a small window
// of its own beside its menu).
inline void CollectProgramWindows(Display* dpy, Window w, bool topLevel, qint64 pid, Atom pidAtom, int MinPopupHeight,
                                  TProgramWindows& out)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &count))
        return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable)
            continue;
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        const bool ours = XGetWindowProperty(dpy, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n,
                                             &after, &data) == Success &&
                          data && n == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
        if (data)
            XFree(data);
        if (ours && topLevel && a.override_redirect && a.height > MinPopupHeight)
            out.Popups << WindowRectOf(dpy, children[i]);
        else if (ours && !topLevel && a.width <= 64 && a.height <= 64)
            out.TrayIcon = WindowRectOf(dpy, children[i]);
        else if (!ours)
            CollectProgramWindows(dpy, children[i], false, pid, pidAtom, MinPopupHeight, out);
    }
    if (children)
        XFree(children);
}

inline TProgramWindows ProgramWindows(Display* dpy, qint64 pid, int MinPopupHeight = 0)
{
    TProgramWindows r;
    CollectProgramWindows(dpy, DefaultRootWindow(dpy), true, pid, XInternAtom(dpy, "_NET_WM_PID", False),
                          MinPopupHeight, r);
    return r;
}

// Whether the desktop has a notification area (its selection has an owner).
inline bool TrayOwned(Display* dpy)
{
    return XGetSelectionOwner(dpy, XInternAtom(dpy, "_NET_SYSTEM_TRAY_S0", False)) != 0;
}

// The number a line of the process's /proc status starting with Key gives (before its
// unit, if any); -1 when the system does not tell.
inline double StatusFileNumber(const QString& Path, const QByteArray& Key)
{
    QFile status(Path);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(Key))
            return line.mid(Key.size()).trimmed().split(' ').value(0).toDouble();
    return -1;
}

inline double ProcessStatusNumber(qint64 pid, const QByteArray& Key)
{
    return StatusFileNumber(QStringLiteral("/proc/%1/status").arg(pid), Key);
}

// The times the process's main thread was woken after it waited (its voluntary
// context switches); -1 when the system does not tell.
inline double MainThreadWakeUps(qint64 pid)
{
    return ProcessStatusNumber(pid, "voluntary_ctxt_switches:");
}

// The same summed over every thread of the process now (a thread that passes work
// on to another wakes it too); -1 when the system does not tell.
inline double AllThreadsWakeUps(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    double sum = ids.isEmpty() ? -1 : 0;
    for (const QString& id : ids) {
        const double n = StatusFileNumber(tasks.filePath(id + QStringLiteral("/status")), "voluntary_ctxt_switches:");
        if (n < 0)
            return -1;
        sum += n;
    }
    return sum;
}

// The resident memory of a running process, in bytes (-1 when unknown).
inline double ResidentBytes(qint64 pid)
{
    const double kb = ProcessStatusNumber(pid, "VmRSS:");
    return kb < 0 ? -1 : kb * 1024;
}

// The largest resident size the process had so far, in kB (-1 when unknown).
inline qint64 PeakResidentKb(qint64 pid)
{
    return qint64(ProcessStatusNumber(pid, "VmHWM:"));
}

// The read and write system calls the process made so far (each wake-up of an event
// loop by another thread, or by its own thread, is one of each); -1 when unknown.
inline double ProcessReadWriteCalls(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    double calls = 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("syscr:") || line.startsWith("syscw:"))
            calls += line.mid(6).trimmed().toDouble();
    return calls;
}

// CPU time (user and system) a process has used so far, in milliseconds: the run
// times of its threads in nanoseconds where the kernel keeps them, else its clock ticks.
inline double ProcessCpuMs(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    double ns = 0;
    bool haveAll = true;
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& id : ids) {
        QFile t(tasks.filePath(id + QStringLiteral("/schedstat")));
        if (!t.open(QIODevice::ReadOnly)) {
            haveAll = false;
            break;
        }
        ns += t.readAll().split(' ').value(0).toDouble();
    }
    if (haveAll && !ids.isEmpty())
        return ns / 1e6;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // After the command name in parentheses: state is field 3, utime 14, stime 15.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const double ticks = fields[11].toDouble() + fields[12].toDouble();
    return ticks * 1000.0 / double(::sysconf(_SC_CLK_TCK));
}

// One quillet of the test: its own HOME, configuration, documents and runtime folder.
class TQuillet {
public:
    // Accessible: the program joins the test's session bus, where it reads the
    // carets of accessible programs.
    explicit TQuillet(const std::vector<TX11PhraseSpec>& phrases = {}, bool accessible = false)
    {
        MakeFolders();
        if (!phrases.empty() && !WritePhraseFile(Path("Documents/Quillet/phrases.phr"), phrases, &Error))
            return;
        SetUpEnvironment(accessible);
    }
    // A library given as its phrase document.
    explicit TQuillet(const QString& phraseXml)
    {
        MakeFolders();
        if (!ArchivePhraseXml(Path("Documents/Quillet/phrases.phr"), phraseXml, &Error))
            return;
        SetUpEnvironment(false);
    }
    // A program still running at the end is asked to end as a user would end it.
    ~TQuillet()
    {
        if (fProcess.Running() && SecondStart({QStringLiteral("-shutdown")}))
            WaitUntil([&] { return !fProcess.Running(); }, 10000);
    }
    TQuillet(const TQuillet&) = delete;
    TQuillet& operator=(const TQuillet&) = delete;

    void MakeFolders()
    {
        for (const char* d : {"Documents/Quillet", "runtime", ".config", ".local/share", ".local/state", ".cache"})
            QDir().mkpath(Path(d));
        QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void SetUpEnvironment(bool accessible)
    {
        fEnv = Env().Environment();
        fEnv.insert(QStringLiteral("HOME"), fHome.path());
        fEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), Path(".config"));
        fEnv.insert(QStringLiteral("XDG_DATA_HOME"), Path(".local/share"));
        fEnv.insert(QStringLiteral("XDG_STATE_HOME"), Path(".local/state"));
        fEnv.insert(QStringLiteral("XDG_CACHE_HOME"), Path(".cache"));
        fEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
        fEnv.remove(QStringLiteral("QUILLET_DESKTOP"));
        fEnv.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        // The program's database engine keeps its locks where the system's engine does.
        fEnv.remove(QStringLiteral("FIREBIRD_LOCK"));
        if (accessible && !Env().SessionBus().isEmpty())
            fEnv.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Env().SessionBus());
    }

    QString Path(const char* relative) const { return fHome.filePath(QString::fromUtf8(relative)); }

    // Starts the first instance and waits until it acts on a second start's command:
    // a probe editor in front receives the probe text.
    bool Start() { return Launch({}) && Ready(); }

    // Starts the first instance with the arguments, without waiting for its window.
    bool Launch(const QStringList& args)
    {
        if (!Error.isEmpty())
            return false;
        if (!fProcess.Start(Program, args, fEnv)) {
            Error = QStringLiteral("quillet did not start");
            return false;
        }
        return true;
    }

    // Waits until the started instance acts on a second start's command.
    bool Ready()
    {
        const QString socket = Path("runtime/quillet/quillet.sock");
        if (!WaitUntil([&] { return QFile::exists(socket) || !fProcess.Running(); }) || !fProcess.Running()) {
            Error = QStringLiteral("quillet ended at start-up: ") + QString::fromLocal8Bit(fProcess.Output());
            return false;
        }
        // Without a notification area the program shows its window at start, and that
        // window takes the keyboard: the probe is put in front only after it did.
        if (Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData())) {
            const bool shown = TrayOwned(dpy)
                || WaitUntil([&] { return ProcessHasFocus(dpy, fProcess.Id()) || !fProcess.Running(); }, 60000);
            XCloseDisplay(dpy);
            if (!shown) {
                Error = QStringLiteral("the program's window did not take the keyboard at start");
                return false;
            }
        }
        TTargetEditor probe(QStringLiteral("Probe"));
        if (!probe.Started() || !probe.Focus()) {
            Error = QStringLiteral("the probe editor did not come up");
            return false;
        }
        if (!SecondStart({QStringLiteral("-execphrase=ready")}) || !probe.WaitForText(QStringLiteral("ready"))) {
            Error = QStringLiteral("quillet did not act on a second start: ") + QString::fromLocal8Bit(fProcess.Output());
            return false;
        }
        return true;
    }

    // A second start of quillet with the arguments; true when it handed them over.
    bool SecondStart(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(fEnv);
        p.start(Program, args);
        // The first instance serves the clipboard meanwhile: keep this loop running.
        const bool done = WaitUntil([&] { return p.state() == QProcess::NotRunning || p.waitForFinished(1); });
        if (!done) {
            p.kill();
            p.waitForFinished();
        }
        return done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    // Requests are handled in order: once a probe editor receives a probe text, the
    // requests before it are done.
    bool Settle(const QString& Probe = QStringLiteral("done"))
    {
        TTargetEditor probe(QStringLiteral("Probe"));
        if (!probe.Started() || !probe.Focus() || !SecondStart({QStringLiteral("-execphrase=") + Probe}) ||
            !probe.WaitForText(Probe)) {
            Error = QStringLiteral("the probe text did not arrive");
            return false;
        }
        return true;
    }

    // CPU time the first instance has used so far.
    double CpuMs() const { return ProcessCpuMs(fProcess.Id()); }

    // Without a notification area the manager opens at start: its window is brought
    // to the front. Empty when none shows.
    // Its tray icon and its menus are visible windows of the program too, but the window
    // manager never manages them: the manager is a window it shows as a normal one.
    QString ActivateManager()
    {
        Display* dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        if (!dpy)
            return {};
        QString manager;
        const bool shown = WaitUntil([&] {
            const QStringList windows = VisibleWindows();
            const auto normal = std::find_if(windows.begin(), windows.end(),
                                             [&](const QString& w) { return WindowManagerState(dpy, w.toULong()) == 1; });
            manager = normal == windows.end() ? QString() : *normal;
            return !manager.isEmpty();
        });
        XCloseDisplay(dpy);
        if (!shown)
            return {};
        Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), manager});
        return manager;
    }

    // A visible window of the program whose title holds Title (a dialog), brought to
    // the front; empty when none shows.
    QString ActivateWindowNamed(const QString& Title)
    {
        QString window;
        if (!WaitUntil([&] {
                window = Env().Xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(ProcessId()), QStringLiteral("--name"), Title})
                             .section(u'\n', 0, 0);
                return !window.isEmpty() || !Running();
            }) || window.isEmpty())
            return {};
        Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return window;
    }
    // Waits until the window is gone (a dialog that took its answer).
    bool WaitUntilClosed(const QString& Window)
    {
        return WaitUntil([&] {
            return Env().Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                  QString::number(ProcessId())})
                       .split(u'\n', Qt::SkipEmptyParts)
                       .indexOf(Window) < 0;
        });
    }
    // Opens a dialog of the manager by the keys of its menu and gives it Answer: the
    // answer is typed only once the dialog shows, and the call returns once it closed.
    bool AnswerDialog(std::initializer_list<const char*> MenuKeys, const QString& Title, const QString& Answer)
    {
        if (ActivateManager().isEmpty()) {
            Error = QStringLiteral("the manager did not show");
            return false;
        }
        // The first key opens a menu; the next ones choose in it only once it shows (a
        // busy machine may take longer than a key's delay to show it).
        const qsizetype shown = VisibleWindows().size();
        for (auto k = MenuKeys.begin(); k != MenuKeys.end(); ++k) {
            Env().Xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60"), QString::fromLatin1(*k)});
            if (k == MenuKeys.begin())
                WaitUntil([&] { return VisibleWindows().size() > shown; }, 5000);
        }
        const QString dialog = ActivateWindowNamed(Title);
        if (dialog.isEmpty()) {
            Error = QStringLiteral("the dialog \"%1\" did not show; windows shown:").arg(Title) + WindowsShown();
            return false;
        }
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a")});
        Env().Xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), Answer});
        Env().Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        if (!WaitUntilClosed(dialog)) {
            Error = QStringLiteral("the dialog \"%1\" did not close; windows shown:").arg(Title) + WindowsShown();
            return false;
        }
        return true;
    }

    // The program's windows that show, with their titles, and the window in front.
    QString WindowsShown() const
    {
        QString shown;
        for (const QString& w : VisibleWindows())
            shown += u' ' + w + QStringLiteral(" \"") + Env().Xdotool({QStringLiteral("getwindowname"), w}).trimmed() + u'"';
        return shown + QStringLiteral("; in front: ") + Env().Xdotool({QStringLiteral("getactivewindow")}).trimmed();
    }
    // The program's windows that show (its menus too).
    QStringList VisibleWindows() const
    {
        return Env()
            .Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                      QString::number(ProcessId())})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // The debug log written so far (started with -debug).
    QString DebugLog() const
    {
        const QDir folder(Path(".local/state/quillet/Debug_Quillet"));
        QString log;
        for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
            QFile f(folder.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                log += QString::fromUtf8(f.readAll());
        }
        return log;
    }

    // The window manager's state of a client window: 1 normal, 3 iconic (minimised), 0
    // when it is withdrawn (hidden), gone, or none the window manager manages.
    static long WindowManagerState(Display* dpy, unsigned long Window)
    {
        const Atom wmState = XInternAtom(dpy, "WM_STATE", False);
        Atom type = 0;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(dpy, Window, wmState, 0, 2, False, wmState, &type, &format, &n, &after, &data) == Success &&
            data && n >= 1)
            state = long(*reinterpret_cast<unsigned long*>(data));
        if (data)
            XFree(data);
        return state;
    }

    bool Running() const { return fProcess.Running(); }
    // The first instance's process: its exit status and code once it ended.
    QProcess* Process() { return fProcess.Process(); }
    const QProcessEnvironment& Environment() const { return fEnv; }
    // A variable of the program's environment, for the starts from now on.
    void SetEnvironmentValue(const QString& Name, const QString& Value) { fEnv.insert(Name, Value); }
    // A variable of the program's environment (before it starts).
    void SetEnvironment(const QString& Name, const QString& Value) { fEnv.insert(Name, Value); }
    qint64 ProcessId() const { return fProcess.Id(); }
    // What the program wrote to its standard output and error so far.
    QString Output() { return QString::fromLocal8Bit(fProcess.Output()); }
    QString Error;
    // The program that is started (a copy elsewhere for the portable mode).
    QString Program = QStringLiteral(QUILLET_PROGRAM);

private:
    QTemporaryDir fHome;
    QProcessEnvironment fEnv;
    TTestProcess fProcess;
};

inline void MoveTo(QPoint At)
{
    Env().Xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(At.x()),
                   QString::number(At.y())});
}

// Opens the manager of a program that lives in the notification area: its icon's menu,
// then the menu's first entry (Open).
inline bool OpenManagerFromTray(TQuillet& Quillet, Display* dpy)
{
    QRect icon;
    if (!WaitUntil([&] {
            icon = ProgramWindows(dpy, Quillet.ProcessId()).TrayIcon;
            return icon.isValid();
        }))
        return false;
    MoveTo(icon.center());
    Env().Xdotool({QStringLiteral("click"), QStringLiteral("3")});
    QRect menu;
    if (!WaitUntil([&] { return ProgramPopup(dpy, Quillet.ProcessId(), menu) != 0; }))
        return false;
    // Open, its first entry, is clicked with the mouse: keys reach the menu only once it
    // holds the keyboard, which on a busy machine may come later than its window shows;
    // the click goes to the entry under the pointer.
    MoveTo(QPoint(menu.center().x(), menu.top() + 12));
    Env().Xdotool({QStringLiteral("click"), QStringLiteral("1")});
    // The menu closes with the click.
    return WaitUntil([&] { return ProgramPopup(dpy, Quillet.ProcessId(), menu) == 0; });
}

// The manager of a started program, moved to the top left corner: its window and its
// place on the screen.
struct TManagerOnScreen {
    QString Window;
    QRect Rect;
};

inline bool PlaceManager(TQuillet& Quillet, Display* dpy, TManagerOnScreen& Out)
{
    Out.Window = Quillet.ActivateManager();
    if (Out.Window.isEmpty())
        return false;
    Env().Xdotool({QStringLiteral("windowmove"), QStringLiteral("--sync"), Out.Window, QStringLiteral("0"),
                   QStringLiteral("0")});
    Env().Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), Out.Window});
    return WaitUntil([&] {
        Out.Rect = WindowRectOf(dpy, Out.Window.toULong());
        return Out.Rect.top() < 60 && Out.Rect.width() > 300;
    });
}

// Where the selected row of the tree shows: the middle of the band that the selection's
// colour fills in the tree panel (the left part of the window); -1 when none shows.
inline int SelectedRowY(const QRect& Manager)
{
    const QRect panel(Manager.left() + 30, Manager.top() + 30, 260, Manager.height() - 80);
    const QImage shot =
        QGuiApplication::primaryScreen()->grabWindow(0, panel.x(), panel.y(), panel.width(), panel.height()).toImage();
    int first = -1, last = -1;
    for (int y = 0; y < shot.height(); ++y) {
        int marked = 0;
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            marked += c.blue() - c.red() > 80 && c.blue() > 150;
        }
        if (marked > shot.width() / 2) {
            if (first < 0)
                first = y;
            last = y;
        } else if (first >= 0) {
            break;
        }
    }
    return first < 0 ? -1 : panel.top() + (first + last) / 2;
}

// Each test of the suite on the X server with the window manager and the US layout; it
// is skipped without Xvfb, and the window manager goes when it ends. TBase is the
// suite's own base (::testing::TestWithParam<T> for a table of cases).
template <class TBase = ::testing::Test>
class TDesktopTest : public TBase {
protected:
    void SetUp() override
    {
        if (!Env().HasServer())
            GTEST_SKIP() << "Xvfb is not installed: no X server for the end-to-end tests";
        ASSERT_TRUE(Env().SetLayout(QStringLiteral("us")));
        ASSERT_TRUE(Env().StartWindowManager());
    }
    void TearDown() override { Env().StopWindowManager(); }
};

// The same, with a connection of the test's own to the X server to read windows by.
template <class TBase = ::testing::Test>
class TDesktopDisplayTest : public TDesktopTest<TBase> {
protected:
    void SetUp() override
    {
        TDesktopTest<TBase>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure())
            return;
        Dpy = XOpenDisplay(Env().Display().toLocal8Bit().constData());
        ASSERT_NE(Dpy, nullptr);
    }
    void TearDown() override
    {
        if (Dpy)
            XCloseDisplay(Dpy);
        TDesktopTest<TBase>::TearDown();
    }
    Display* Dpy = nullptr;
};

// Items going from one running program to another through the clipboard: two programs,
// each with a home of its own, under one window manager on the US layout; the clipboard
// is read with xclip. The window manager goes when the pair does.
class TTwoPrograms {
public:
    TTwoPrograms(const std::vector<TX11PhraseSpec>& first, const std::vector<TX11PhraseSpec>& second)
        : First(first), Second(second)
    {
    }
    ~TTwoPrograms()
    {
        if (fWindowManager)
            Env().StopWindowManager();
    }
    TTwoPrograms(const TTwoPrograms&) = delete;
    TTwoPrograms& operator=(const TTwoPrograms&) = delete;

    // Empty once both programs run; else what stopped them.
    QString Start()
    {
        Xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
        if (Xclip.isEmpty())
            return QStringLiteral("xclip is not installed");
        if (!Env().SetLayout(QStringLiteral("us")))
            return QStringLiteral("the US keyboard layout could not be set");
        if (!Env().StartWindowManager())
            return QStringLiteral("the window manager did not start");
        fWindowManager = true;
        if (!First.Start())
            return First.Error;
        if (!Second.Start())
            return Second.Error;
        return {};
    }

    // The clipboard offers the program's items.
    bool ClipboardOffersItems() const
    {
        QProcess targets;
        targets.start(Xclip, {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                              QStringLiteral("TARGETS"), QStringLiteral("-o")});
        return targets.waitForFinished(5000) && targets.readAllStandardOutput().contains("application/x-quillet-xml");
    }

    // Both programs are asked to end as a user ends them: their libraries are on disk then.
    void ShutDown()
    {
        for (TQuillet* q : {&First, &Second}) {
            EXPECT_TRUE(q->SecondStart({QStringLiteral("-shutdown")}));
            EXPECT_TRUE(WaitUntil([&] { return !q->Running(); }));
        }
    }

    TQuillet First;
    TQuillet Second;
    QString Xclip;

private:
    bool fWindowManager = false;
};

} // namespace program_fixture
