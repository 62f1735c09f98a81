#pragma once
// The program's application object: an exception that a handler lets through is
// caught where Qt delivers the event, logged and not shown; the program goes on. The
// toolkit's own request to quit (the session manager ends the session) ends the program
// by its close path, which saves what is modified, at whatever moment it comes.

#include <QApplication>

class TQuilletApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* Receiver, QEvent* Event) override;

protected:
    bool event(QEvent* Event) override;
};
