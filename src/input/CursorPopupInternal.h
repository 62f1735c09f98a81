#pragma once
// The cursor popup's state and the helpers its source files share: CursorPopup.cpp
// (the popup, its settings and keys), CursorPopupEntries.cpp (the entries of phrases and
// executing them), CursorPopupHints.cpp (hint values) and CursorPopupMenus.cpp (the
// position menu, the entry context menu and the phrase choice menu).

#include "input/CursorPopup.h"
#include "input/ExPopupMenu.h"
#include "input/HKEngineU.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>

// Values of hint commands that ask a server (the directory, the web services), computed
// away from the main thread while the popup shows. The workers deliver through a weak
// reference: once the popup state is gone, their answers are dropped.
struct THintValues {
    enum TState { Pending, Done, Failed };
    struct TEntry {
        TState State = Pending;
        QString Value;
    };
    QHash<QString, TEntry> Entries;
};


struct TCursorPopupState {
    TExPopupMenu Menu;
    bool Navigated = false;
    bool Executed = false;
    // An item shortcut held down: it executes when its key and modifiers are up.
    std::uint16_t ShortcutKey = 0;
    std::uint8_t ShortcutMods = 0;
    // The popup takes the keyboard: the keys that type characters are registered (so
    // the target gets none of them) and what they type searches the popup. A popup
    // opened by a hotkey and the phrase choice menu take it from the start; one that
    // opened by itself while the user typed takes it once the user moves through it,
    // so that typing on past it is never lost.
    bool TakesTyping = false;
    // The key of the last typing key-down the popup took: its character is the popup's.
    std::uint16_t TypingKey = 0;
    // The Enter or Tab that ended the abbreviation, swallowed by the hook: it goes on
    // to the target when the popup closes without inserting anything.
    char16_t SwallowedCh = 0;
    bool SwallowedExtended = false;
    // The phrase choice menu of a phrase being inserted, while it shows: the
    // registered keys steer it instead of the cursor popup.
    TExPopupMenu* Choice = nullptr;
    // The position menu and the entry context menu, made on first use.
    std::unique_ptr<TExPopupMenu> PositionMenu;
    std::unique_ptr<TExPopupMenu> DataMenu;
    // Hint values of commands that ask a server: asked once per popup shown.
    std::shared_ptr<THintValues> HintValues = std::make_shared<THintValues>();

    TExPopupMenu& Steered() { return Choice ? *Choice : Menu; }
    // Hides the position menu or the entry context menu that shows; False when none did.
    bool HideCommandMenus()
    {
        bool hidden = false;
        for (TExPopupMenu* m : {PositionMenu.get(), DataMenu.get()})
            if (m && m->PopupVisible()) {
                m->Hide(hrClosed);
                hidden = true;
            }
        return hidden;
    }
};

namespace CursorPopupParts {

// The modifier of the item shortcuts (a TVekShiftKeys bit number) as a hotkey word part.
inline TExShortcut ShortcutModifier(int bit)
{
    switch (bit) {
    case 1: return hkShift;
    case 2: return hkAlt;
    case 3: return hkCtrl;
    case 4: return hkWin;
    default: return 0;
    }
}

} // namespace CursorPopupParts

using namespace CursorPopupParts;
