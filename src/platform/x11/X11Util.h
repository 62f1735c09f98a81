#pragma once
// Small helpers around Xlib for the X11 desktop: a trap for protocol errors (an
// error on one of the program's connections is recorded and never ends the
// program), the atoms the desktop reads, and window properties.

#include <QByteArray>
#include <QString>

#include <X11/Xlib.h>

#include <cstdint>
#include <memory>
#include <vector>

// Opens a display; nullptr when it cannot be opened. Connections opened here
// report protocol errors to their traps instead of ending the program, and a lost
// connection (the server ended, the connection was killed) does not end it either,
// nor does a write to it (SIGPIPE).
Display* OpenX11Display(const QByteArray& name);
// Whether the connection was lost: every call on it fails from then on.
bool X11DisplayBroken(Display* dpy);
// The desktop's own connection to the X server broke: the display is lost to the
// program (X11DisplayLost answers true from now on).
void NoteX11DisplayLost();
// Closes the connection; one whose server is gone (X11ConnectionGone) is let go
// without a request.
void CloseX11Display(Display* dpy);
// Whether no request should go out on the connection any more: it is known broken,
// or its server hung up though no call noticed yet. Looks without reading anything away from Xlib. False for no connection.
bool X11ConnectionGone(Display* dpy);
// Lets go of a connection whose server is gone without a request (XCloseDisplay sends
// some and waits for the answers): its socket is shut, its structure kept unused.
void AbandonX11Display(Display* dpy);

struct TX11DisplayCloser {
    void operator()(Display* dpy) const { CloseX11Display(dpy); }
};
using TX11DisplayPtr = std::unique_ptr<Display, TX11DisplayCloser>;

// Catches the protocol errors of one connection while it lives (for requests that
// answer nothing): Error() waits for the server to answer every request sent so far
// and gives the first error code since the trap was set (0 when none). Errors on the
// program's connections never end the program, trapped or not.
class TX11ErrorTrap {
public:
    explicit TX11ErrorTrap(Display* dpy);
    ~TX11ErrorTrap();
    TX11ErrorTrap(const TX11ErrorTrap&) = delete;
    TX11ErrorTrap& operator=(const TX11ErrorTrap&) = delete;
    int Error();

private:
    Display* fDpy;
};

struct TX11Atoms {
    explicit TX11Atoms(Display* dpy);
    // True for the properties that the window information is read from.
    bool Describes(Atom property) const;
    Atom NetActiveWindow, NetSupportingWmCheck, NetClientListStacking, NetClientList, NetWmPid, NetWmName,
        NetWmState, NetWmStateHidden, NetWmWindowType, NetWmWindowTypeDock, NetWmWindowTypeNotification,
        NetWmWindowTypeTooltip, Utf8String, WmState, WmClientMachine, NetWorkarea, NetCurrentDesktop;
};

// A property of 32-bit items (CARDINAL, WINDOW, ATOM): its values, empty when absent.
std::vector<unsigned long> WindowLongs(Display* dpy, Window wnd, Atom property, Atom type);
// A property of 8-bit items; empty when absent.
QByteArray WindowBytes(Display* dpy, Window wnd, Atom property, Atom type, Atom* actualType = nullptr);
