#pragma once

#include <QCoreApplication>
#include <QThread>

// Room that a thread reuses from call to call (a text widened for a moment, bytes on
// their way to base64), one per Tag and thread.
//
// A plain thread_local object would not do: the program's end without a display saves
// the phrase files from a thread-exit handler of the main thread, and the thread's
// thread-local objects made after that handler are gone by then. So the main thread's
// room lives until the process ends; another thread's is freed when that thread ends.
template <class Tag, class T>
T& ThreadScratch()
{
    struct THolder {
        T** Slot = nullptr;
        ~THolder()
        {
            delete *Slot;
            *Slot = nullptr;
        }
    };
    thread_local T* value = nullptr;
    if (!value) {
        value = new T();
        const QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread()) {
            thread_local THolder holder;
            holder.Slot = &value;
        }
    }
    return *value;
}
