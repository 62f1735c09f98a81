#pragma once
// What the item commands of the manager (new items, delete, duplicates, batch text,
// pastes) need of the window around them while they run: pausing expansion, the wait
// window, the log. Every member may be left empty; tests leave most of them so.

#include <QElapsedTimer>
#include <QString>
#include <functional>

class TCustomVekData;
class TVekMainFile;

struct TItemRunHost {
    std::function<void(bool)> TmpEnable;                      // False pauses expansion, True resumes
    std::function<void(int TextNo, int Max, bool Cancel)> ShowWait; // Max < 1: no progress bar
    std::function<void()> StepWait;                           // one progress step, then pending events
    std::function<void()> HideWait;
    std::function<void(const QString&, int)> Log;             // a line of the debug log (type as DoLog)

    void Pause(bool Enable) const
    {
        if (TmpEnable)
            TmpEnable(Enable);
    }
    void Step() const
    {
        if (StepWait)
            StepWait();
    }
    void Wait(int TextNo, int Max, bool Cancel) const
    {
        if (ShowWait)
            ShowWait(TextNo, Max, Cancel);
    }
    void EndWait() const
    {
        if (HideWait)
            HideWait();
    }
    void Write(const QString& Text, int Type) const
    {
        if (Log)
            Log(Text, Type);
    }
};

// Paused expansion and the library's update bracket for the length of one command,
// undone on every way out; it also times the command for the log.
class TItemRunScope {
public:
    TItemRunScope(TCustomVekData* Item, const TItemRunHost& Host);
    ~TItemRunScope();
    TItemRunScope(const TItemRunScope&) = delete;
    TItemRunScope& operator=(const TItemRunScope&) = delete;
    qint64 Elapsed() const { return fClock.elapsed(); }

private:
    const TItemRunHost& fHost;
    TVekMainFile* fMain = nullptr;
    QElapsedTimer fClock;
};
