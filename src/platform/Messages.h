#pragma once
// Window messages between the desktop layer, the hook thread and the main window.
// A message travels through the Qt event loop as a TMessageEvent carrying
// (message, wParam, lParam), so that the main window cannot tell the real desktop
// from the simulated one. The protocol numbers live here, in one place.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

struct TMessage {
    unsigned Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LPARAM Result = 0;
};

class TMessageEvent : public QEvent {
public:
    static QEvent::Type eventType();
    explicit TMessageEvent(const TMessage& m) : QEvent(eventType()), Message(m) {}
    TMessage Message;
};

// Posts a message to a receiver's event queue (thread-safe, like PostMessage).
bool PostMessageTo(QObject* receiver, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers a message at once on the calling thread (like SendMessage) and answers its result.
LPARAM SendMessageTo(QObject* receiver, unsigned msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers every message posted so far and other pending events; also from inside a
// message handler (a wait that keeps the program responsive), where the event loop
// alone would hold posted messages back until the handler returns.
void ProcessPendingMessages();
class IClock;
// A step of a wait for something that a message brings (an answer of the hook, a
// request of another program): on the real clock, returns as soon as an event arrived
// and was handled, at the latest after ms; a simulated clock only advances by ms.
void WaitForMessages(IClock& clock, int ms);

// Desktop messages.
constexpr unsigned WM_QUIT = 0x0012;
constexpr unsigned WM_HOTKEY = 0x0312;
constexpr unsigned WM_LBUTTONDOWN = 0x0201;
constexpr unsigned WM_LBUTTONUP = 0x0202;
constexpr unsigned WM_RBUTTONDOWN = 0x0204;
constexpr unsigned WM_RBUTTONUP = 0x0205;
constexpr unsigned WM_MBUTTONDOWN = 0x0207;
constexpr unsigned WM_MBUTTONUP = 0x0208;
constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_COPYDATA = 0x004A;
constexpr unsigned WM_WTSSESSION_CHANGE = 0x02B1;
constexpr unsigned WM_QUERYENDSESSION = 0x0011;

// Hook protocol: hook thread to main window (posted).
constexpr unsigned WM_HOOKCHAR = 0x401;
constexpr unsigned WM_HOOKKEYDOWN = 0x402;
constexpr unsigned WM_HOOKCAPSLOCK = 0x403;
constexpr unsigned WM_HOOKCLICK = 0x404;
constexpr unsigned WM_HOOKERROR = 0x405;
constexpr unsigned WM_HOOKLOG = 0x408;
constexpr unsigned WM_HOOKKEYUP = 0x40C;
constexpr unsigned WM_HOOKMOUSEPOS = 0x40E;
constexpr unsigned WM_HOOKPING = 0x412;
constexpr unsigned WM_HOOKMODIFIER = 0x414;
constexpr unsigned WM_HOOKBLOCKACK = 0x415;
constexpr unsigned WM_HOOKREADY = 0x416;
// In WM_HOOKCHAR's lParam (beside the key in bits 0-7 and the extended flag 0x100): the
// key went to one of the program's key grabs (a blocked key word), so the target never
// got it. It is not typing; a popup that takes the keyboard searches with it.
constexpr LPARAM HookCharTaken = 0x10000;
// An Enter or Tab that reached the target while the program kept no ending key from it
// (WM_BLOCKENTER's lParam said none was needed): the program neither sends it on nor
// ends an abbreviation with it.
constexpr LPARAM HookCharPassed = 0x20000;
// With HookCharPassed: the Enter or Tab went to the program's grab of the ending keys
// after all (typed just before the program let them go): the target never got it, and
// the program sends it on as it is.
constexpr LPARAM HookCharKept = 0x40000;

// Hook protocol: main window to hook thread (thread messages).
constexpr unsigned WM_BLOCK = 0x406;
constexpr unsigned WM_BLOCKKEYBORD = 0x407;
constexpr unsigned WM_HOOKDISABLE = 0x409;
constexpr unsigned WM_BLOCKKEY = 0x40A;
constexpr unsigned WM_IGNORECAPS = 0x40B;
// wParam: Enter and Tab as ending keys are kept from the target (the setting); lParam:
// an ending key is needed now (an abbreviation before the caret waits for one). The
// hook keeps them only while both hold.
constexpr unsigned WM_BLOCKENTER = 0x411;
constexpr unsigned WM_BLOCKMOD = 0x413;

// Messages the main window posts to itself or gets from the desktop layer.
constexpr unsigned WM_EXECPHRASE = 0x41E;
constexpr unsigned WM_FILELOADERROR = 0x417;
// A downloaded phrase file is read-only for this user (wParam 0, lParam the file).
constexpr unsigned WM_FILEREADONLY = 0x41A;
// The server of a phrase file kept in a database cannot be reached (wParam the text
// number 2812, lParam the file).
constexpr unsigned WM_SQLUNREACHABLE = 0x41B;
// The download of a phrase file failed or was refused (wParam 0, lParam the file; its
// LastDownloadError says why).
constexpr unsigned WM_DOWNLOADFAILED = 0x42A;
constexpr unsigned WM_FOREGROUNDCHANGED = 0x432;
// lParam of WM_FOREGROUNDCHANGED: a window of the program itself came to the front.
constexpr LPARAM ForegroundOwnWindow = 4;
constexpr unsigned WM_DELIMITERHINT = 0x443;
constexpr unsigned WM_SHOWINSTANCE = 0x422;
