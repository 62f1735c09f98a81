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
