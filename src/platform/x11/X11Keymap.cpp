#include "platform/x11/X11Keymap.h"

#include "platform/VirtualKeys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <clocale>
#include <cstdlib>
#include <system_error>

namespace {

// The program's key codes of the keys that do not type text, by keysym.
struct TSymVk {
    std::uint32_t Sym;
    std::uint16_t Vk;
};
constexpr TSymVk kSymVks[] = {
    {XKB_KEY_BackSpace, vk::Back}, {XKB_KEY_Tab, vk::Tab}, {XKB_KEY_ISO_Left_Tab, vk::Tab},
    {XKB_KEY_Return, vk::Return}, {XKB_KEY_KP_Enter, vk::Return}, {XKB_KEY_Pause, vk::Pause},
    {XKB_KEY_Caps_Lock, vk::Capital}, {XKB_KEY_Escape, vk::Escape}, {XKB_KEY_space, vk::Space},
    {XKB_KEY_Prior, vk::Prior}, {XKB_KEY_Next, vk::Next}, {XKB_KEY_End, vk::End}, {XKB_KEY_Home, vk::Home},
    {XKB_KEY_Left, vk::Left}, {XKB_KEY_Up, vk::Up}, {XKB_KEY_Right, vk::Right}, {XKB_KEY_Down, vk::Down},
    {XKB_KEY_Print, 44}, {XKB_KEY_Insert, vk::Insert}, {XKB_KEY_Delete, vk::Delete},
    {XKB_KEY_Super_L, vk::LWin}, {XKB_KEY_Super_R, vk::RWin}, {XKB_KEY_Menu, vk::Apps},
    {XKB_KEY_KP_0, vk::Numpad0}, {XKB_KEY_KP_1, vk::Numpad0 + 1}, {XKB_KEY_KP_2, vk::Numpad0 + 2},
    {XKB_KEY_KP_3, vk::Numpad0 + 3}, {XKB_KEY_KP_4, vk::Numpad0 + 4}, {XKB_KEY_KP_5, vk::Numpad0 + 5},
    {XKB_KEY_KP_6, vk::Numpad0 + 6}, {XKB_KEY_KP_7, vk::Numpad0 + 7}, {XKB_KEY_KP_8, vk::Numpad0 + 8},
    {XKB_KEY_KP_9, vk::Numpad0 + 9}, {XKB_KEY_KP_Multiply, vk::Multiply}, {XKB_KEY_KP_Add, vk::Add},
    {XKB_KEY_KP_Separator, 108}, {XKB_KEY_KP_Subtract, vk::Subtract}, {XKB_KEY_KP_Decimal, vk::Decimal},
    {XKB_KEY_KP_Divide, vk::Divide}, {XKB_KEY_Num_Lock, vk::NumLock}, {XKB_KEY_Scroll_Lock, 145},
    {XKB_KEY_Shift_L, vk::LShift}, {XKB_KEY_Shift_R, vk::RShift}, {XKB_KEY_Control_L, vk::LControl},
    {XKB_KEY_Control_R, vk::RControl}, {XKB_KEY_Alt_L, vk::LMenu}, {XKB_KEY_Alt_R, vk::RMenu},
    {XKB_KEY_Meta_L, vk::LMenu}, {XKB_KEY_Meta_R, vk::RMenu}, {XKB_KEY_ISO_Level3_Shift, vk::RMenu},
    {XKB_KEY_KP_Home, vk::Home}, {XKB_KEY_KP_Up, vk::Up}, {XKB_KEY_KP_Prior, vk::Prior},
    {XKB_KEY_KP_Left, vk::Left}, {XKB_KEY_KP_Begin, 12}, {XKB_KEY_KP_Right, vk::Right},
    {XKB_KEY_KP_End, vk::End}, {XKB_KEY_KP_Down, vk::Down}, {XKB_KEY_KP_Next, vk::Next},
    {XKB_KEY_KP_Insert, vk::Insert}, {XKB_KEY_KP_Delete, vk::Delete},
};

std::uint16_t VkOfSym(std::uint32_t sym)
{
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F24)
        return std::uint16_t(vk::F1 + (sym - XKB_KEY_F1));
    for (const TSymVk& s : kSymVks)
        if (s.Sym == sym)
            return s.Vk;
    return 0;
}

// A letter A-Z when the keysym is a Latin letter of the basic alphabet.
std::uint16_t LetterVk(std::uint32_t sym)
{
    if (sym >= XKB_KEY_a && sym <= XKB_KEY_z)
        return std::uint16_t('A' + (sym - XKB_KEY_a));
    if (sym >= XKB_KEY_A && sym <= XKB_KEY_Z)
        return std::uint16_t('A' + (sym - XKB_KEY_A));
    return 0;
}

// Keys by their position: the XKB key name of each key code that stands for a
// position (and of the other keys that have a fixed name). The first entry of a
// name is the key code reported for that key.
struct TKeyName {
    std::uint16_t Vk;
    const char* Name;
};
constexpr TKeyName kKeyNames[] = {
    {vk::Back, "BKSP"}, {vk::Tab, "TAB"}, {vk::Return, "RTRN"}, {vk::LShift, "LFSH"}, {vk::Shift, "LFSH"},
    {vk::LControl, "LCTL"}, {vk::Control, "LCTL"}, {vk::LMenu, "LALT"}, {vk::Menu, "LALT"},
    {vk::Pause, "PAUS"}, {vk::Capital, "CAPS"}, {vk::Escape, "ESC"}, {vk::Space, "SPCE"},
    {vk::Prior, "PGUP"}, {vk::Next, "PGDN"}, {vk::End, "END"}, {vk::Home, "HOME"}, {vk::Left, "LEFT"},
    {vk::Up, "UP"}, {vk::Right, "RGHT"}, {vk::Down, "DOWN"}, {44, "PRSC"}, {vk::Insert, "INS"},
    {vk::Delete, "DELE"},
    {'1', "AE01"}, {'2', "AE02"}, {'3', "AE03"}, {'4', "AE04"}, {'5', "AE05"}, {'6', "AE06"}, {'7', "AE07"},
    {'8', "AE08"}, {'9', "AE09"}, {'0', "AE10"},
    {'Q', "AD01"}, {'W', "AD02"}, {'E', "AD03"}, {'R', "AD04"}, {'T', "AD05"}, {'Y', "AD06"}, {'U', "AD07"},
    {'I', "AD08"}, {'O', "AD09"}, {'P', "AD10"}, {'A', "AC01"}, {'S', "AC02"}, {'D', "AC03"}, {'F', "AC04"},
    {'G', "AC05"}, {'H', "AC06"}, {'J', "AC07"}, {'K', "AC08"}, {'L', "AC09"}, {'Z', "AB01"}, {'X', "AB02"},
    {'C', "AB03"}, {'V', "AB04"}, {'B', "AB05"}, {'N', "AB06"}, {'M', "AB07"},
    {vk::LWin, "LWIN"}, {vk::RWin, "RWIN"}, {vk::Apps, "COMP"},
    {vk::Numpad0, "KP0"}, {vk::Numpad0 + 1, "KP1"}, {vk::Numpad0 + 2, "KP2"}, {vk::Numpad0 + 3, "KP3"},
    {vk::Numpad0 + 4, "KP4"}, {vk::Numpad0 + 5, "KP5"}, {vk::Numpad0 + 6, "KP6"}, {vk::Numpad0 + 7, "KP7"},
    {vk::Numpad0 + 8, "KP8"}, {vk::Numpad0 + 9, "KP9"}, {vk::Multiply, "KPMU"}, {vk::Add, "KPAD"},
    {vk::Subtract, "KPSU"}, {vk::Decimal, "KPDL"}, {vk::Divide, "KPDV"},
    {vk::F1, "FK01"}, {vk::F1 + 1, "FK02"}, {vk::F1 + 2, "FK03"}, {vk::F1 + 3, "FK04"}, {vk::F1 + 4, "FK05"},
    {vk::F1 + 5, "FK06"}, {vk::F1 + 6, "FK07"}, {vk::F1 + 7, "FK08"}, {vk::F1 + 8, "FK09"},
    {vk::F1 + 9, "FK10"}, {vk::F1 + 10, "FK11"}, {vk::F1 + 11, "FK12"}, {vk::F1 + 12, "FK13"},
    {vk::F1 + 13, "FK14"}, {vk::F1 + 14, "FK15"}, {vk::F1 + 15, "FK16"}, {vk::F1 + 16, "FK17"},
    {vk::F1 + 17, "FK18"}, {vk::F1 + 18, "FK19"}, {vk::F1 + 19, "FK20"}, {vk::F1 + 20, "FK21"},
    {vk::F1 + 21, "FK22"}, {vk::F1 + 22, "FK23"}, {vk::F1 + 23, "FK24"},
    {vk::NumLock, "NMLK"}, {145, "SCLK"}, {vk::RShift, "RTSH"}, {vk::RControl, "RCTL"}, {vk::RMenu, "RALT"},
    {vk::Oem1, "AC10"}, {vk::OemPlus, "AE12"}, {vk::OemComma, "AB08"}, {vk::OemMinus, "AE11"},
    {vk::OemPeriod, "AB09"}, {vk::Oem2, "AB10"}, {vk::Oem3, "TLDE"}, {vk::Oem4, "AD11"}, {vk::Oem5, "BKSL"},
    {vk::Oem6, "AD12"}, {vk::Oem7, "AC11"}, {226, "LSGT"},
};

// The right-hand keys that share a key code with a left-hand or keypad key on a
// PC keyboard and are told apart by the extended flag.
const char* ExtendedName(std::uint16_t key)
{
    switch (key) {
    case vk::Return: return "KPEN";
    case vk::Control: return "RCTL";
    case vk::Menu: return "RALT";
    default: return nullptr;
    }
}

constexpr const char* kExtendedNames[] = {"KPEN", "RCTL", "KPDV", "PRSC", "RALT", "HOME", "UP",   "PGUP", "LEFT", "RGHT",
                                          "END",  "DOWN", "PGDN", "INS",  "DELE", "LWIN", "RWIN", "COMP", "NMLK"};

// PC scan codes (set 1) by key name: plain and after the E0 prefix.
const char* ScanName(std::uint16_t scan, bool extended)
{
    if (extended) {
        switch (scan) {
        case 28: return "KPEN";
        case 29: return "RCTL";
        case 53: return "KPDV";
        case 55: return "PRSC";
        case 56: return "RALT";
        case 71: return "HOME";
        case 72: return "UP";
        case 73: return "PGUP";
        case 75: return "LEFT";
        case 77: return "RGHT";
        case 79: return "END";
        case 80: return "DOWN";
        case 81: return "PGDN";
        case 82: return "INS";
        case 83: return "DELE";
        case 91: return "LWIN";
        case 92: return "RWIN";
        case 93: return "COMP";
        default: return nullptr;
        }
    }
    static const char* const plain[89] = {
        nullptr, "ESC",  "AE01", "AE02", "AE03", "AE04", "AE05", "AE06", "AE07", "AE08", "AE09", "AE10",
        "AE11",  "AE12", "BKSP", "TAB",  "AD01", "AD02", "AD03", "AD04", "AD05", "AD06", "AD07", "AD08",
        "AD09",  "AD10", "AD11", "AD12", "RTRN", "LCTL", "AC01", "AC02", "AC03", "AC04", "AC05", "AC06",
        "AC07",  "AC08", "AC09", "AC10", "AC11", "TLDE", "LFSH", "BKSL", "AB01", "AB02", "AB03", "AB04",
        "AB05",  "AB06", "AB07", "AB08", "AB09", "AB10", "RTSH", "KPMU", "LALT", "SPCE", "CAPS", "FK01",
        "FK02",  "FK03", "FK04", "FK05", "FK06", "FK07", "FK08", "FK09", "FK10", "NMLK", "SCLK", "KP7",
        "KP8",   "KP9",  "KPSU", "KP4",  "KP5",  "KP6",  "KPAD", "KP1",  "KP2",  "KP3",  "KP0",  "KPDL",
        nullptr, nullptr, "LSGT", "FK11", "FK12",
    };
    if (scan == 91)
        return "LWIN";
    if (scan == 92)
        return "RWIN";
    if (scan == 93)
        return "COMP";
    return scan < 89 ? plain[scan] : nullptr;
}

// The locale whose compose sequences a text field of this session follows.
const char* ComposeLocale()
{
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v)
            return v;
    }
    return "C";
}

char32_t FirstCodePoint(const char* utf8)
{
    const QString s = QString::fromUtf8(utf8);
    return s.isEmpty() ? 0 : s.toUcs4().value(0);
}

} // namespace

TX11Keymap::TX11Keymap(_XDisplay* dpy) : fDpy(dpy)
{
    fContext = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
}

TX11Keymap::~TX11Keymap()
{
    // A table still being made is waited for and freed.
    if (fComposeLoad.valid())
        xkb_compose_table_unref(fComposeLoad.get());
    xkb_compose_state_unref(fCompose);
    xkb_compose_table_unref(fComposeTable);
    xkb_state_unref(fState);
    xkb_keymap_unref(fKeymap);
    xkb_context_unref(fContext);
}

bool TX11Keymap::Load()
{
    fDirty = false;
    fFindCache.clear();
    fNameCache.clear();
    fLookupCache.clear();
    fPositionVk.clear();
    fExtendedKeys.clear();
    fMasksRead = false;
    if (!fContext) {
        fError = QStringLiteral("The keyboard library could not be initialised.");
        return false;
    }
    xcb_connection_t* conn = XGetXCBConnection(fDpy);
    if (fDeviceId < 0) {
        if (!xkb_x11_setup_xkb_extension(conn, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
            fError = QStringLiteral("The X server offers no usable XKEYBOARD extension.");
            return false;
        }
        fDeviceId = xkb_x11_get_core_keyboard_device_id(conn);
        if (fDeviceId < 0) {
            fError = QStringLiteral("The X server names no core keyboard.");
            return false;
        }
    }
    xkb_keymap* keymap = xkb_x11_keymap_new_from_device(fContext, conn, fDeviceId, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        fError = QStringLiteral("The keyboard map of the X server could not be read.");
        return false;
    }
    xkb_state_unref(fState);
    xkb_keymap_unref(fKeymap);
    fKeymap = keymap;
    fState = xkb_state_new(fKeymap);
    for (const TKeyName& k : kKeyNames) {
        const int kc = keyByName(k.Name);
        if (kc != 0)
            fPositionVk.emplace(kc, k.Vk);
    }
    for (const char* name : kExtendedNames)
        if (int kc = keyByName(name))
            fExtendedKeys.insert(kc);
    fError.clear();
    return true;
}

void TX11Keymap::Invalidate(bool newKeyboard)
{
    fDirty = true;
    ++fGeneration;
    if (newKeyboard)
        fOverrides.clear();
}

bool TX11Keymap::ensure()
{
    if (fKeymap && !fDirty)
        return true;
    if (Load())
        return true;
    // An unreadable new map keeps the old one in use rather than no map at all.
    return fKeymap != nullptr;
}

void TX11Keymap::ApplyCoreMapping(int firstKey, int perKey, const std::vector<std::uint32_t>& keysyms)
{
    if (perKey <= 0)
        return;
    const int count = int(keysyms.size()) / perKey;
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint32_t> syms(keysyms.begin() + i * perKey, keysyms.begin() + (i + 1) * perKey);
        bool any = false;
        for (std::uint32_t s : syms)
            any = any || s != 0;
        if (any)
            fOverrides[firstKey + i] = std::move(syms);
        else
            fOverrides.erase(firstKey + i);
    }
    // What the server now holds is read again when next needed.
    fDirty = true;
    ++fGeneration;
}

int TX11Keymap::keyByName(const char* name)
{
    auto it = fNameCache.find(name);
    if (it != fNameCache.end())
        return it->second;
    const xkb_keycode_t kc = fKeymap ? xkb_keymap_key_by_name(fKeymap, name) : XKB_KEYCODE_INVALID;
    const int result = kc == XKB_KEYCODE_INVALID ? 0 : int(kc);
    fNameCache.emplace(name, result);
    return result;
}

std::uint32_t TX11Keymap::levelOneSym(int keycode, int group)
{
    const xkb_keysym_t* syms = nullptr;
    const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(fKeymap, xkb_keycode_t(keycode));
    if (layouts == 0)
        return 0;
    const xkb_layout_index_t layout = xkb_layout_index_t(group) % layouts;
    if (xkb_keymap_key_get_syms_by_level(fKeymap, xkb_keycode_t(keycode), layout, 0, &syms) != 1)
        return 0;
    return syms[0];
}

std::uint16_t TX11Keymap::KeyToVk(int keycode, unsigned state)
{
    if (!ensure())
        return 0;
    if (auto it = fOverrides.find(keycode); it != fOverrides.end()) {
        const std::uint32_t sym = it->second.empty() ? 0 : it->second[0];
        if (std::uint16_t v = VkOfSym(sym))
            return v;
        return LetterVk(sym);
    }
    TKeyLookup& known = lookupOf(keycode, state);
    if (known.HasVk)
        return known.Vk;
    const int group = int((state >> 13) & 3);
    xkb_state_update_mask(fState, state & 0xFF, 0, 0, 0, 0, xkb_layout_index_t(group));
    std::uint16_t v = VkOfSym(xkb_state_key_get_one_sym(fState, xkb_keycode_t(keycode)));
    if (v == 0) {
        const std::uint32_t first = levelOneSym(keycode, group);
        v = LetterVk(first);
        if (v == 0) {
            if (auto it = fPositionVk.find(keycode); it != fPositionVk.end())
                v = it->second;
            else
                v = VkOfSym(first);
        }
    }
    known.Vk = v;
    known.HasVk = true;
    return v;
}

TX11Keymap::TKeyLookup& TX11Keymap::lookupOf(int keycode, unsigned state)
{
    // Key codes fit in a byte; the state counts by its modifiers and group only.
    return fLookupCache[(std::uint32_t(keycode) & 0xFFFF) << 16 | (state & 0x60FF)];
}

bool TX11Keymap::IsExtended(int keycode)
{
    return ensure() && fExtendedKeys.count(keycode) != 0;
}

int TX11Keymap::VkToKey(std::uint16_t key, bool extended, int group)
{
    if (!ensure())
        return 0;
    if (key >= 'A' && key <= 'Z') {
        const std::uint32_t lower = XKB_KEY_a + (key - 'A');
        const xkb_keycode_t min = xkb_keymap_min_keycode(fKeymap), max = xkb_keymap_max_keycode(fKeymap);
        for (xkb_keycode_t kc = min; kc <= max; ++kc)
            if (levelOneSym(int(kc), group) == lower && fOverrides.count(int(kc)) == 0)
                return int(kc);
    }
    if (extended)
        if (const char* name = ExtendedName(key))
            return keyByName(name);
    for (const TKeyName& k : kKeyNames)
        if (k.Vk == key)
            return keyByName(k.Name);
    return 0;
}

int TX11Keymap::ScanToKey(std::uint16_t scan, bool extended)
{
    if (!ensure())
        return 0;
    const char* name = ScanName(scan, extended);
    return name ? keyByName(name) : 0;
}

char32_t TX11Keymap::KeyChar(int keycode, unsigned state, bool compose)
{
    if (!ensure())
        return 0;
    const unsigned mods = state & 0xFF;
    const bool ctrl = mods & ControlMask;
    const bool alt = (AltMask() & mods) != 0;
    std::uint32_t sym = 0;
    char32_t cp = 0;
    if (auto it = fOverrides.find(keycode); it != fOverrides.end()) {
        sym = BoundKeysym(it->second, mods);
        cp = xkb_keysym_to_utf32(sym);
    } else {
        TKeyLookup& known = lookupOf(keycode, state);
        if (!known.HasChar) {
            xkb_state_update_mask(fState, mods, 0, 0, 0, 0, xkb_layout_index_t((state >> 13) & 3));
            known.Sym = xkb_state_key_get_one_sym(fState, xkb_keycode_t(keycode));
            known.Char = xkb_state_key_get_utf32(fState, xkb_keycode_t(keycode));
            known.HasChar = true;
        }
        sym = known.Sym;
        cp = known.Char;
    }
    if (alt)
        return 0;
    if (ctrl) {
        const std::uint16_t v = KeyToVk(keycode, state);
        if (v >= 'A' && v <= 'Z')
            return char32_t(v - 'A' + 1);
        if (sym == XKB_KEY_BackSpace)
            return 127;
        if (sym == XKB_KEY_Return || sym == XKB_KEY_KP_Enter)
            return 10;
        return 0;
    }
    if (sym == XKB_KEY_Delete || sym == XKB_KEY_KP_Delete)
        return 0;
    if (compose && composeState() && xkb_compose_state_feed(fCompose, sym) == XKB_COMPOSE_FEED_ACCEPTED) {
        switch (xkb_compose_state_get_status(fCompose)) {
        case XKB_COMPOSE_COMPOSING: return 0;
        case XKB_COMPOSE_COMPOSED: {
            char buf[64] = {};
            xkb_compose_state_get_utf8(fCompose, buf, sizeof buf);
            const xkb_keysym_t composed = xkb_compose_state_get_one_sym(fCompose);
            xkb_compose_state_reset(fCompose);
            const char32_t c = FirstCodePoint(buf);
            return c != 0 ? c : xkb_keysym_to_utf32(composed);
        }
        case XKB_COMPOSE_CANCELLED: xkb_compose_state_reset(fCompose); return 0;
        case XKB_COMPOSE_NOTHING: break;
        }
    }
    return cp;
}

std::uint32_t TX11Keymap::BoundKeysym(const std::vector<std::uint32_t>& syms, unsigned state)
{
    if (syms.empty())
        return 0;
    std::uint32_t sym = syms[0];
    if ((state & ShiftMask) && syms.size() > 1 && syms[1] != 0)
        sym = syms[1];
    if (state & LockMask)
        sym = xkb_keysym_to_upper(sym);
    return sym;
}

std::uint32_t TX11Keymap::KeysymOf(int keycode, unsigned state)
{
    if (!ensure())
        return 0;
    if (auto it = fOverrides.find(keycode); it != fOverrides.end())
        return BoundKeysym(it->second, state & 0xFF);
    xkb_state_update_mask(fState, state & 0xFF, 0, 0, 0, 0, xkb_layout_index_t((state >> 13) & 3));
    return xkb_state_key_get_one_sym(fState, xkb_keycode_t(keycode));
}

bool TX11Keymap::ChangesKeyboardState(int keycode)
{
    // Never reads the map again for this: a map to be read again (a key code just bound
    // to a character, a layout change) counts as a change, unless a client's binding says.
    std::uint32_t sym = 0;
    if (auto it = fOverrides.find(keycode); it != fOverrides.end())
        sym = BoundKeysym(it->second, 0);
    else if (fKeymap && !fDirty)
        sym = KeysymOf(keycode, 0);
    else
        return true;
    return sym == XKB_KEY_NoSymbol || (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Last_Group_Lock)
        || (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) || sym == XKB_KEY_Mode_switch
        || sym == XKB_KEY_Num_Lock || sym == XKB_KEY_Scroll_Lock;
}

bool TX11Keymap::TypesOtherNow(std::uint32_t then, std::uint32_t now)
{
    if (then == XKB_KEY_NoSymbol || then == now)
        return false;
    const bool modifier = (then >= XKB_KEY_Shift_L && then <= XKB_KEY_Hyper_R)
        || (then >= XKB_KEY_ISO_Lock && then <= XKB_KEY_ISO_Last_Group_Lock) || then == XKB_KEY_Mode_switch
        || then == XKB_KEY_Num_Lock;
    return !modifier;
}

void TX11Keymap::ResetCompose()
{
    // A table not made yet has no sequence begun to forget.
    if (fCompose)
        xkb_compose_state_reset(fCompose);
}

bool TX11Keymap::ComposeIdle() const
{
    return !fCompose || xkb_compose_state_get_status(fCompose) != XKB_COMPOSE_COMPOSING;
}

void TX11Keymap::PrepareCompose()
{
    if (fComposeTried || fComposeLoad.valid())
        return;
    // Made with a context of its own: the keymap's context stays with this thread.
    // Where no thread can be started, the first key that needs the table makes it.
    try {
        fComposeLoad = std::async(std::launch::async, [locale = std::string(ComposeLocale())]() -> xkb_compose_table* {
            xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
            if (!context)
                return nullptr;
            xkb_compose_table* table =
                xkb_compose_table_new_from_locale(context, locale.c_str(), XKB_COMPOSE_COMPILE_NO_FLAGS);
            xkb_context_unref(context);
            return table;
        });
    } catch (const std::system_error&) {
        fComposeLoad = {};
    }
}

xkb_compose_state* TX11Keymap::composeState()
{
    // The locale's compose table takes a few milliseconds to read and compile: it is
    // made beside the program's work once typing is followed (PrepareCompose), or here
    // when a key needs it first.
    if (!fComposeTried) {
        fComposeTried = true;
        if (fComposeLoad.valid())
            fComposeTable = fComposeLoad.get();
        else if (fContext)
            fComposeTable = xkb_compose_table_new_from_locale(fContext, ComposeLocale(), XKB_COMPOSE_COMPILE_NO_FLAGS);
        if (fComposeTable)
            fCompose = xkb_compose_state_new(fComposeTable, XKB_COMPOSE_STATE_NO_FLAGS);
    }
    return fCompose;
}

bool TX11Keymap::FindKeysym(std::uint32_t keysym, int group, unsigned currentMods, int& keycode, unsigned& addMods)
{
    if (!ensure() || keysym == XKB_KEY_NoSymbol)
        return false;
    const std::uint64_t cacheKey = (std::uint64_t(keysym) << 32) | (std::uint64_t(group & 3) << 8) | (currentMods & 0xFF);
    if (auto it = fFindCache.find(cacheKey); it != fFindCache.end()) {
        keycode = it->second.first;
        addMods = it->second.second;
        return keycode != 0;
    }
    const unsigned level3 = Level3Mask();
    const unsigned candidates[] = {0, ShiftMask, level3, ShiftMask | level3};
    const xkb_keycode_t min = xkb_keymap_min_keycode(fKeymap), max = xkb_keymap_max_keycode(fKeymap);
    keycode = 0;
    addMods = 0;
    for (unsigned add : candidates) {
        if ((add & level3) && (level3 == 0 || Level3Key() == 0))
            continue;
        xkb_state_update_mask(fState, (currentMods | add) & 0xFF, 0, 0, 0, 0, xkb_layout_index_t(group));
        for (xkb_keycode_t kc = min; kc <= max && keycode == 0; ++kc) {
            if (fOverrides.count(int(kc)))
                continue;
            if (xkb_state_key_get_one_sym(fState, kc) == keysym) {
                keycode = int(kc);
                addMods = add & ~currentMods;
            }
        }
        if (keycode != 0)
            break;
    }
    fFindCache.emplace(cacheKey, std::make_pair(keycode, addMods));
    return keycode != 0;
}

int TX11Keymap::KeyForChar(char32_t ch, int group)
{
    if (!ensure())
        return -1;
    const std::uint32_t sym = xkb_utf32_to_keysym(ch);
    int kc = 0;
    unsigned add = 0;
    if (!FindKeysym(sym, group, 0, kc, add) || (add & ~unsigned(ShiftMask)) != 0)
        return -1;
    // The key code must lead back to this key, or the key would not be typed.
    const std::uint16_t key = KeyToVk(kc, unsigned(group) << 13);
    if (key == 0 || key > 0xFF || VkToKey(key, false, group) != kc)
        return -1;
    return key | ((add & ShiftMask) ? 0x100 : 0);
}

QString TX11Keymap::KeyLabel(int keycode, int group)
{
    if (!ensure())
        return {};
    const char32_t c = xkb_keysym_to_utf32(levelOneSym(keycode, group));
    if (c <= 32 || c == 127)
        return {};
    return QString::fromUcs4(&c, 1).toUpper();
}

std::vector<int> TX11Keymap::FreeKeycodes()
{
    std::vector<int> free;
    int min = 0, max = 0;
    XDisplayKeycodes(fDpy, &min, &max);
    int per = 0;
    KeySym* syms = XGetKeyboardMapping(fDpy, KeyCode(min), max - min + 1, &per);
    if (!syms)
        return free;
    for (int kc = min; kc <= max; ++kc) {
        bool empty = true;
        for (int j = 0; j < per && empty; ++j)
            empty = syms[(kc - min) * per + j] == NoSymbol;
        if (empty)
            free.push_back(kc);
    }
    XFree(syms);
    return free;
}

unsigned TX11Keymap::modMaskOfKeysym(std::uint32_t keysym)
{
    // The modifiers a key with this keysym sets when held (or locks when pressed).
    const xkb_keycode_t min = xkb_keymap_min_keycode(fKeymap), max = xkb_keymap_max_keycode(fKeymap);
    for (xkb_keycode_t kc = min; kc <= max; ++kc) {
        if (levelOneSym(int(kc), 0) != keysym)
            continue;
        xkb_state* s = xkb_state_new(fKeymap);
        xkb_state_update_key(s, kc, XKB_KEY_DOWN);
        const unsigned mask = xkb_state_serialize_mods(s, XKB_STATE_MODS_EFFECTIVE) & 0xFF;
        xkb_state_unref(s);
        if (keysym == XKB_KEY_ISO_Level3_Shift && fLevel3Key == 0)
            fLevel3Key = int(kc);
        if (mask != 0)
            return mask;
    }
    return 0;
}

unsigned TX11Keymap::Level3Mask()
{
    if (!ensure())
        return 0;
    if (!fMasksRead) {
        fMasksRead = true;
        fLevel3Key = 0;
        fLevel3Mask = modMaskOfKeysym(XKB_KEY_ISO_Level3_Shift);
        fAltMask = modMaskOfKeysym(XKB_KEY_Alt_L);
        fSuperMask = modMaskOfKeysym(XKB_KEY_Super_L);
        fNumLockMask = modMaskOfKeysym(XKB_KEY_Num_Lock);
    }
    return fLevel3Mask;
}

unsigned TX11Keymap::AltMask()
{
    Level3Mask();
    return fAltMask;
}

unsigned TX11Keymap::SuperMask()
{
    Level3Mask();
    return fSuperMask;
}

unsigned TX11Keymap::NumLockMask()
{
    Level3Mask();
    return fNumLockMask;
}

int TX11Keymap::Level3Key()
{
    Level3Mask();
    return fLevel3Key;
}

QStringList TX11Keymap::LayoutNames()
{
    const Atom names = XInternAtom(fDpy, "_XKB_RULES_NAMES", True);
    if (names == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(fDpy, DefaultRootWindow(fDpy), names, 0, 1024, False, XA_STRING, &type, &format, &count,
                           &after, &data)
            != Success
        || !data)
        return {};
    // rules, model, layouts, variants, options: separated by NUL characters.
    const QList<QByteArray> fields = QByteArray(reinterpret_cast<const char*>(data), int(count)).split('\0');
    XFree(data);
    if (fields.size() < 3)
        return {};
    QStringList layouts;
    for (const QByteArray& l : fields[2].split(','))
        layouts << QString::fromLatin1(l.trimmed());
    return layouts;
}
