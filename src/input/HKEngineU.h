#pragma once
// THKEngine, the hotkey registry. Phrase hotkeys are not system hotkeys: the hook
// swallows every key word that the registry announces (WM_BLOCKKEY) and reports it
// as a key-down; the key handling then asks the registry and posts WM_HOTKEY. Words
// registered without data steer the cursor popup. One global instance; main thread.

#include "input/ExShortcuts.h"
#include "model/VekMainFile.h"

#include <QList>
#include <cstdint>
#include <map>
#include <vector>

class TCustomVekData;

enum THotkeyDataState { hdsAny, hdsSet, hdsNil };

class THKEngine : public TVekHotkeyRegistrar {
public:
    THKEngine();
    ~THKEngine() override; // disables first, so the hook is told
    THKEngine(const THKEngine&) = delete;
    THKEngine& operator=(const THKEngine&) = delete;

    void hke_RegisterHotkey(TExShortcut AKey, TCustomVekData* KeyData);
    void hke_UnregisterHotkey(TExShortcut AKey, TCustomVekData* KeyData);
    // Removes every entry of KeyData (nullptr: every entry without data) from every word.
    void hke_UnregisterHotkeys(TCustomVekData* KeyData);
    // Appends the non-nil data of the word, in registration order (when enabled).
    void FindActiveHotkeys(TExShortcut AKey, QList<TCustomVekData*>& AList) const;
    bool IsActiveHotkey(TExShortcut AKey, THotkeyDataState DataState = hdsAny) const;

    // The main file registers the hotkeys of its items here.
    bool RegisterHotkey(TExShortcut Key, TVekData* Data) override;
    void UnRegisterHotkey(TExShortcut Key, TVekData* Data) override;

    bool Enabled() const { return fEnabled; }
    // On a change posts WM_BLOCK; when it became enabled, WM_BLOCKKEY (word, 1) for
    // every registered word in ascending order.
    void SetEnabled(bool Value);

    // Disables and forgets every registration.
    void Clear();

    bool BlockMode(TExShortcut AKey) const { return fWords.count(AKey) != 0; }
    int BlockCount(TExShortcut AKey) const;
    const std::vector<TCustomVekData*>& BlockData(TExShortcut AKey) const;

private:
    // A registered word: how many registrations it has and their data in order.
    struct TWord {
        int Count = 0;
        std::vector<TCustomVekData*> Data;
    };
    using TWords = std::map<TExShortcut, TWord>;
    // Forgets the word once it has no registration left (the hook is told).
    TWords::iterator releaseIfUnused(TWords::iterator It);

    bool fEnabled = false;
    TWords fWords; // the registered words only, in ascending order
};

// The one registry of the program.
THKEngine& HKEngine();
