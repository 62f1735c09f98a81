#pragma once
// The hotkey registry as the main file sees it: every item whose hotkey is set and in
// force is registered under its hotkey word, so that the keyboard hook swallows that
// key and the key handling finds the item. The input subsystem's registry implements
// it and is handed to the main file (TVekMainFile::HotkeyRegistrar).

#include "model/VekTypes.h"

class TVekData;

class TVekHotkeyRegistrar {
public:
    virtual ~TVekHotkeyRegistrar() = default;
    // Adds Data under the word Key (several items may share a word); False when the
    // registry refuses it.
    virtual bool RegisterHotkey(TExShortcut Key, TVekData* Data) = 0;
    // Removes one registration of Data under Key; nothing when there is none.
    virtual void UnRegisterHotkey(TExShortcut Key, TVekData* Data) = 0;
};
