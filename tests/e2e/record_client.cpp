// The least a program can do to follow typing on an X server: record the key events
// of all clients and read each pressed key's symbol. It serves as the yardstick for
// the program's own cost per typed key. Prints "ready" once the recording runs and,
// when its standard input closes, the number of keys it saw.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>

namespace {

struct TState {
    Display* Control = nullptr;
    long Keys = 0;
    unsigned long Symbols = 0;
};

void OnData(XPointer closure, XRecordInterceptData* data)
{
    auto* s = reinterpret_cast<TState*>(closure);
    if (data->category == XRecordStartOfData) {
        std::printf("ready\n");
        std::fflush(stdout);
    } else if (data->category == XRecordFromServer && data->data) {
        const auto* e = reinterpret_cast<const xEvent*>(data->data);
        if ((e->u.u.type & 0x7F) == KeyPress) {
            ++s->Keys;
            s->Symbols += XkbKeycodeToKeysym(s->Control, e->u.u.detail, 0, (e->u.keyButtonPointer.state & ShiftMask) ? 1 : 0);
        }
    }
    XRecordFreeData(data);
}

} // namespace

int main()
{
    TState s;
    s.Control = XOpenDisplay(nullptr);
    Display* dataDpy = XOpenDisplay(nullptr);
    if (!s.Control || !dataDpy) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    XRecordRange* range = XRecordAllocRange();
    range->device_events.first = KeyPress;
    range->device_events.last = KeyRelease;
    XRecordClientSpec clients = XRecordAllClients;
    const XRecordContext context = XRecordCreateContext(s.Control, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(s.Control, False);
    if (!context || !XRecordEnableContextAsync(dataDpy, context, OnData, reinterpret_cast<XPointer>(&s))) {
        std::fprintf(stderr, "no recording\n");
        return 1;
    }
    pollfd fds[2] = {{ConnectionNumber(dataDpy), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        XRecordProcessReplies(dataDpy);
        if (::poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char c;
            if (::read(STDIN_FILENO, &c, 1) <= 0)
                break;
        }
        if (fds[0].revents & (POLLERR | POLLHUP))
            break;
    }
    XRecordDisableContext(s.Control, context);
    XRecordFreeContext(s.Control, context);
    XCloseDisplay(s.Control);
    std::printf("keys %ld symbols %lu\n", s.Keys, s.Symbols);
    return 0;
}
