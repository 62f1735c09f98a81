#include "input/HKEngineU.h"

#include "input/KeyBd.h"
#include "model/VekData.h"

#include <algorithm>

THKEngine::THKEngine()
    : curKeyBlockMode(new bool[WordCount]()),
      curKeyBlockCount(new int[WordCount]()),
      curKeyBlockData(new std::vector<TCustomVekData*>[WordCount])
{
}

THKEngine::~THKEngine()
{
    SetEnabled(false);
}

void THKEngine::hke_RegisterHotkey(TExShortcut AKey, TCustomVekData* KeyData)
{
    curKeyBlockData[AKey].push_back(KeyData);
    if (!curKeyBlockMode[AKey]) {
        curKeyBlockMode[AKey] = true;
        curKeyBlockCount[AKey] = 1;
    } else {
        ++curKeyBlockCount[AKey];
    }
    PostHookMessage(WM_BLOCKKEY, AKey, 1);
}

void THKEngine::releaseIfUnused(TExShortcut AKey)
{
    if (curKeyBlockCount[AKey] < 1) {
        curKeyBlockCount[AKey] = 0;
        curKeyBlockMode[AKey] = false;
        PostHookMessage(WM_BLOCKKEY, AKey, 0);
    }
    auto& list = curKeyBlockData[AKey];
    if (int(list.size()) > curKeyBlockCount[AKey])
        list.resize(std::size_t(curKeyBlockCount[AKey]));
}

void THKEngine::hke_UnregisterHotkey(TExShortcut AKey, TCustomVekData* KeyData)
{
    if (!curKeyBlockMode[AKey])
        return;
    auto& list = curKeyBlockData[AKey];
    auto it = std::find(list.begin(), list.end(), KeyData);
    if (it == list.end())
        return;
    list.erase(it);
    --curKeyBlockCount[AKey];
    releaseIfUnused(AKey);
}

void THKEngine::hke_UnregisterHotkeys(TCustomVekData* KeyData)
{
    for (int w = 0; w < WordCount; ++w) {
        if (!curKeyBlockMode[w])
            continue;
        auto& list = curKeyBlockData[w];
        const auto removed = std::erase(list, KeyData);
        if (removed == 0)
            continue;
        curKeyBlockCount[w] -= int(removed);
        releaseIfUnused(TExShortcut(w));
    }
}

bool THKEngine::RegisterHotkey(TExShortcut Key, TVekData* Data)
{
    if (Key == 0 || !Data)
        return false;
    hke_RegisterHotkey(Key, Data);
    return true;
}

void THKEngine::UnRegisterHotkey(TExShortcut Key, TVekData* Data)
{
    if (Data)
        hke_UnregisterHotkey(Key, Data);
}

void THKEngine::FindActiveHotkeys(TExShortcut AKey, QList<TCustomVekData*>& AList) const
{
    if (!fEnabled || !curKeyBlockMode[AKey])
        return;
    for (TCustomVekData* d : curKeyBlockData[AKey])
        if (d)
            AList.append(d);
}

bool THKEngine::IsActiveHotkey(TExShortcut AKey, THotkeyDataState DataState) const
{
    if (!fEnabled || !curKeyBlockMode[AKey])
        return false;
    const auto& list = curKeyBlockData[AKey];
    switch (DataState) {
    case hdsSet:
        return std::any_of(list.begin(), list.end(), [](TCustomVekData* d) { return d != nullptr; });
    case hdsNil:
        return list.empty() || std::any_of(list.begin(), list.end(), [](TCustomVekData* d) { return d == nullptr; });
    case hdsAny:
        break;
    }
    return true;
}

void THKEngine::SetEnabled(bool Value)
{
    if (fEnabled == Value)
        return;
    fEnabled = Value;
    PostHookMessage(WM_BLOCK, Value ? 1 : 0, 0);
    if (Value)
        for (int w = 0; w < WordCount; ++w)
            if (curKeyBlockMode[w])
                PostHookMessage(WM_BLOCKKEY, WPARAM(w), 1);
}

void THKEngine::Clear()
{
    SetEnabled(false);
    for (int w = 0; w < WordCount; ++w) {
        curKeyBlockMode[w] = false;
        curKeyBlockCount[w] = 0;
        curKeyBlockData[w].clear();
    }
}

THKEngine& HKEngine()
{
    static THKEngine engine;
    return engine;
}
