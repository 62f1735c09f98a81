#include "platform/Messages.h"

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
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
