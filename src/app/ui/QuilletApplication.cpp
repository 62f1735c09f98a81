#include "app/ui/QuilletApplication.h"

#include "app/MainWindowRun.h"

#include <QEvent>
#include <exception>

bool TQuilletApplication::event(QEvent* Event)
{
    if (Event->type() == QEvent::Quit && CloseRunningProgram(QStringLiteral("the session manager")))
        return true;
    return QApplication::event(Event);
}

bool TQuilletApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& e) {
        LogUnexpectedError(QString::fromUtf8(e.what()));
    } catch (...) {
        LogUnexpectedError(QStringLiteral("unknown exception"));
    }
    return false;
}
