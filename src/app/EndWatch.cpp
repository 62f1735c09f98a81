#include "app/EndWatch.h"

TEndWatch::TEndWatch(std::chrono::milliseconds StallMs, TReport Report, const QString& Where)
    : fStall(StallMs), fReport(std::move(Report)), fLastBeat(std::chrono::steady_clock::now()), fWhere(Where)
{
    fThread = std::thread([this] { Run(); });
}

TEndWatch::~TEndWatch()
{
    {
        const std::lock_guard lock(fLock);
        fStop = true;
    }
    fWake.notify_all();
    fThread.join();
}

void TEndWatch::Beat(const QString& Where)
{
    std::chrono::milliseconds stalled{0};
    {
        const std::lock_guard lock(fLock);
        const auto now = std::chrono::steady_clock::now();
        if (fReported)
            stalled = std::chrono::duration_cast<std::chrono::milliseconds>(now - fLastBeat);
        fReported = false;
        fLastBeat = now;
        fWhere = Where;
    }
    if (stalled.count() > 0 && fReport)
        fReport(QStringLiteral("The main thread goes on after %1 ms without progress, now %2")
                    .arg(stalled.count())
                    .arg(Where));
}

void TEndWatch::Run()
{
    std::unique_lock lock(fLock);
    while (!fStop) {
        const auto due = fLastBeat + fStall;
        if (!fReported && std::chrono::steady_clock::now() >= due) {
            fReported = true;
            const QString where = fWhere;
            lock.unlock();
            if (fReport)
                fReport(QStringLiteral("The main thread has made no progress for %1 ms since it was last seen %2: the "
                                       "end waits for it")
                            .arg(fStall.count())
                            .arg(where));
            lock.lock();
            continue;
        }
        // Awake at the next due time, or a while after a stall was told.
        fWake.wait_until(lock, fReported ? std::chrono::steady_clock::now() + fStall : due);
    }
}
