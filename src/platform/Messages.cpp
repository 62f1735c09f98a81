#include "platform/Messages.h"

#include "core/Folders.h"
#include "platform/Desktop.h"

#include <QThread>
#include <QTimer>

QEvent::Type TMessageEvent::eventType()
{
    static const QEvent::Type t = static_cast<QEvent::Type>(QEvent::registerEventType());
    return t;
}

bool PostMessageTo(QObject* receiver, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!receiver)
        return false;
    QCoreApplication::postEvent(receiver, new TMessageEvent(TMessage{msg, wParam, lParam, 0}));
    return true;
}

LPARAM SendMessageTo(QObject* receiver, unsigned msg, WPARAM wParam, LPARAM lParam)
{
    if (!receiver)
        return 0;
    TMessageEvent ev(TMessage{msg, wParam, lParam, 0});
    QCoreApplication::sendEvent(receiver, &ev);
    return ev.Message.Result;
}

void ProcessPendingMessages()
{
    if (EventsHeld.load())
        return;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void WaitForMessages(IClock& clock, int ms)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (ms <= 0 || !dynamic_cast<TSystemClock*>(&clock) || !app || QThread::currentThread() != app->thread() ||
        EventsHeld.load()) {
        clock.Sleep(ms);
        return;
    }
    QCoreApplication::sendPostedEvents();
    // Wakes the wait when nothing arrives.
    QTimer guard;
    guard.setSingleShot(true);
    guard.setTimerType(Qt::PreciseTimer);
    guard.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}
