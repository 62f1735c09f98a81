// How keys travel on the simulated desktop: the keys held down, the flags and hotkey
// words the hook sees, a key event passing the system hotkeys, the hook and the window in
// front (typing, editing keys, pictures pasted), and the messages the hook thread takes.

#include "platform/sim/SimDesktop.h"

#include "platform/KeyTables.h"
#include "platform/VirtualKeys.h"

#include <algorithm>

// ---- Keys -------------------------------------------------------------------------------------

bool TSimDesktop::keyDown(std::uint16_t k) const
{
    switch (k) {
    case vk::Shift: return fDown.contains(vk::LShift) || fDown.contains(vk::RShift) || fDown.contains(vk::Shift);
    case vk::Control: return fDown.contains(vk::LControl) || fDown.contains(vk::RControl) || fDown.contains(vk::Control);
    case vk::Menu: return fDown.contains(vk::LMenu) || fDown.contains(vk::RMenu) || fDown.contains(vk::Menu);
    default: return fDown.contains(k);
    }
}

void TSimDesktop::setKey(std::uint16_t k, bool down)
{
    if (down)
        fDown.insert(k);
    else
        fDown.remove(k);
}

std::uint8_t TSimDesktop::hookFlags() const
{
    std::uint8_t f = 0;
    if (keyDown(vk::Shift))
        f |= 2;
    if (keyDown(vk::Control))
        f |= 4;
    if (keyDown(vk::Menu))
        f |= 8;
    if (keyDown(vk::LWin) || keyDown(vk::RWin))
        f |= 16;
    return f;
}

std::uint16_t TSimDesktop::hotkeyWord(std::uint16_t k) const
{
    std::uint16_t w = k & 0xFF;
    if (keyDown(vk::Shift))
        w |= 0x200;
    if (keyDown(vk::Control))
        w |= 0x400;
    if (keyDown(vk::Menu))
        w |= 0x800;
    if (keyDown(vk::LWin) || keyDown(vk::RWin))
        w |= 0x1000;
    return w;
}

void TSimDesktop::postToHook(unsigned msg, WPARAM w, LPARAM l)
{
    // While expansion is switched off for a while the hook reports no typing.
    if (msg == WM_HOOKCHAR && fHookDisabled)
        return;
    if (fHookId != 0 && fHookReceiver)
        PostMessageTo(fHookReceiver, msg, w, l);
}

void TSimDesktop::replayHeldKeys()
{
    const std::vector<THeldKey> held = std::move(fHeldKeys);
    fHeldKeys.clear();
    for (const THeldKey& h : held)
        keyEvent(h.Vk, h.Down, h.Unicode, false, h.Extended);
}

void TSimDesktop::keyEvent(std::uint16_t k, bool down, char16_t unicode, bool injected, bool extended)
{
    if (!injected && fHoldTyping && fHookId != 0) {
        // Esc cancels the insertion: reported at once, never sent on.
        if (k == vk::Escape)
            postToHook(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, k, 0);
        else
            fHeldKeys.push_back({k, down, unicode, extended});
        return;
    }
    const LPARAM extBits = extended ? (1 << 8) : 0;
    // A composed character (Unicode event or a character without a key).
    if (k == 0) {
        if (!down)
            return;
        if (injected)
            postToHook(WM_HOOKKEYDOWN, 231, 1);
        applyToWindow(0, unicode);
        if (!injected)
            postToHook(WM_HOOKCHAR, unicode, 231);
        return;
    }

    if (k == vk::Capital) {
        if (!injected && fIgnoreCaps && fHookId != 0) {
            if (down)
                postToHook(WM_HOOKCAPSLOCK, 0, 0);
            return;
        }
        if (down && !keyDown(vk::Capital))
            fCapsLock = !fCapsLock;
        setKey(k, down);
        postToHook(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, k, injected ? 1 : 0);
        return;
    }

    if (vk::IsModifier(k)) {
        const bool was = keyDown(k);
        setKey(k, down);
        if (was != keyDown(k) || down)
            postToHook(WM_HOOKMODIFIER, k, hookFlags());
        postToHook(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, k, injected ? 1 : 0);
        return;
    }

    // The program's own keys are reported with the injected flag and never as typing.
    if (injected) {
        setKey(k, down);
        postToHook(down ? WM_HOOKKEYDOWN : WM_HOOKKEYUP, k, 1);
        if (down)
            applyToWindow(k, 0);
        return;
    }

    // The user's key. System hotkeys are taken by the desktop before anybody else.
    if (down) {
        for (auto it = fSystemHotkeys.cbegin(); it != fSystemHotkeys.cend(); ++it) {
            std::uint32_t mods = 0;
            if (keyDown(vk::Menu))
                mods |= hmAlt;
            if (keyDown(vk::Control))
                mods |= hmControl;
            if (keyDown(vk::Shift))
                mods |= hmShift;
            if (keyDown(vk::LWin) || keyDown(vk::RWin))
                mods |= hmWin;
            if (it->Vk == k && it->Modifiers == mods) {
                setKey(k, true);
                fSwallowed.insert(k);
                PostMessageTo(it->Receiver, WM_HOTKEY, WPARAM(it.key()), 0);
                return;
            }
        }
    }
    if (!down && fSwallowed.contains(k)) {
        fSwallowed.remove(k);
        setKey(k, false);
        postToHook(WM_HOOKKEYUP, k, 0);
        return;
    }
    if (!down) {
        setKey(k, false);
        postToHook(WM_HOOKKEYUP, k, 0);
        return;
    }

    setKey(k, true);
    const bool hook = fHookId != 0;
    const bool ctrl = keyDown(vk::Control), alt = keyDown(vk::Menu);
    const bool shift = keyDown(vk::Shift);
    // The character the key types (as the hook translates it).
    char16_t ch = 0;
    if (ctrl && !alt) {
        if (k >= 'A' && k <= 'Z')
            ch = char16_t(k - 'A' + 1);
        else if (k == vk::Back)
            ch = 127;
        else if (k == vk::Return)
            ch = 10;
    } else if (!alt) {
        ch = UsLayoutCharForKey(k, shift, fCapsLock);
    }
    if (hook && fBlockEnabled && fBlockedWords.contains(hotkeyWord(k))) {
        // A blocked key never reaches the window; what it types goes with it, marked.
        fSwallowed.insert(k);
        postToHook(WM_HOOKKEYDOWN, k, 0);
        if (ch != 0)
            postToHook(WM_HOOKCHAR, ch, LPARAM(k) | HookCharTaken);
        return;
    }
    if (hook && fBlockEnter && fSwallowsEnter && !fHookDisabled && (k == vk::Return || k == vk::Tab) && !ctrl && !alt) {
        fSwallowed.insert(k);
        postToHook(WM_HOOKCHAR, ch, LPARAM(k) | extBits);
        return;
    }
    postToHook(WM_HOOKKEYDOWN, k, 0);
    applyToWindow(k, ch);
    if (ch != 0)
        postToHook(WM_HOOKCHAR, ch, LPARAM(k) | extBits);
}

QList<QVariant> TSimDesktop::WindowPictures(HWND w) const
{
    const auto it = fWindowMap.find(w);
    return it == fWindowMap.end() ? QList<QVariant>() : it->second.Pictures;
}

void TSimDesktop::insertText(TSimWindow& w, const QString& text)
{
    if (w.SelLength > 0) {
        w.Text.remove(w.SelStart, w.SelLength);
        w.Caret = w.SelStart;
        w.SelLength = 0;
    }
    w.Caret = qBound(0, w.Caret, int(w.Text.size()));
    w.Text.insert(w.Caret, text);
    w.Caret += int(text.size());
}

void TSimDesktop::applyToWindow(std::uint16_t k, char16_t ch)
{
    auto it = fWindowMap.find(fForeground);
    if (it == fWindowMap.end())
        return;
    TSimWindow& w = it->second;
    const int len = int(w.Text.size());
    w.Caret = qBound(0, w.Caret, len);
    if (k == 0) {
        insertText(w, QString(QChar(ch)));
        return;
    }
    const bool ctrl = keyDown(vk::Control), alt = keyDown(vk::Menu);
    if (alt)
        return;
    if (ctrl) {
        if (k == 'A' && !w.Spec.Terminal) {
            // Select all, as editors do.
            w.SelStart = 0;
            w.SelLength = len;
            w.Caret = len;
            return;
        }
        if (k == 'V' && w.Spec.FetchesClipboard && !w.Spec.Terminal) {
            ++fFetchCount;
            // A picture in the clipboard is pasted as a picture: the window keeps it.
            if (fClipData && fClipData->hasImage())
                w.Pictures.append(fClipData->imageData());
            else if (fClipData && fClipData->hasFormat(QStringLiteral("image/png")))
                w.Pictures.append(fClipData->data(QStringLiteral("image/png")));
            if (fClipData && fClipData->hasText())
                insertText(w, fClipData->text());
        }
        return;
    }
    if (k == vk::Insert && keyDown(vk::Shift)) {
        const QMimeData* from = w.Spec.Terminal ? fSelData.get() : fClipData.get();
        if (w.Spec.FetchesClipboard) {
            ++fFetchCount;
            if (from && from->hasText())
                insertText(w, from->text());
        }
        return;
    }
    switch (k) {
    case vk::Back:
        if (w.SelLength > 0) {
            insertText(w, QString());
        } else if (w.Caret > 0) {
            int n = 1;
            if (w.Caret > 1 && w.Text[w.Caret - 1].isLowSurrogate() && w.Text[w.Caret - 2].isHighSurrogate())
                n = 2;
            w.Text.remove(w.Caret - n, n);
            w.Caret -= n;
        }
        return;
    case vk::Delete:
        if (w.SelLength > 0)
            insertText(w, QString());
        else if (w.Caret < len)
            w.Text.remove(w.Caret, 1);
        return;
    case vk::Left:
    case vk::Right: {
        // Shift with an arrow selects from where the caret stood.
        const int to = k == vk::Left ? qMax(0, w.Caret - 1) : qMin(len, w.Caret + 1);
        if (keyDown(vk::Shift) && !w.Spec.Terminal) {
            const int anchor = w.SelLength > 0 ? (w.Caret == w.SelStart ? w.SelStart + w.SelLength : w.SelStart)
                                               : w.Caret;
            w.SelStart = qMin(anchor, to);
            w.SelLength = qAbs(anchor - to);
        } else {
            w.SelLength = 0;
        }
        w.Caret = to;
        return;
    }
    case vk::Home: w.Caret = 0; return;
    case vk::End: w.Caret = len; return;
    case vk::Return: insertText(w, QStringLiteral("\n")); return;
    case vk::Tab: insertText(w, QStringLiteral("\t")); return;
    default: break;
    }
    if (ch == 0)
        ch = UsLayoutCharForKey(k, keyDown(vk::Shift), fCapsLock);
    if (ch >= 32)
        insertText(w, QString(QChar(ch)));
}

void TSimDesktop::hookThreadMessage(unsigned msg, WPARAM w, LPARAM l)
{
    fHookMessages.push_back({msg, w, l});
    switch (msg) {
    case WM_QUIT:
        fHoldTyping = false;
        replayHeldKeys();
        fHookDisabled = false;
        fHookId = 0;
        fHookReceiver = nullptr;
        fBlockEnabled = false;
        fBlockedWords.clear();
        break;
    case WM_BLOCK: fBlockEnabled = w != 0; break;
    case WM_BLOCKKEY:
        if (l)
            fBlockedWords.insert(std::uint16_t(w));
        else
            fBlockedWords.remove(std::uint16_t(w));
        break;
    case WM_BLOCKKEYBORD:
        // Held as the real desktop holds: the user's keys wait, and when the hold
        // ends they reach the window and the hook in the order typed.
        fHoldTyping = w != 0 && !fHoldRefused;
        postToHook(WM_HOOKBLOCKACK, fHoldTyping ? 1 : 0, l);
        if (!fHoldTyping)
            replayHeldKeys();
        break;
    case WM_HOOKDISABLE: fHookDisabled = w != 0; break;
    case WM_BLOCKENTER: fBlockEnter = w != 0; break;
    case WM_IGNORECAPS: fIgnoreCaps = w != 0; break;
    case WM_HOOKPING: postToHook(WM_HOOKPING, 1, 1); break;
    default: break;
    }
}

QList<std::uint16_t> TSimDesktop::BlockedWords() const
{
    QList<std::uint16_t> words(fBlockedWords.cbegin(), fBlockedWords.cend());
    std::sort(words.begin(), words.end());
    return words;
}

bool TSimDesktop::IsHotkeyRegistered(int id) const
{
    return fSystemHotkeys.contains(id);
}

void TSimDesktop::ReserveHotkey(std::uint32_t modifiers, std::uint16_t vk)
{
    fReservedHotkeys.insert((modifiers << 16) | vk);
}
