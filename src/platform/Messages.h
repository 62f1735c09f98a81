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
