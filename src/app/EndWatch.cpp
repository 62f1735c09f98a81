#include "app/EndWatch.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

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

TDisplayWatch::TDisplayWatch(int Socket, std::chrono::milliseconds Grace, std::function<void()> Stuck)
    : fGrace(Grace), fStuck(std::move(Stuck))
{
    // A copy of its own: the socket stays valid whatever its owner does with it.
    fSocket = ::fcntl(Socket, F_DUPFD_CLOEXEC, 0);
    if (fSocket < 0 || ::pipe2(fWake, O_CLOEXEC) != 0)
        return;
    fThread = std::thread([this] { Run(); });
}

TDisplayWatch::~TDisplayWatch()
{
    if (fThread.joinable()) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(fWake[1], &c, 1);
        fThread.join();
    }
    for (int fd : {fSocket, fWake[0], fWake[1]})
        if (fd >= 0)
            ::close(fd);
}

void TDisplayWatch::Run()
{
    // The server hangs up (a socket to a remote server reads the end of its stream).
    pollfd fds[2] = {{fSocket, POLLRDHUP, 0}, {fWake[0], POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0 || (fds[0].revents & POLLNVAL))
            return;
        if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR))
            break;
    }
    const auto due = std::chrono::steady_clock::now() + fGrace;
    for (;;) {
        // Rounded up: the grace is never cut short by the part of a millisecond.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const int woken = ::poll(&fds[1], 1, int(left.count()));
        if (woken > 0)
            return;
        if (woken < 0 && errno != EINTR)
            return;
    }
    if (fStuck)
        fStuck();
}
