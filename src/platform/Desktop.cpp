#include "platform/Desktop.h"
#include "platform/DesktopShell.h"

#include <QProcess>

#include <QThread>
#include <chrono>

namespace {

const QString kNoDesktop = QStringLiteral("No desktop backend is installed.");

// Answers every request with a failure: used before a backend is installed, so that
// nothing pretends to have typed, pasted or registered anything.
class TNoHook : public IKeyboardHook {
public:
    std::uint32_t Start(QObject*) override { return 0; }
    bool PostThreadMessage(std::uint32_t, unsigned, WPARAM, LPARAM) override { return false; }
    bool SwallowsEnter() const override { return false; }
    QString LastError() const override { return kNoDesktop; }
};

class TNoInput : public IInputInjector {
public:
    int SendInput(const std::vector<TInputEvent>&) override { return 0; }
    bool PostText(HWND, const QString&) override { return false; }
    QString LastError() const override { return kNoDesktop; }
};

class TNoKeyboard : public IKeyboard {
public:
    bool IsKeyDown(std::uint16_t) const override { return false; }
    bool IsCapsLockOn() const override { return false; }
    std::uint32_t WindowLayout(HWND) const override { return 0; }
    int KeyForChar(char16_t, std::uint32_t) const override { return -1; }
    std::uint16_t KeyToScan(std::uint16_t) const override { return 0; }
    std::uint16_t ScanToKey(std::uint16_t) const override { return 0; }
    QString KeyName(std::uint16_t) const override { return {}; }
    bool ActivateLayout(const QString&) override { return false; }
    std::vector<std::uint32_t> InstalledLayouts() const override { return {}; }
};

class TNoHotkeys : public ISystemHotkeys {
public:
    bool Register(QObject*, int, std::uint32_t, std::uint16_t) override { return false; }
    bool Unregister(QObject*, int) override { return false; }
};

class TNoWindows : public IWindowSystem {
public:
    HWND ForegroundWindow() const override { return 0; }
    bool SetForegroundWindow(HWND, bool) override { return false; }
    bool IsWindow(HWND) const override { return false; }
    bool WindowInfo(HWND, TWindowInfo&) const override { return false; }
    HWND RootWindow(HWND) const override { return 0; }
    HWND WindowFromPoint(QPoint) const override { return 0; }
    QList<HWND> TopLevelWindows() const override { return {}; }
    HWND FocusedControl(HWND) const override { return 0; }
    QPoint CursorPos() const override { return {}; }
    bool WindowRect(HWND, QRect&) const override { return false; }
    bool CaretRect(HWND, QRect&) const override { return false; }
    void SetForegroundObserver(QObject*) override {}
};

class TNoScreens : public IScreens {
public:
    QList<TMonitorInfo> Monitors() const override { return {}; }
    QRect DesktopRect() const override { return {}; }
    bool NotificationArea(QRect&) const override { return false; }
    bool ShowMarker(const QList<TPolygon>&, std::uint32_t) override { return false; }
};

class TNoClipboard : public IClipboardService {
public:
    bool SetMimeData(QMimeData* data) override
    {
        delete data;
        return false;
    }
    std::unique_ptr<QMimeData> MimeData() const override { return std::make_unique<QMimeData>(); }
    bool SetSelectionData(QMimeData* data) override { return SetMimeData(data); }
    std::unique_ptr<QMimeData> SelectionData() const override { return MimeData(); }
    int FetchCount() const override { return -1; }
    void SetChangedHandler(std::function<void()>) override {}
};

class TNoDesktop : public IDesktop {
public:
    QString Name() const override { return QStringLiteral("none"); }
    QString SelfCheck() const override { return kNoDesktop; }
    IKeyboardHook& Hook() override { return fHook; }
    IInputInjector& Input() override { return fInput; }
    IKeyboard& Keyboard() override { return fKeyboard; }
    ISystemHotkeys& Hotkeys() override { return fHotkeys; }
    IWindowSystem& Windows() override { return fWindows; }
    IScreens& Screens() override { return fScreens; }
    IClipboardService& Clipboard() override { return fClipboard; }
    IClock& Clock() override { return fClock; }

private:
    TNoHook fHook;
    TNoInput fInput;
    TNoKeyboard fKeyboard;
    TNoHotkeys fHotkeys;
    TNoWindows fWindows;
    TNoScreens fScreens;
    TNoClipboard fClipboard;
    TSystemClock fClock;
};

class TNoShell : public IDesktopShell {
public:
    bool StartProgram(const QString&, const QStringList&, const QString&, qint64*) override { return false; }
    bool OpenUrl(const QUrl&) override { return false; }
    bool ShowInFolder(const QString&) override { return false; }
    bool SetWindowState(HWND, TWindowState) override { return false; }
    QString LastError() const override { return kNoDesktop; }
};

IDesktop* gDesktop = nullptr;

TNoDesktop& NoDesktop()
{
    static TNoDesktop d;
    return d;
}

} // namespace

IDesktopShell& IDesktop::Shell()
{
    static TNoShell shell;
    return shell;
}

bool StartDetachedProcess(const QString& program, const QStringList& arguments, const QString& workDir,
                          qint64* pid, QString* error)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    // The started program must not inherit the console of this one.
    p.setStandardInputFile(QProcess::nullDevice());
    if (p.startDetached(pid))
        return true;
    if (error)
        *error = p.errorString();
    return false;
}

IDesktop& Desktop()
{
    return gDesktop ? *gDesktop : NoDesktop();
}

void SetDesktop(IDesktop* desktop)
{
    gDesktop = desktop;
}

bool HasDesktop()
{
    return gDesktop != nullptr;
}

TSystemClock::TSystemClock()
    : fStart(std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
                 .count())
{
}

qint64 TSystemClock::TickCount() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count()
        - fStart;
}

void TSystemClock::Sleep(int ms)
{
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

QRect PolygonsBounds(const QList<TPolygon>& shapes)
{
    QRect box;
    for (const TPolygon& shape : shapes)
        for (const QPoint& p : shape)
            box |= QRect(p, QSize(1, 1));
    return box;
}
