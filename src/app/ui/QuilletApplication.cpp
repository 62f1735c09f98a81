#include "app/ui/QuilletApplication.h"

#include "app/MainWindowRun.h"

#include <exception>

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
