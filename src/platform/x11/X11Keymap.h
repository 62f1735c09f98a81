#pragma once
// The live keyboard map of an X display, read through xkbcommon: the program's key
// codes (VirtualKeys.h) of the keys and back, the character a key types under a
// modifier state, and the key and modifiers that type a keysym. Key codes of
// letters follow the letter the key types in the current layout; the other keys
// follow their position on the keyboard, so that a key code means the same key
// on every layout. The map is reloaded when the server says it changed.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <unordered_set>
#include <unordered_map>
#include <vector>

struct _XDisplay;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;
struct xkb_compose_table;
struct xkb_compose_state;

class TX11Keymap {
public:
    explicit TX11Keymap(_XDisplay* dpy);
    ~TX11Keymap();
    TX11Keymap(const TX11Keymap&) = delete;
    TX11Keymap& operator=(const TX11Keymap&) = delete;

    // Reads the server's keymap; false (Error tells why) when it cannot be read.
    bool Load();
    QString Error() const { return fError; }
    bool IsLoaded() const { return fKeymap != nullptr; }
    // The keymap changed on the server: reload it before its next use. A new keyboard
    // (another layout) also forgets the single keys that clients remapped.
    void Invalidate(bool newKeyboard);
    // A client changed the keysyms of some keys (the core request, seen in the
    // recorded stream): they type these keysyms from now on, whatever the reloaded
    // keymap says, until they are changed again.
    void ApplyCoreMapping(int firstKey, int perKey, const std::vector<std::uint32_t>& keysyms);
    // Counts the changes of the map: what is derived from it is derived again when it moves.
    std::uint64_t Generation() const { return fGeneration; }

    // The program's key code of an X key code under a core modifier state (bits 0-7
    // the modifiers, bits 13-14 the group); 0 when the key has none.
    std::uint16_t KeyToVk(int keycode, unsigned state);
    // True for the keys that count as extended on a PC keyboard (right Ctrl and Alt,
    // the cursor block, keypad Enter and divide, Windows keys, ...).
    bool IsExtended(int keycode);
    // The X key code of a program key code in the group; 0 when there is none.
    int VkToKey(std::uint16_t vk, bool extended, int group);
    // The X key code of a PC scan code (set 1); 0 when there is none.
    int ScanToKey(std::uint16_t scan, bool extended);

    // The character (UTF-32) a key types under the core state, as a text field reads
    // it: Ctrl with a letter gives its control character, Ctrl+Backspace 127 and
    // Ctrl+Enter 10; Alt gives nothing. Dead keys and compose sequences of the
    // locale are followed (Compose: true to feed the compose state). 0 when none.
    char32_t KeyChar(int keycode, unsigned state, bool compose);
    void ResetCompose();
    // No dead key or compose sequence is begun (the next key types as it says).
    bool ComposeIdle() const;
    // Starts making the locale's compose table on a thread of its own, for the first
    // key that needs it (without this, that key makes it).
    void PrepareCompose();
    // The keysym a key types under the core state, read as KeyChar reads it (Shift and
    // Caps Lock applied, a client's binding first); 0 when it types none.
    std::uint32_t KeysymOf(int keycode, unsigned state);
    // The keysym of a key that a client bound to the keysyms (one per level) under the
    // core state: the second with Shift where there is one, a capital with Caps Lock.
    static std::uint32_t BoundKeysym(const std::vector<std::uint32_t>& syms, unsigned state);
    // Whether a client bound the key in the recorded stream and has not unbound it.
    bool IsRebound(int keycode) const { return fOverrides.count(keycode) != 0; }
    // Whether a key that typed the keysym "then" is to be typed by that keysym rather
    // than by its key code, now that the key types "now": it types something else (or
    // nothing) now, and it is no modifier or layout key, whose effect lasts while it
    // is down or beyond.
    static bool TypesOtherNow(std::uint32_t then, std::uint32_t now);

    // The key that types the keysym in the group, and the modifiers to hold for it
    // given the modifiers already in force (locked and held, core mask): Shift,
    // the third level, or both. False when no key of the group types it.
    bool FindKeysym(std::uint32_t keysym, int group, unsigned currentMods, int& keycode, unsigned& addMods);
    // The key code and Shift flag that type a character in the group without Caps
    // Lock, the way a layout's key table answers: low byte the program's key code,
    // 0x100 for Shift; -1 when only a third-level key, a dead key or no key types it.
    int KeyForChar(char32_t ch, int group);
    // The printable character of a key's first level in the group, upper-cased; empty
    // when it has none.
    QString KeyLabel(int keycode, int group);

    // Key codes that no keysym is bound to in the core map (free for a temporary
    // binding); read from the server.
    std::vector<int> FreeKeycodes();
    // The real modifier masks of Shift's partners: the third level (AltGr), Alt, the
    // Windows keys and Num Lock; 0 when the map has none.
    unsigned Level3Mask();
    unsigned AltMask();
    unsigned SuperMask();
    unsigned NumLockMask();
    // The key that sets the third level (AltGr); 0 when none.
    int Level3Key();
    // Whether pressing the key may change the modifiers or the group in force (a
    // modifier, a lock, a group switch, or a key that types nothing).
    bool ChangesKeyboardState(int keycode);

    // Layout names of the groups ("us", "de", ...) from the server's rules names.
    QStringList LayoutNames();

private:
    bool ensure();
    unsigned modMaskOfKeysym(std::uint32_t keysym);
    int keyByName(const char* name);
    std::uint32_t levelOneSym(int keycode, int group);
    // The compose state of the locale's table, taken over (or made) on the first call;
    // nullptr where the locale has none.
    xkb_compose_state* composeState();

    _XDisplay* fDpy;
    xkb_context* fContext = nullptr;
    xkb_keymap* fKeymap = nullptr;
    xkb_state* fState = nullptr;   // scratch state for lookups
    xkb_compose_table* fComposeTable = nullptr;
    xkb_compose_state* fCompose = nullptr;
    bool fComposeTried = false;
    std::future<xkb_compose_table*> fComposeLoad;
    bool fDirty = false;
    std::uint64_t fGeneration = 0;
    int fDeviceId = -1;
    QString fError;
    // Keys rebound by clients, in the order the server saw it: keysyms per level.
    std::unordered_map<int, std::vector<std::uint32_t>> fOverrides;
    // Caches, cleared with every reload.
    std::unordered_map<std::uint64_t, std::pair<int, unsigned>> fFindCache;
    std::unordered_map<std::string, int> fNameCache;
    // What a key gives under a core state (the modifiers and the group), as read from
    // the map: the program's key code, and the keysym and character.
    struct TKeyLookup {
        std::uint32_t Sym = 0;
        char32_t Char = 0;
        std::uint16_t Vk = 0;
        bool HasVk = false;
        bool HasChar = false;
    };
    TKeyLookup& lookupOf(int keycode, unsigned state);
    std::unordered_map<std::uint32_t, TKeyLookup> fLookupCache;
    std::unordered_map<int, std::uint16_t> fPositionVk; // key code -> key code of its position
    std::unordered_set<int> fExtendedKeys;
    unsigned fLevel3Mask = 0, fAltMask = 0, fSuperMask = 0, fNumLockMask = 0;
    int fLevel3Key = 0;
    bool fMasksRead = false;
};
