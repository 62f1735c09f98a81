#pragma once

// Runs an action on the next modal window once it is shown, from a zero-interval timer, so a
// test can answer a dialog that its code opens with exec(). Gives up after many idle turns of
// the event loop so that a dialog that never comes fails the test instead of hanging it.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

class TModalDriver : public QObject {
public:
    explicit TModalDriver(std::function<void(QWidget*)> action) : fAction(std::move(action))
    {
        connect(&fTimer, &QTimer::timeout, this, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                fTimer.stop();
                Ran = true;
                fAction(w);
            } else if (++fTurns > 100000) {
                fTimer.stop();
            }
        });
        fTimer.start(0);
    }
    bool Ran = false;

private:
    std::function<void(QWidget*)> fAction;
    QTimer fTimer;
    int fTurns = 0;
};
