#pragma once
// The program's application object: an exception that a handler lets through is
// caught where Qt delivers the event, logged and not shown; the program goes on.

#include <QApplication>

class TQuilletApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override;
};
