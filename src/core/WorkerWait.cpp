#include "core/WorkerWait.h"

#include "core/Folders.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

void RunWhileHandlingEvents(const std::function<void()>& Work)
{
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> worker(QThread::create([&] {
        Work();
        done = true;
    }));
    worker->start();
    while (!done.load()) {
        if (QCoreApplication::instance() && !EventsHeld.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    worker->wait();
}
