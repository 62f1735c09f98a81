#include "input/HKEngineU.h"

#include "input/KeyBd.h"
#include "model/VekData.h"

#include <algorithm>
#include <iterator>

THKEngine::THKEngine() = default;

THKEngine::~THKEngine()
{
    SetEnabled(false);
}

int THKEngine::BlockCount(TExShortcut AKey) const
{
    const auto it = fWords.find(AKey);
    return it == fWords.end() ? 0 : it->second.Count;
}

const std::vector<TCustomVekData*>& THKEngine::BlockData(TExShortcut AKey) const
{
    static const std::vector<TCustomVekData*> none;
    const auto it = fWords.find(AKey);
    return it == fWords.end() ? none : it->second.Data;
}

void THKEngine::hke_RegisterHotkey(TExShortcut AKey, TCustomVekData* KeyData)
{
    TWord& word = fWords[AKey];
    word.Data.push_back(KeyData);
    ++word.Count;
    PostHookMessage(WM_BLOCKKEY, AKey, 1);
}

THKEngine::TWords::iterator THKEngine::releaseIfUnused(TWords::iterator It)
{
    if (It->second.Count < 1) {
        const TExShortcut key = It->first;
        It = fWords.erase(It);
        PostHookMessage(WM_BLOCKKEY, key, 0);
        return It;
    }
    auto& list = It->second.Data;
    if (int(list.size()) > It->second.Count)
        list.resize(std::size_t(It->second.Count));
    return std::next(It);
}

void THKEngine::hke_UnregisterHotkey(TExShortcut AKey, TCustomVekData* KeyData)
{
    const auto it = fWords.find(AKey);
    if (it == fWords.end())
        return;
    auto& list = it->second.Data;
    auto found = std::find(list.begin(), list.end(), KeyData);
    if (found == list.end())
        return;
    list.erase(found);
    --it->second.Count;
    releaseIfUnused(it);
}

void THKEngine::hke_UnregisterHotkeys(TCustomVekData* KeyData)
{
    for (auto it = fWords.begin(); it != fWords.end();) {
        const auto removed = std::erase(it->second.Data, KeyData);
        if (removed == 0) {
            ++it;
            continue;
        }
        it->second.Count -= int(removed);
        it = releaseIfUnused(it);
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
    if (!fEnabled)
        return;
    for (TCustomVekData* d : BlockData(AKey))
        if (d)
            AList.append(d);
}

bool THKEngine::IsActiveHotkey(TExShortcut AKey, THotkeyDataState DataState) const
{
    if (!fEnabled || !BlockMode(AKey))
        return false;
    const auto& list = BlockData(AKey);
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
        for (const auto& [key, word] : fWords)
            PostHookMessage(WM_BLOCKKEY, WPARAM(key), 1);
}

void THKEngine::Clear()
{
    SetEnabled(false);
    fWords.clear();
}

THKEngine& HKEngine()
{
    static THKEngine engine;
    return engine;
}
