#include "input/TypingBuffer.h"

#include <algorithm>

AutoWordRec* TAutoWordRecs::Find(HWND wnd) const
{
    for (const auto& r : fRecs)
        if (r->MainWindow == wnd)
            return r.get();
    return nullptr;
}

AutoWordRec* TAutoWordRecs::Add(HWND wnd, HWND editControl)
{
    auto rec = std::make_unique<AutoWordRec>();
    rec->MainWindow = wnd;
    rec->EditControl = editControl;
    TWindowInfo info;
    if (Desktop().Windows().WindowInfo(wnd, info))
        rec->AppExe = info.ProgramName;
    fRecs.push_back(std::move(rec));
    return fRecs.back().get();
}

AutoWordRec* TAutoWordRecs::FindOrAdd(HWND wnd)
{
    if (AutoWordRec* r = Find(wnd))
        return r;
    return Add(wnd);
}

int TAutoWordRecs::Purge(const IWindowSystem& windows)
{
    const auto before = fRecs.size();
    std::erase_if(fRecs, [&](const std::unique_ptr<AutoWordRec>& r) { return !windows.IsWindow(r->MainWindow); });
    return int(before - fRecs.size());
}

bool TAutoWordRecs::Remove(HWND wnd)
{
    return std::erase_if(fRecs, [&](const std::unique_ptr<AutoWordRec>& r) { return r->MainWindow == wnd; }) > 0;
}
