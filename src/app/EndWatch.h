#pragma once
// The watch over the main thread once the program was asked to end. The end needs the
// main thread: it stops what runs, saves what is modified and takes the program down.
// When that thread makes no progress (it is blocked outside any event loop), the watch
// says so in the log with where the thread was last seen, so that a program that the
// session then ends by force leaves a trace of why. The watch only reports: it never
// saves or ends anything itself, since another thread cannot know whether the blocked
// one is half way through a change of the library.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TEndWatch {
public:
    // Report gets the text of a stall, on the watch's own thread (it must be safe
    // there: the logger is); Beat's own report, that the thread goes on, comes on the
    // main thread.
    using TReport = std::function<void(const QString& Text)>;

    // Starts watching: a stall is StallMs without a beat.
    TEndWatch(std::chrono::milliseconds StallMs, TReport Report, const QString& Where);
    ~TEndWatch(); // stops the watch and waits for its thread
    TEndWatch(const TEndWatch&) = delete;
    TEndWatch& operator=(const TEndWatch&) = delete;

    // The main thread makes progress; Where says what it does now.
    void Beat(const QString& Where);

private:
    void Run();

    const std::chrono::milliseconds fStall;
    const TReport fReport;
    std::mutex fLock;
    std::condition_variable fWake;
    bool fStop = false;
    std::chrono::steady_clock::time_point fLastBeat;
    QString fWhere;
    bool fReported = false; // the current stall was told
    std::thread fThread;
};

// The watch over the program's end once its X server went away. That end needs the
// main thread: the toolkit ends the process from it at its next look at the display,
// and the program saves what is modified on the way out. Should the main thread be
// blocked outside any event loop then (a call that waits for an answer that never
// comes), the process would never end. The watch waits, without waking while the
// display lives, until the server hangs up the display's socket; when the watch has not
// been stopped within the grace after that, it ends the process itself. It saves
// nothing then: another thread cannot know whether the blocked one is half way through
// a change, and every phrase file is replaced whole or not at all.
class TDisplayWatch {
public:
    // Watches Socket (a connection to the X server; the watch keeps a copy of it).
    // Stuck runs on the watch's thread once the grace has passed; it ends the process.
    TDisplayWatch(int Socket, std::chrono::milliseconds Grace, std::function<void()> Stuck);
    ~TDisplayWatch(); // stops the watch and waits for its thread
    TDisplayWatch(const TDisplayWatch&) = delete;
    TDisplayWatch& operator=(const TDisplayWatch&) = delete;

private:
    void Run();

    const std::chrono::milliseconds fGrace;
    const std::function<void()> fStuck;
    int fSocket = -1;
    int fWake[2] = {-1, -1};
    std::thread fThread;
};
