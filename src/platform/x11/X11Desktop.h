#pragma once
// The real desktop on an X server. Typed keys and clicks are watched with the
// RECORD extension on connections and a thread of their own and reported as the
// hook protocol's messages; keys, text and clicks are sent with XTEST; hotkeys are
// key grabs on the root window; windows, titles and programs come from the window
// manager's properties (_NET_ACTIVE_WINDOW, _NET_WM_PID, ...), with the input focus,
// WM_CLASS and WM_NAME where no window manager sets them; monitors come from Qt
// and the text caret of other programs from the accessibility bus (AT-SPI).
//
// An X event carries no extra information, so the program's own keys cannot be
// marked: the desktop keeps the keys it sends in order and recognises them in the
// recorded stream; every other key (the user's, or another program's) is typing.
//
// Everything but the recording runs on the thread that opened the desktop (the
// program's main thread), which must run a Qt event loop. This header includes no
// X11 header, so that it can stand beside Qt's.

#include "platform/Desktop.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TX11DesktopImpl;
class TX11Shell;

// Whether the program lost its X display: the toolkit's own connection to its X server
// broke, or the desktop's did (the server went away, or dropped the program). False
// where the toolkit shows no X11 display. Once lost, later calls on the toolkit's
// connection fail quietly instead of ending the process.
bool X11DisplayLost();
// The socket of the toolkit's connection to its X server (-1 where it has none): the
// server hangs it up when it goes away.
int ToolkitDisplaySocket();
struct TX11Recorded;

class TX11Desktop : public IDesktop {
public:
    // Opens the display (empty: $DISPLAY). The clipboard service serves the
    // clipboard (the toolkit's, on the same display); without one the clipboard
    // answers every request with a failure. nullptr, with the reason in error,
    // when the display cannot be opened.
    static std::unique_ptr<TX11Desktop> Open(const QByteArray& displayName,
                                             std::unique_ptr<IClipboardService> clipboard, QString* error);
    ~TX11Desktop() override;
    TX11Desktop(const TX11Desktop&) = delete;
    TX11Desktop& operator=(const TX11Desktop&) = delete;

    QString Name() const override { return QStringLiteral("X11"); }
    QString SelfCheck() const override;
    IKeyboardHook& Hook() override;
    IInputInjector& Input() override;
    IKeyboard& Keyboard() override;
    ISystemHotkeys& Hotkeys() override;
    IWindowSystem& Windows() override;
    IScreens& Screens() override;
    IClipboardService& Clipboard() override;
    IClock& Clock() override;
    IDesktopShell& Shell() override;

    // The program's own keys: how many were recognised in the recorded stream, and
    // how many were sent but never seen there (the server dropped them).
    struct TOwnKeyCounts {
        qint64 Recognised = 0;
        qint64 Unseen = 0;
    };
    TOwnKeyCounts OwnKeyCounts() const;
    // Key codes borrowed for characters that the layout lacks: how many are bound,
    // and binding them back to nothing now (done by itself a while after their
    // last use).
    int BorrowedKeyCount() const;
    // Whether the keyboard is grabbed to hold the user's typing (or its release is on
    // its way): the insertion's hold never outlives the insertion.
    bool HoldingTyping() const;
    void RestoreBorrowedKeys();
    // For tests: recorded items for which the filter answers true are passed over, as
    // a server under heavy load now and then leaves a run of them out of the recording.
    void LeaveOutOfRecording(std::function<bool(const TX11Recorded&)> filter);

private:
    explicit TX11Desktop(std::unique_ptr<TX11DesktopImpl> impl);
    std::unique_ptr<TX11DesktopImpl> d;
    std::unique_ptr<TX11Shell> fShell;
};
