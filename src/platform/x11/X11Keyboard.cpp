// The X11 desktop's keyboard: the language numbers of layouts, key codes borrowed for
// characters the layout lacks (and given back after a while), and the keyboard service
// (keys held down, Caps Lock, layouts, key names and scan codes).

#include "platform/KeyTables.h"
#include "platform/VirtualKeys.h"
#include "platform/x11/X11Services.h"

#include <X11/XKBlib.h>

#include <algorithm>

namespace {

// Language numbers of the layouts the program can name.
struct TLayoutId {
    std::uint16_t Lang;
    const char* Name;
};
constexpr TLayoutId kLayoutIds[] = {
    {0x0409, "us"}, {0x0809, "gb"}, {0x0407, "de"}, {0x0807, "ch"}, {0x0C07, "at"}, {0x040C, "fr"},
    {0x080C, "be"}, {0x0C0C, "ca"}, {0x0410, "it"}, {0x0C0A, "es"}, {0x040A, "es"}, {0x0816, "pt"},
    {0x0416, "br"}, {0x0413, "nl"}, {0x041D, "se"}, {0x0414, "no"}, {0x0406, "dk"}, {0x040B, "fi"},
    {0x0415, "pl"}, {0x0405, "cz"}, {0x041B, "sk"}, {0x040E, "hu"}, {0x041F, "tr"}, {0x0408, "gr"},
    {0x0419, "ru"}, {0x0422, "ua"}, {0x0411, "jp"}, {0x0412, "kr"}, {0x040D, "il"}, {0x0401, "ara"},
};

} // namespace

std::uint32_t LayoutIdOfName(const QString& layout, int group)
{
    for (const TLayoutId& l : kLayoutIds)
        if (layout == QLatin1String(l.Name))
            return (std::uint32_t(l.Lang) << 16) | l.Lang;
    // A layout without a language number still gets a number of its own.
    const std::uint32_t own = 0xF000u + std::uint32_t(group & 3);
    return (own << 16) | own;
}

QString LayoutNameOfId(std::uint32_t id)
{
    const std::uint16_t lang = std::uint16_t(id & 0xFFFF);
    for (const TLayoutId& l : kLayoutIds)
        if (l.Lang == lang)
            return QString::fromLatin1(l.Name);
    return {};
}

// ---- Borrowed key codes ---------------------------------------------------------------------------

int TX11DesktopImpl::spareKeycode() const
{
    // From the top: input tools that bind a spare key code for a moment take the
    // lowest free one. One that another client has bound meanwhile (the recorded
    // stream shows it) is passed over.
    for (auto it = fFreeKeycodes.rbegin(); it != fFreeKeycodes.rend(); ++it)
        if (std::find(fBorrowOrder.begin(), fBorrowOrder.end(), *it) == fBorrowOrder.end() && !fKeymap.IsRebound(*it))
            return *it;
    return 0;
}

int TX11DesktopImpl::borrowKeycode(std::uint32_t keysym)
{
    Display* dpy = fDpy.get();
    int kc = 0;
    if (auto it = fBorrowed.find(keysym); it != fBorrowed.end()) {
        kc = it->second;
        fBorrowOrder.erase(std::find(fBorrowOrder.begin(), fBorrowOrder.end(), kc));
    } else {
        kc = spareKeycode();
        if (kc == 0 && !fBorrowOrder.empty()) {
            // Every free key code is bound: the one used longest ago is bound anew.
            // The caller waited until the target had read the keys it stood for
            // (borrowFreeAt).
            kc = fBorrowOrder.front();
            fBorrowOrder.pop_front();
            for (auto it = fBorrowed.begin(); it != fBorrowed.end(); ++it) {
                if (it->second == kc) {
                    fBorrowed.erase(it);
                    break;
                }
            }
        }
        if (kc == 0)
            return 0;
        KeySym syms[2] = {KeySym(keysym), KeySym(keysym)};
        XChangeKeyboardMapping(dpy, kc, 2, syms, 1);
        fBorrowed.emplace(keysym, kc);
    }
    fBorrowOrder.push_back(kc);
    fBorrowSent[kc] = std::chrono::steady_clock::time_point::max();
    fRestoreTimer.start();
    return kc;
}

void TX11DesktopImpl::borrowAhead(const std::vector<std::uint32_t>& keysyms)
{
    // As many characters as there are key codes to borrow, in their order.
    std::size_t pool = 0;
    for (int kc : fFreeKeycodes)
        if (!fKeymap.IsRebound(kc) || std::find(fBorrowOrder.begin(), fBorrowOrder.end(), kc) != fBorrowOrder.end())
            ++pool;
    std::vector<std::uint32_t> window;
    for (std::uint32_t sym : keysyms) {
        if (window.size() == pool)
            break;
        if (std::find(window.begin(), window.end(), sym) == window.end())
            window.push_back(sym);
    }
    // Those bound already count as used now, so that binding the others takes none of them.
    for (std::uint32_t sym : window) {
        if (auto it = fBorrowed.find(sym); it != fBorrowed.end()) {
            fBorrowOrder.erase(std::find(fBorrowOrder.begin(), fBorrowOrder.end(), it->second));
            fBorrowOrder.push_back(it->second);
        }
    }
    for (std::uint32_t sym : window)
        if (!fBorrowed.count(sym))
            borrowKeycode(sym);
}

std::chrono::steady_clock::time_point TX11DesktopImpl::borrowFreeAt(std::uint32_t keysym) const
{
    const auto past = std::chrono::steady_clock::time_point::min();
    if (fBorrowed.count(keysym) || fBorrowOrder.empty() || spareKeycode() != 0)
        return past;
    const auto sent = fBorrowSent.find(fBorrowOrder.front());
    if (sent == fBorrowSent.end())
        return past;
    if (sent->second == std::chrono::steady_clock::time_point::max())
        return sent->second;
    return sent->second + std::chrono::milliseconds(BorrowSettleMs);
}

void TX11DesktopImpl::borrowedKeysSent()
{
    const auto now = std::chrono::steady_clock::now();
    for (auto& [kc, sent] : fBorrowSent)
        if (sent == std::chrono::steady_clock::time_point::max())
            sent = now;
}

void TX11DesktopImpl::recheckBorrowed()
{
    Display* dpy = fDpy.get();
    for (auto it = fBorrowed.begin(); it != fBorrowed.end();) {
        int per = 0;
        KeySym* syms = XGetKeyboardMapping(dpy, KeyCode(it->second), 1, &per);
        const bool still = syms && per > 0 && syms[0] == KeySym(it->first);
        if (syms)
            XFree(syms);
        if (still) {
            ++it;
            continue;
        }
        fBorrowOrder.erase(std::find(fBorrowOrder.begin(), fBorrowOrder.end(), it->second));
        fBorrowSent.erase(it->second);
        it = fBorrowed.erase(it);
    }
    fFreeKeycodes = fKeymap.FreeKeycodes();
    for (const auto& [sym, kc] : fBorrowed)
        fFreeKeycodes.push_back(kc);
    std::sort(fFreeKeycodes.begin(), fFreeKeycodes.end());
}

void TX11DesktopImpl::RestoreBorrowedKeys()
{
    if (fBorrowed.empty())
        return;
    Display* dpy = fDpy.get();
    KeySym none = NoSymbol;
    for (const auto& [sym, kc] : fBorrowed)
        XChangeKeyboardMapping(dpy, kc, 1, &none, 1);
    fBorrowed.clear();
    fBorrowOrder.clear();
    fBorrowSent.clear();
    XFlush(dpy);
}

// ---- Keyboard ---------------------------------------------------------------------------------------

bool TX11DesktopImpl::TKeyboard::IsKeyDown(std::uint16_t key) const
{
    return AnyKeyDown({key});
}

bool TX11DesktopImpl::TKeyboard::AnyKeyDown(std::initializer_list<std::uint16_t> vks) const
{
    Display* dpy = D.fDpy.get();
    std::vector<int> keys;
    bool keyboard = false;
    for (std::uint16_t key : vks) {
        if (vk::IsMouseButton(key)) {
            Window root = 0, child = 0;
            int rx = 0, ry = 0, wx = 0, wy = 0;
            unsigned mask = 0;
            XQueryPointer(dpy, D.fRoot, &root, &child, &rx, &ry, &wx, &wy, &mask);
            const unsigned bit = key == vk::LButton ? Button1Mask : key == vk::RButton ? Button3Mask : Button2Mask;
            if (mask & bit)
                return true;
            continue;
        }
        keyboard = true;
        switch (key) {
        case vk::Shift:
            keys.push_back(D.fKeymap.VkToKey(vk::LShift, false, 0));
            keys.push_back(D.fKeymap.VkToKey(vk::RShift, false, 0));
            break;
        case vk::Control:
            keys.push_back(D.fKeymap.VkToKey(vk::LControl, false, 0));
            keys.push_back(D.fKeymap.VkToKey(vk::RControl, false, 0));
            break;
        case vk::Menu:
            keys.push_back(D.fKeymap.VkToKey(vk::LMenu, false, 0));
            keys.push_back(D.fKeymap.VkToKey(vk::RMenu, false, 0));
            break;
        default:
            keys.push_back(D.fKeymap.VkToKey(key, false, (key >= 'A' && key <= 'Z') ? D.currentGroup() : 0));
            break;
        }
    }
    if (!keyboard)
        return false;
    // One round trip answers for every key.
    const char* down = D.keyState(true).Down;
    for (int kc : keys)
        if (kc > 0 && kc < 256 && (down[kc / 8] & (1 << (kc % 8))))
            return true;
    return false;
}

bool TX11DesktopImpl::TKeyboard::IsCapsLockOn() const
{
    XkbStateRec st{};
    if (XkbGetState(D.fDpy.get(), XkbUseCoreKbd, &st) != Success)
        return false;
    return (st.locked_mods & LockMask) != 0;
}

std::uint32_t TX11DesktopImpl::TKeyboard::WindowLayout(HWND) const
{
    // One keyboard map serves every window of an X display.
    const int group = D.currentGroup();
    return LayoutIdOfName(D.fKeymap.LayoutNames().value(group), group);
}

int TX11DesktopImpl::TKeyboard::groupOfLayout(std::uint32_t layout) const
{
    const QStringList names = D.fKeymap.LayoutNames();
    for (int g = 0; g < names.size(); ++g)
        if (LayoutIdOfName(names[g], g) == layout)
            return g;
    return D.currentGroup();
}

int TX11DesktopImpl::TKeyboard::KeyForChar(char16_t ch, std::uint32_t layout) const
{
    if (layout == 0 || QChar::isSurrogate(ch))
        return -1;
    return D.fKeymap.KeyForChar(char32_t(ch), groupOfLayout(layout));
}

std::uint16_t TX11DesktopImpl::TKeyboard::KeyToScan(std::uint16_t key) const
{
    return StandardKeyToScan(key);
}

std::uint16_t TX11DesktopImpl::TKeyboard::ScanToKey(std::uint16_t scan) const
{
    return StandardScanToKey(scan);
}

QString TX11DesktopImpl::TKeyboard::KeyName(std::uint16_t key) const
{
    // Keys that type a character are named by it, as the layout labels them.
    const bool typing = (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= vk::Oem1 && key <= vk::Oem3)
        || (key >= vk::Oem4 && key <= vk::Oem7) || key == 226;
    if (typing) {
        const int group = D.currentGroup();
        const QString label = D.fKeymap.KeyLabel(D.fKeymap.VkToKey(key, false, group), group);
        if (!label.isEmpty())
            return label;
    }
    return StandardKeyName(key);
}

bool TX11DesktopImpl::TKeyboard::ActivateLayout(const QString& name)
{
    bool ok = false;
    const std::uint32_t id = name.toUInt(&ok, 16);
    const QString layout = ok ? LayoutNameOfId(id) : QString();
    if (layout.isEmpty())
        return false;
    const int group = int(D.fKeymap.LayoutNames().indexOf(layout));
    if (group < 0)
        return false;
    if (!XkbLockGroup(D.fDpy.get(), XkbUseCoreKbd, unsigned(group)))
        return false;
    XSync(D.fDpy.get(), False);
    return true;
}

std::vector<std::uint32_t> TX11DesktopImpl::TKeyboard::InstalledLayouts() const
{
    const QStringList names = D.fKeymap.LayoutNames();
    std::vector<std::uint32_t> ids;
    for (int g = 0; g < names.size(); ++g)
        ids.push_back(LayoutIdOfName(names[g], g));
    return ids;
}
