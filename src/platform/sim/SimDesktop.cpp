// The simulated desktop that tests drive: its services (hook, injector, keyboard, system
// hotkeys, windows, screens, clipboard, clock and shell), its windows, the mouse, the
// user's hands (keys, typing, key combinations, clicks, the clipboard) and its clock. How
// keys reach the hook, the hotkeys and the windows is in SimDesktopKeys.cpp.

#include "platform/sim/SimDesktop.h"

#include "platform/KeyTables.h"
#include "platform/VirtualKeys.h"

#include <QTimer>

#include <algorithm>

// ---- Services ---------------------------------------------------------------------------------

class TSimDesktop::THook : public IKeyboardHook {
public:
    explicit THook(TSimDesktop& d) : D(d) {}
    std::uint32_t Start(QObject* mainWindow) override
    {
        if (D.fHookStartFails || !mainWindow)
            return 0;
        // A new hook thread starts with a clean state and says when it is ready.
        D.fHookReceiver = mainWindow;
        D.fHookId = ++D.fLastHookId + 0x100;
        D.fBlockEnabled = false;
        D.fBlockedWords.clear();
        D.fSwallowed.clear();
        D.fBlockEnter = D.fIgnoreCaps = D.fHoldTyping = false;
        PostMessageTo(mainWindow, WM_HOOKREADY);
        return D.fHookId;
    }
    bool PostThreadMessage(std::uint32_t threadId, unsigned msg, WPARAM wParam, LPARAM lParam) override
    {
        if (threadId == 0 || threadId != D.fHookId)
            return false;
        D.hookThreadMessage(msg, wParam, lParam);
        return true;
    }
    bool SwallowsEnter() const override { return D.fSwallowsEnter; }
    QString LastError() const override
    {
        return D.fHookStartFails ? QStringLiteral("The simulated hook was set to fail.") : QString();
    }
    TSimDesktop& D;
};

class TSimDesktop::TInjector : public IInputInjector {
public:
    explicit TInjector(TSimDesktop& d) : D(d) {}
    int SendInput(const std::vector<TInputEvent>& events) override
    {
        D.fInjectedCalls.push_back(events.size());
        int n = 0;
        for (const TInputEvent& e : events) {
            D.fInjected.push_back(e);
            ++n;
            if (e.Kind == TInputEvent::Mouse) {
                D.mouseEvent(e.Flags, e.Dx, e.Dy);
                continue;
            }
            const bool down = !(e.Flags & kfKeyUp);
            const bool injected = e.ExtraInfo == InjectedInputMarker;
            if (e.Flags & kfUnicode) {
                D.keyEvent(0, down, char16_t(e.Scan), injected, false);
            } else {
                std::uint16_t key = e.Vk;
                if (key == 0)
                    key = StandardScanToKey(e.Scan);
                D.keyEvent(key, down, 0, injected, e.Flags & kfExtended);
            }
        }
        return n;
    }
    bool PostText(HWND wnd, const QString& text) override
    {
        auto it = D.fWindowMap.find(wnd);
        if (it == D.fWindowMap.end())
            return false;
        D.insertText(it->second, text);
        return true;
    }
    QString LastError() const override { return {}; }
    TSimDesktop& D;
};

class TSimDesktop::TKeyboard : public IKeyboard {
public:
    explicit TKeyboard(TSimDesktop& d) : D(d) {}
    bool IsKeyDown(std::uint16_t vk) const override { return D.keyDown(vk); }
    bool IsCapsLockOn() const override { return D.fCapsLock; }
    std::uint32_t WindowLayout(HWND wnd) const override
    {
        auto it = D.fWindowMap.find(wnd);
        return it == D.fWindowMap.end() ? 0 : it->second.Layout;
    }
    int KeyForChar(char16_t ch, std::uint32_t layout) const override
    {
        return layout == 0 ? -1 : UsLayoutKeyForChar(ch);
    }
    std::uint16_t KeyToScan(std::uint16_t vk) const override { return StandardKeyToScan(vk); }
    std::uint16_t ScanToKey(std::uint16_t scan) const override { return StandardScanToKey(scan); }
    QString KeyName(std::uint16_t vk) const override { return StandardKeyName(vk); }
    bool ActivateLayout(const QString& name) override
    {
        bool ok = false;
        const std::uint32_t id = name.toUInt(&ok, 16);
        auto it = D.fWindowMap.find(D.fForeground);
        if (!ok || id == 0 || it == D.fWindowMap.end())
            return false;
        it->second.Layout = (id << 16) | (id & 0xFFFF);
        return true;
    }
    std::vector<std::uint32_t> InstalledLayouts() const override { return D.Layouts; }
    TSimDesktop& D;
};

class TSimDesktop::THotkeys : public ISystemHotkeys {
public:
    explicit THotkeys(TSimDesktop& d) : D(d) {}
    bool Register(QObject* receiver, int id, std::uint32_t modifiers, std::uint16_t vk) override
    {
        const quint32 key = (modifiers << 16) | vk;
        if (!receiver || D.fReservedHotkeys.contains(key))
            return false;
        for (const THotkey& h : D.fSystemHotkeys)
            if (h.Modifiers == modifiers && h.Vk == vk)
                return false;
        D.fSystemHotkeys.insert(id, THotkey{receiver, modifiers, vk});
        return true;
    }
    bool Unregister(QObject* receiver, int id) override
    {
        auto it = D.fSystemHotkeys.find(id);
        if (it == D.fSystemHotkeys.end() || it->Receiver != receiver)
            return false;
        D.fSystemHotkeys.erase(it);
        return true;
    }
    TSimDesktop& D;
};

class TSimDesktop::TWindows : public IWindowSystem {
public:
    explicit TWindows(TSimDesktop& d) : D(d) {}
    HWND ForegroundWindow() const override { return D.fForeground; }
    bool SetForegroundWindow(HWND wnd, bool restore) override
    {
        auto it = D.fWindowMap.find(wnd);
        if (it == D.fWindowMap.end())
            return false;
        if (restore)
            it->second.Minimized = false;
        D.bringToFront(wnd);
        return true;
    }
    bool IsWindow(HWND wnd) const override { return D.fWindowMap.count(wnd) != 0; }
    bool WindowInfo(HWND wnd, TWindowInfo& info) const override
    {
        auto it = D.fWindowMap.find(wnd);
        if (it == D.fWindowMap.end())
            return false;
        const TSimWindow& w = it->second;
        info.Handle = wnd;
        info.Title = w.Spec.Title;
        info.ProgramName = w.Spec.Program;
        info.WindowClass = w.Spec.Class;
        info.ProcessId = w.Spec.ProcessId;
        info.OwnProcess = w.Spec.OwnProcess;
        info.Visible = w.Spec.Visible && !w.Minimized;
        info.Enabled = w.Spec.Enabled;
        info.Minimized = w.Minimized;
        info.Active = wnd == D.fForeground;
        info.Kind = w.Spec.Kind;
        info.Geometry = w.Spec.Geometry;
        return true;
    }
    HWND RootWindow(HWND wnd) const override { return IsWindow(wnd) ? wnd : 0; }
    HWND WindowFromPoint(QPoint pt) const override
    {
        for (HWND h : D.fZOrder) {
            const TSimWindow& w = D.fWindowMap.at(h);
            if (w.Spec.Visible && !w.Minimized && w.Spec.Geometry.contains(pt))
                return h;
        }
        return 0;
    }
    QList<HWND> TopLevelWindows() const override { return D.fZOrder; }
    HWND FocusedControl(HWND wnd) const override { return IsWindow(wnd) ? wnd : 0; }
    QPoint CursorPos() const override { return D.fCursor; }
    bool WindowRect(HWND wnd, QRect& rect) const override
    {
        auto it = D.fWindowMap.find(wnd);
        if (it == D.fWindowMap.end())
            return false;
        rect = it->second.Spec.Geometry;
        return true;
    }
    bool CaretRect(HWND wnd, QRect& caret) const override
    {
        auto it = D.fWindowMap.find(wnd);
        if (it == D.fWindowMap.end() || it->second.CaretRect.isNull())
            return false;
        caret = it->second.CaretRect;
        return true;
    }
    void SetForegroundObserver(QObject* receiver) override { D.fForegroundObserver = receiver; }
    TSimDesktop& D;
};

class TSimDesktop::TScreens : public IScreens {
public:
    explicit TScreens(TSimDesktop& d) : D(d) {}
    QList<TMonitorInfo> Monitors() const override { return D.fMonitors; }
    QRect DesktopRect() const override
    {
        QRect all;
        for (const TMonitorInfo& m : D.fMonitors)
            all |= m.Bounds;
        return all;
    }
    bool NotificationArea(QRect& rect) const override
    {
        if (!D.fTray)
            return false;
        rect = *D.fTray;
        return true;
    }
    bool ShowMarker(const QList<TPolygon>& shapes, std::uint32_t rgb) override
    {
        D.fMarker = shapes;
        D.fMarkerRgb = rgb;
        ++D.fMarkerShows;
        return true;
    }
    TSimDesktop& D;
};

// A copy of contents that offer a notice: put back (as a paste through the clipboard
// puts the user's contents back), they offer the notice again.
class TSimNoticeCopy : public QMimeData {
public:
    QString Notice;
    std::function<void()> OnNotice;
};

class TSimDesktop::TClipboard : public IClipboardService {
public:
    explicit TClipboard(TSimDesktop& d) : D(d) {}
    bool SetMimeData(QMimeData* data) override
    {
        std::unique_ptr<QMimeData> owned(data);
        if (D.fClipboardRefuses || !data)
            return false;
        const auto* copy = dynamic_cast<const TSimNoticeCopy*>(data);
        D.fClipNotice = copy ? copy->Notice : QString();
        D.fClipOnNotice = copy ? copy->OnNotice : std::function<void()>();
        D.fClipData = std::move(owned);
        D.fFetchCount = 0;
        notify();
        return true;
    }
    bool SetMimeDataWithNotice(QMimeData* data, const QString& noticeFormat, std::function<void()> onNotice) override
    {
        if (!SetMimeData(data))
            return false;
        D.fClipNotice = noticeFormat;
        D.fClipOnNotice = std::move(onNotice);
        return true;
    }
    // The owner is told at once (a real desktop tells it a little later).
    bool SendNotice(const QString& noticeFormat) override
    {
        if (noticeFormat.isEmpty() || noticeFormat != D.fClipNotice)
            return false;
        if (const std::function<void()> run = D.fClipOnNotice)
            run();
        return true;
    }
    std::unique_ptr<QMimeData> MimeData() const override
    {
        if (D.fClipNotice.isEmpty())
            return Copy(D.fClipData.get());
        auto copy = std::make_unique<TSimNoticeCopy>();
        if (const QMimeData* data = D.fClipData.get())
            for (const QString& f : data->formats())
                copy->setData(f, data->data(f));
        copy->Notice = D.fClipNotice;
        copy->OnNotice = D.fClipOnNotice;
        return copy;
    }
    bool SetSelectionData(QMimeData* data) override
    {
        std::unique_ptr<QMimeData> owned(data);
        if (D.fClipboardRefuses || !data)
            return false;
        D.fSelData = std::move(owned);
        D.fFetchCount = 0;
        return true;
    }
    std::unique_ptr<QMimeData> SelectionData() const override { return Copy(D.fSelData.get()); }
    static std::unique_ptr<QMimeData> Copy(const QMimeData* data)
    {
        auto copy = std::make_unique<QMimeData>();
        if (data)
            for (const QString& f : data->formats())
                copy->setData(f, data->data(f));
        return copy;
    }
    int FetchCount() const override { return D.fFetchCount; }
    void SetChangedHandler(std::function<void()> handler) override { D.fClipChanged = std::move(handler); }
    void notify()
    {
        if (D.fClipChanged)
            QTimer::singleShot(0, [this] {
                if (D.fClipChanged)
                    D.fClipChanged();
            });
    }
    TSimDesktop& D;
};

class TSimDesktop::TClock : public IClock {
public:
    explicit TClock(TSimDesktop& d) : D(d) {}
    qint64 TickCount() const override { return D.fNow; }
    void Sleep(int ms) override { D.Advance(ms > 0 ? ms : 0); }
    TSimDesktop& D;
};

class TSimDesktop::TShell : public IDesktopShell {
public:
    explicit TShell(TSimDesktop& d) : D(d) {}
    bool StartProgram(const QString& program, const QStringList& arguments, const QString& workDir,
                      qint64* pid) override
    {
        D.fShellRequests << QStringLiteral("start:") + program;
        qint64 started = 0;
        if (!StartDetachedProcess(program, arguments, workDir, &started, &fError))
            return false;
        if (pid)
            *pid = started;
        if (D.fOnProgramStarted)
            D.fOnProgramStarted(started);
        return true;
    }
    bool OpenUrl(const QUrl& url) override
    {
        D.fShellRequests << QStringLiteral("open:") + url.toString();
        fError = D.fOpenFails ? QStringLiteral("No program is associated with it.") : QString();
        return !D.fOpenFails;
    }
    bool ShowInFolder(const QString& path) override
    {
        D.fShellRequests << QStringLiteral("show:") + path;
        return true;
    }
    bool SetWindowState(HWND wnd, TWindowState state) override
    {
        TSimWindow* w = D.Window(wnd);
        if (!w) {
            fError = QStringLiteral("No such window.");
            return false;
        }
        switch (state) {
        case TWindowState::Maximize: w->Maximized = true; w->Minimized = false; w->Spec.Visible = true; break;
        case TWindowState::Minimize: w->Minimized = true; break;
        case TWindowState::Restore: w->Maximized = w->Minimized = false; w->Spec.Visible = true; break;
        case TWindowState::Hide: w->Spec.Visible = false; break;
        case TWindowState::Show: w->Spec.Visible = true; break;
        }
        return true;
    }
    QString LastError() const override { return fError; }
    TSimDesktop& D;
    QString fError;
};

// ---- The desktop ------------------------------------------------------------------------------

TSimDesktop::TSimDesktop()
    : fHook(std::make_unique<THook>(*this)),
      fInjector(std::make_unique<TInjector>(*this)),
      fKeyboard(std::make_unique<TKeyboard>(*this)),
      fHotkeys(std::make_unique<THotkeys>(*this)),
      fWindows(std::make_unique<TWindows>(*this)),
      fScreens(std::make_unique<TScreens>(*this)),
      fClipboard(std::make_unique<TClipboard>(*this)),
      fClock(std::make_unique<TClock>(*this)),
      fShell(std::make_unique<TShell>(*this))
{
}

TSimDesktop::~TSimDesktop()
{
    if (fInstalled && &Desktop() == this)
        SetDesktop(nullptr);
}

void TSimDesktop::Install()
{
    SetDesktop(this);
    fInstalled = true;
}

IKeyboardHook& TSimDesktop::Hook() { return *fHook; }
IInputInjector& TSimDesktop::Input() { return *fInjector; }
IKeyboard& TSimDesktop::Keyboard() { return *fKeyboard; }
ISystemHotkeys& TSimDesktop::Hotkeys() { return *fHotkeys; }
IWindowSystem& TSimDesktop::Windows() { return *fWindows; }
IScreens& TSimDesktop::Screens() { return *fScreens; }
IClipboardService& TSimDesktop::Clipboard() { return *fClipboard; }
IClock& TSimDesktop::Clock() { return *fClock; }
IDesktopShell& TSimDesktop::Shell() { return *fShell; }

HWND TSimDesktop::CreateWindow(const TSimWindowSpec& spec)
{
    TSimWindow w;
    w.Handle = fNextHandle += 0x10;
    w.Spec = spec;
    if (w.Spec.ProcessId == 0) {
        if (w.Spec.OwnProcess)
            w.Spec.ProcessId = 1;
        else if (fPids.contains(spec.Program))
            w.Spec.ProcessId = fPids.value(spec.Program);
        else
            fPids.insert(spec.Program, w.Spec.ProcessId = 1000 + fPids.size());
    }
    fWindowMap.emplace(w.Handle, w);
    fZOrder.append(w.Handle);
    if (spec.Activate && spec.Visible)
        Activate(w.Handle);
    return w.Handle;
}

HWND TSimDesktop::CreateWindow(const QString& title, const QString& program)
{
    TSimWindowSpec spec;
    spec.Title = title;
    spec.Program = program;
    return CreateWindow(spec);
}

void TSimDesktop::CloseWindow(HWND wnd)
{
    if (!fWindowMap.erase(wnd))
        return;
    fZOrder.removeAll(wnd);
    if (fForeground == wnd) {
        fForeground = 0;
        for (HWND h : fZOrder) {
            const TSimWindow& w = fWindowMap.at(h);
            if (w.Spec.Visible && !w.Minimized && w.Spec.Kind == TWindowKind::Normal) {
                Activate(h);
                break;
            }
        }
        // None took its place: the program hears that nothing is in front.
        if (fForeground == 0 && fForegroundObserver)
            PostMessageTo(fForegroundObserver, WM_FOREGROUNDCHANGED, 0, 3);
    }
}

TSimWindow* TSimDesktop::Window(HWND wnd)
{
    auto it = fWindowMap.find(wnd);
    return it == fWindowMap.end() ? nullptr : &it->second;
}

QString TSimDesktop::WindowText(HWND wnd) const
{
    auto it = fWindowMap.find(wnd);
    return it == fWindowMap.end() ? QString() : it->second.Text;
}

int TSimDesktop::Caret(HWND wnd) const
{
    auto it = fWindowMap.find(wnd);
    return it == fWindowMap.end() ? -1 : it->second.Caret;
}

void TSimDesktop::SetWindowText(HWND wnd, const QString& text)
{
    if (TSimWindow* w = Window(wnd)) {
        w->Text = text;
        w->Caret = int(text.size());
        w->SelStart = w->SelLength = 0;
    }
}

void TSimDesktop::bringToFront(HWND wnd)
{
    fZOrder.removeAll(wnd);
    fZOrder.prepend(wnd);
    if (fForeground == wnd)
        return;
    fForeground = wnd;
    const TSimWindow& w = fWindowMap.at(wnd);
    // The program hears of foreground changes to other programs' windows only.
    if (fForegroundObserver && !w.Spec.OwnProcess)
        PostMessageTo(fForegroundObserver, WM_FOREGROUNDCHANGED, wnd, 3);
}

void TSimDesktop::Activate(HWND wnd)
{
    if (TSimWindow* w = Window(wnd)) {
        w->Minimized = false;
        bringToFront(wnd);
    }
}

// ---- The mouse ------------------------------------------------------------------------------

void TSimDesktop::mouseEvent(std::uint32_t flags, int dx, int dy)
{
    if (flags & mfMove)
        fCursor = (flags & mfAbsolute) ? QPoint(dx, dy) : fCursor + QPoint(dx, dy);
    std::uint16_t button = 0;
    bool down = false;
    if (flags & (mfLeftDown | mfLeftUp))
        button = 1, down = flags & mfLeftDown;
    else if (flags & (mfRightDown | mfRightUp))
        button = 2, down = flags & mfRightDown;
    else if (flags & (mfMiddleDown | mfMiddleUp))
        button = 4, down = flags & mfMiddleDown;
    if (button == 0)
        return;
    if (down) {
        if (HWND h = fWindows->WindowFromPoint(fCursor)) {
            Activate(h);
            TSimWindow& w = fWindowMap.at(h);
            w.Caret = int(w.Text.size());
            w.SelLength = 0;
        }
    }
    postToHook(WM_HOOKMOUSEPOS, WPARAM(fCursor.x()), fCursor.y());
    static const unsigned downMsg[] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, 0, WM_MBUTTONDOWN};
    static const unsigned upMsg[] = {0, WM_LBUTTONUP, WM_RBUTTONUP, 0, WM_MBUTTONUP};
    postToHook(WM_HOOKCLICK, button, down ? downMsg[button] : upMsg[button]);
}

// ---- The user's hands ------------------------------------------------------------------------

void TSimDesktop::KeyDown(std::uint16_t k)
{
    keyEvent(k, true, 0, false, k == vk::RControl || k == vk::RMenu);
}

void TSimDesktop::KeyUp(std::uint16_t k)
{
    keyEvent(k, false, 0, false, k == vk::RControl || k == vk::RMenu);
}

void TSimDesktop::Type(const QString& text)
{
    for (int i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i].unicode();
        std::uint16_t key = 0;
        bool shift = false;
        if (ch == u'\n' || ch == u'\r')
            key = vk::Return;
        else if (int s = UsLayoutKeyForChar(ch); s != -1)
            key = std::uint16_t(s & 0xFF), shift = (s & 0x100) != 0;
        if (key == 0) {
            keyEvent(0, true, ch, false, false);
            continue;
        }
        const bool shiftHeld = keyDown(vk::Shift);
        // Caps Lock turns letters round; the hands hold Shift to type what is asked.
        if (key >= 'A' && key <= 'Z' && fCapsLock)
            shift = !shift;
        if (shift && !shiftHeld)
            KeyDown(vk::LShift);
        KeyDown(key);
        KeyUp(key);
        if (shift && !shiftHeld)
            KeyUp(vk::LShift);
    }
}

namespace {

std::uint16_t KeyOfName(const QString& name)
{
    const QString n = name.trimmed().toLower();
    static const QHash<QString, std::uint16_t> names = {
        {"backspace", vk::Back}, {"bksp", vk::Back}, {"tab", vk::Tab}, {"enter", vk::Return},
        {"return", vk::Return}, {"esc", vk::Escape}, {"escape", vk::Escape}, {"space", vk::Space},
        {"pgup", vk::Prior}, {"pgdn", vk::Next}, {"end", vk::End}, {"home", vk::Home}, {"left", vk::Left},
        {"up", vk::Up}, {"right", vk::Right}, {"down", vk::Down}, {"ins", vk::Insert}, {"insert", vk::Insert},
        {"del", vk::Delete}, {"delete", vk::Delete}, {"capslock", vk::Capital}, {"apps", vk::Apps},
    };
    if (auto it = names.find(n); it != names.end())
        return *it;
    if (n.size() == 1) {
        const char16_t c = n[0].toUpper().unicode();
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
            return c;
        const int s = UsLayoutKeyForChar(n[0].unicode());
        return s == -1 ? 0 : std::uint16_t(s & 0xFF);
    }
    if (n.startsWith(QLatin1String("num")) && n.size() == 4 && n[3].isDigit())
        return std::uint16_t(vk::Numpad0 + n[3].digitValue());
    if (n.startsWith(QLatin1Char('f'))) {
        bool ok = false;
        const int f = n.mid(1).toInt(&ok);
        if (ok && f >= 1 && f <= 24)
            return std::uint16_t(vk::F1 + f - 1);
    }
    return 0;
}

} // namespace

bool TSimDesktop::Press(const QString& combination)
{
    const QStringList parts = combination.split(QLatin1Char('+'));
    std::vector<std::uint16_t> mods;
    std::uint16_t key = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QString p = parts[i].trimmed().toLower();
        if (p.isEmpty() && i + 1 == parts.size() && i > 0) {
            key = vk::OemPlus; // "Ctrl++"
            break;
        }
        if (i + 1 < parts.size()) {
            if (p == QLatin1String("shift"))
                mods.push_back(vk::LShift);
            else if (p == QLatin1String("ctrl") || p == QLatin1String("control"))
                mods.push_back(vk::LControl);
            else if (p == QLatin1String("alt"))
                mods.push_back(vk::LMenu);
            else if (p == QLatin1String("win"))
                mods.push_back(vk::LWin);
            else
                return false;
        } else {
            key = KeyOfName(p);
        }
    }
    if (key == 0)
        return false;
    for (std::uint16_t m : mods)
        KeyDown(m);
    KeyDown(key);
    KeyUp(key);
    for (auto it = mods.rbegin(); it != mods.rend(); ++it)
        KeyUp(*it);
    return true;
}

void TSimDesktop::Click(QPoint pt, std::uint16_t button)
{
    const std::uint32_t down = button == 2 ? mfRightDown : button == 4 ? mfMiddleDown : mfLeftDown;
    const std::uint32_t up = button == 2 ? mfRightUp : button == 4 ? mfMiddleUp : mfLeftUp;
    mouseEvent(mfMove | mfAbsolute, pt.x(), pt.y());
    mouseEvent(down, 0, 0);
    mouseEvent(up, 0, 0);
}

void TSimDesktop::SetClipboardText(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    fClipData = std::move(data);
    fFetchCount = 0;
    fClipNotice.clear();
    fClipOnNotice = {};
    fClipboard->notify();
}

void TSimDesktop::SetSelectionText(const QString& text)
{
    fSelData = std::make_unique<QMimeData>();
    fSelData->setText(text);
}

// ---- Clock ----------------------------------------------------------------------------------

void TSimDesktop::After(qint64 ms, std::function<void()> action)
{
    fDue.emplace(fNow + qMax<qint64>(0, ms), std::move(action));
}

void TSimDesktop::Advance(qint64 ms)
{
    const qint64 target = fNow + ms;
    while (!fDue.empty() && fDue.begin()->first <= target) {
        auto node = fDue.extract(fDue.begin());
        fNow = qMax(fNow, node.key());
        node.mapped()();
    }
    fNow = target;
}
