#include "input/MainWnd.h"

#include "core/Logger.h"

#include <QDebug>
#include <exception>

TvekMWnd4::TvekMWnd4(QObject* parent) : QObject(parent)
{
    Input.InitInput();
}

TvekMWnd4::~TvekMWnd4()
{
    Input.DoneInput();
}

void TvekMWnd4::SetMessageHandler(unsigned msg, TMessageHandler handler)
{
    if (handler)
        fHandlers[msg] = std::move(handler);
    else
        fHandlers.erase(msg);
}

void TvekMWnd4::Dispatch(TMessage& m)
{
    auto it = fHandlers.find(m.Msg);
    if (it == fHandlers.end())
        return;
    // No exception crosses the event loop.
    try {
        it->second(m);
    } catch (const std::exception& ex) {
        qWarning().noquote() << "Unexpected Error: " << ex.what();
    } catch (...) {
        qWarning() << "Unexpected Error: unknown exception in message handler" << m.Msg;
    }
}

void TvekMWnd4::DoLog(const QString& S, int MsgType, bool AddTimeStamp)
{
    if (LogTap)
        LogTap(S, MsgType);
    if (!Settings.doDebug || Logger().FileName().isEmpty())
        return;
    if (MsgType == lmExceptions)
        ++ExceptCount;
    Logger().Add(S, AddTimeStamp, MsgType);
}

bool TvekMWnd4::LogOn() const
{
    return LogTap || (Settings.doDebug && !Logger().FileName().isEmpty());
}

bool TvekMWnd4::event(QEvent* e)
{
    if (e->type() == TMessageEvent::eventType()) {
        Dispatch(static_cast<TMessageEvent*>(e)->Message);
        return true;
    }
    return QObject::event(e);
}
