#pragma once
// The end of the session as the process sees it: SIGTERM (the session manager or the
// system ends the program), SIGHUP (the terminal went) and SIGINT (Ctrl+C). The
// signal handler only writes the signal's number into a pipe; the handler given here
// runs later on the thread that made the object, from its event loop.

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

class TTerminationSignals : public QObject {
public:
    // One object at a time; a second one catches nothing (Active() is False).
    explicit TTerminationSignals(std::function<void(int Signal)> Handler, QObject* Parent = nullptr);
    ~TTerminationSignals() override; // the former handlers are back
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    bool Active() const { return fActive; }

private:
    void Drain();

    std::function<void(int)> fHandler;
    QSocketNotifier* fNotifier = nullptr;
    bool fActive = false;
};

// The signal as a request to end is named in the log: "SIGTERM (signal 15)".
QString SignalRequestName(int Signal);
