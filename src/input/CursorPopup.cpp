// The cursor popup: the popup menu that opens next to the text caret when several
// phrases match a typed abbreviation, when a folder is chosen and when a hotkey has
// several phrases. The target application keeps the focus: the popup's keys are
// registered in the hotkey registry, swallowed by the hook and steered from here.
// This file holds the popup's settings, its item shortcuts, closing it and the keys that
// steer it; the entries of phrases are in CursorPopupEntries.cpp, hint values in
// CursorPopupHints.cpp, its own menus in CursorPopupMenus.cpp.

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/CaretPos.h"
#include "input/CursorPopupInternal.h"
#include "input/ExPopupMenu.h"
#include "input/FolderMenu.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "input/PhraseLinks.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/Sounds.h"
#include "platform/VirtualKeys.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <optional>
#include <thread>

TCursorPopup::TCursorPopup(TvekMWnd4& W) : Wnd(W) {}

TCursorPopup::~TCursorPopup() = default;

namespace {

// Item shortcuts of the settings: count and key of the n-th (from 1).
int ShortcutCount(int type)
{
    switch (type) {
    case 1:
    case 2: return 9;
    case 3: return 26;
    case 4: return 12;
    default: return 0;
    }
}

std::uint16_t ShortcutKey(int type, int n)
{
    switch (type) {
    case 1: return std::uint16_t(vk::Key0 + n);
    case 2: return std::uint16_t(vk::Numpad0 + n);
    case 3: return std::uint16_t(vk::KeyA - 1 + n);
    case 4: return std::uint16_t(vk::F1 - 1 + n);
    default: return 0;
    }
}


// The keys that type characters, and so search a popup that takes the keyboard:
// letters, digits, the blank, Backspace and the punctuation keys, alone and with Shift,
// and the numeric keypad's digits and signs alone. With Ctrl, Alt or Win held they stay
// the target's shortcuts.
const std::vector<TExShortcut>& TypingWords()
{
    static const std::vector<TExShortcut> words = [] {
        std::vector<TExShortcut> w;
        const auto alsoShifted = [&w](std::uint16_t k) {
            w.push_back(k);
            w.push_back(TExShortcut(k | hkShift));
        };
        for (int n = 0; n < 10; ++n)
            alsoShifted(std::uint16_t(vk::Key0 + n));
        for (int n = 0; n < 26; ++n)
            alsoShifted(std::uint16_t(vk::KeyA + n));
        for (std::uint16_t k : {vk::Space, vk::Back, vk::Oem1, vk::OemPlus, vk::OemComma, vk::OemMinus, vk::OemPeriod,
                                vk::Oem2, vk::Oem3, vk::Oem4, vk::Oem5, vk::Oem6, vk::Oem7, vk::Oem102})
            alsoShifted(k);
        for (int n = 0; n < 10; ++n)
            w.push_back(TExShortcut(vk::Numpad0 + n));
        for (std::uint16_t k : {vk::Multiply, vk::Add, vk::Subtract, vk::Decimal, vk::Divide})
            w.push_back(k);
        return w;
    }();
    return words;
}

bool IsTypingWord(TExShortcut Word)
{
    const std::vector<TExShortcut>& words = TypingWords();
    return std::find(words.begin(), words.end(), Word) != words.end();
}

bool IsNavigationKey(std::uint16_t k)
{
    return k == vk::Prior || k == vk::Next || k == vk::End || k == vk::Home || k == vk::Left || k == vk::Up ||
           k == vk::Right || k == vk::Down;
}

} // namespace

void TCursorPopup::ApplyPopupSettings(TExPopupMenu& Menu)
{
    Menu.HideOnDeactivate = true;
    Menu.DragDropEnabled = Wnd.Settings.PopupDragDrop;
    Menu.ExecuteKey = Wnd.Settings.ExecKey ? Wnd.Settings.ExecKey : std::uint16_t(vk::Return);
    Menu.QuickSearchMenuText = Wnd.Settings.PopupSearchText || !Wnd.Settings.PopupSearchExtended;
    Menu.QuickSeachExtended = Wnd.Settings.PopupSearchExtended;
    Menu.QuickSearchCase = Wnd.Settings.PopupSearchCase;
    Menu.QuickSearchRecursive = Wnd.Settings.PopupSearchRecurse;
    // Inline search: what is typed may stand anywhere in the entry, not only at its start.
    Menu.QuickSearchMustStart = !Wnd.Settings.PopupSearchInline;
    Menu.QuickSearchExtMustStart = !Wnd.Settings.PopupSearchInlineExt;
    if (Wnd.Settings.maxPopupDescLength > 0)
        Menu.MaxCaptionLength = Wnd.Settings.maxPopupDescLength;
    Menu.MaxItems = Wnd.Settings.MaxPopupItems;
    Menu.InfoMessage = FTLanguage().TranslateStr(709);
    Menu.SetQuickSearchCount(Wnd.Settings.PopupSearchCount);
    Menu.SetShowItemHints(Wnd.Settings.DoPopupHints);
    Menu.HintLength = Wnd.Settings.PopupHintLength;
    Menu.PopupPositionMode = Wnd.Settings.PopupPositionMode;
    Menu.PopupFixedX = Wnd.Settings.PopupFixedX;
    Menu.PopupFixedY = Wnd.Settings.PopupFixedY;
    if (Wnd.Settings.NormalColor >= 0)
        Menu.SetBackgroundColor(Menu.CapIndex(), ColorRefToRgb(std::uint32_t(Wnd.Settings.NormalColor)));
    // The user's font, else the desktop's menu font that the menu takes when it shows.
    Menu.CustomFont = Wnd.Settings.HasCustomPopupFont();
    if (Menu.CustomFont) {
        const TPopupFontSpec& spec = Wnd.Settings.PopupFont;
        TExFont font = Menu.TextFont();
        font.Name = spec.Name;
        font.Size = spec.PointSize();
        font.Bold = spec.Bold;
        font.Italic = spec.Italic;
        font.Underline = spec.Underline;
        Menu.SetTextFont(font);
    }
    // The item shortcuts shown beside the entries.
    Menu.ClearStaticHotkeys();
    Menu.StaticHotkeyPosition = Wnd.Settings.PopupShortcutType != 0 ? 1 : -1;
    for (int n = 1; n <= ShortcutCount(Wnd.Settings.PopupShortcutType); ++n)
        Menu.AddStaticHotkey(TExShortcut(ShortcutKey(Wnd.Settings.PopupShortcutType, n) |
                                         ShortcutModifier(Wnd.Settings.PopupModifier)));
}

void TCursorPopup::RegisterSteeringKeys(const TExPopupMenu& Menu)
{
    if (RegisterPopupKeys(Menu) != 6)
        return;
    RegisterPopupShortcuts();
    // Del deletes the selected phrase of a hotkey popup, and of a popup the user moved through.
    if (Wnd.Input.HotkeyPopup || fState->Navigated)
        HKEngine().hke_RegisterHotkey(vk::Delete, nullptr);
    // A popup that holds the ending key keeps typing from the target too: a key typed
    // past it must reach the target after that key.
    if (fState->TakesTyping || fState->SwallowedCh)
        RegisterTypingKeys();
}

void TCursorPopup::RegisterTypingKeys()
{
    for (TExShortcut word : TypingWords())
        HKEngine().hke_RegisterHotkey(word, nullptr);
}

void TCursorPopup::RegisterPopupShortcuts()
{
    if (Wnd.Settings.PopupShortcutType == 0)
        return;
    const TExShortcut mod = ShortcutModifier(Wnd.Settings.PopupModifier);
    for (int n = 1; n <= ShortcutCount(Wnd.Settings.PopupShortcutType); ++n)
        HKEngine().hke_RegisterHotkey(TExShortcut(ShortcutKey(Wnd.Settings.PopupShortcutType, n) | mod), nullptr);
}

TExPopupMenu& TCursorPopup::CursorPopup()
{
    if (fState)
        return fState->Menu;
    fState = std::make_unique<TCursorPopupState>();
    TExPopupMenu& m = fState->Menu;
    ApplyPopupSettings(m);
    BindPopupDrag(m);
    // The user resizes it at its edges and moves it by a separator.
    m.CanResize = true;
    m.CanMove = true;
    m.ResizeHintV = FTLanguage().TranslateStr(2241);
    m.ResizeHintVmax = FTLanguage().TranslateStr(2242);
    m.ResizeHintH = FTLanguage().TranslateStr(2243);
    m.ResizeHintHmax = FTLanguage().TranslateStr(2244);
    m.OnPopupMove = [this](TExPopupMenu*) { CursorPopupMoved(); };
    m.OnBeforePopup = [this](TExPopupMenu* p) {
        TCursorPopupState& s = *fState;
        s.Executed = false;
        s.Navigated = false;
        s.ShortcutKey = 0;
        s.ShortcutMods = 0;
        const TExMenuItem* only = p->Items()->ChildCount() == 1 ? p->Items()->FirstChild() : nullptr;
        p->ShowAddStr = p->StaticHotkeyCount() == 0 || (only && !only->FirstChild());
        if (Wnd.Settings.SortPopupMode != 0)
            p->Items()->Sort(Wnd.Settings.SortPopupMode, Wnd.Settings.SortPopupCol, Wnd.Settings.SortPopupDir, true);
        // A popup the user asked for by a hotkey takes the keyboard at once.
        s.TakesTyping = Wnd.Input.HotkeyPopup;
        s.TypingKey = 0;
        RegisterSteeringKeys(*p);
    };
    m.OnPopup = [this](TExPopupMenu* p) {
        Wnd.Input.lastPopup = 1;
        fState->Navigated = false;
        if (p->Items()->Window())
            p->Items()->Select(p->Items()->FirstVisibleItem(), false, false, true);
    };
    m.OnHide = [this](TExPopupMenu*, THideReason r) { CursorPopupHidden(r); };
    m.OnQuickSearch = &EntrySearchText;
    // A click with another button than the left one where no entry takes it.
    m.OnMouse = [this](TExMenuItem*, TMouseButton Button, TExShiftState, int X, int Y, bool& Handled) {
        if (Button == mbLeft || !Wnd.Settings.CanConfigGlobal())
            return;
        Handled = true;
        ShowPositionMenu(QPoint(X, Y));
    };
    m.OnInfoMouseUp = [this](TExPopupMenu*, TMouseButton Button) {
        if (Button == mbRight)
            AskPopupHints();
    };
    return m;
}

bool TCursorPopup::CursorPopupVisible() const
{
    return fState && fState->Menu.PopupVisible();
}

bool TCursorPopup::PopupKeysSteer() const
{
    return fState && fState->Steered().PopupVisible();
}

void TCursorPopup::CloseChoiceMenu()
{
    if (fState && fState->Choice)
        fState->Choice->Hide(hrClosed);
}

void TCursorPopup::CursorPopupHidden(int Reason)
{
    TCursorPopupState& s = *fState;
    // The popup's own menus go with it.
    s.HideCommandMenus();
    LetGoOfKeys(&s.Menu);
    Wnd.Input.PopupTyped = Wnd.Input.PopupTypedExtra = Wnd.Input.PopupAllowance = 0;
    s.Menu.ResetAllFilters();
    // A size the user gave the popup holds for the next ones (and is kept in the settings).
    if (s.Menu.UserResized()) {
        Wnd.Settings.SetMaxPopupDescLength(s.Menu.MaxCaptionLength);
        Wnd.Settings.SetMaxPopupItems(s.Menu.MaxItems);
    }
    // An entry taken: the ending key it held went with the insertion (and must not be
    // held by the next popup). Shown again: it still holds it.
    if (Reason == hrItemClicked)
        s.SwallowedCh = 0;
    if (Reason == hrItemClicked || Reason == hrReshow)
        return;
    // Nothing was inserted: the user's ending key is not lost. When the user went to
    // another window it stays out of that window, where it was never typed.
    // It was held only when it was kept from the target: it goes on whether or not
    // the hook still keeps such keys now.
    if (s.SwallowedCh && !s.Executed && Reason != hrDeactivate)
        SendKeyPress(s.SwallowedCh, s.SwallowedExtended);
    else if (s.SwallowedCh && !s.Executed)
        Wnd.DoLog(QStringLiteral("Popup left for another window: its ending key %1 is not sent on")
                      .arg(int(s.SwallowedCh)),
                  lmPopups);
    s.SwallowedCh = 0;
    Wnd.DoLog(QStringLiteral("Popup hidden"), lmPopups);
    Wnd.Input.CloseCursorPopup();
}

void TCursorPopup::LetGoOfKeys(const TExPopupMenu* Menu)
{
    HKEngine().hke_UnregisterHotkeys(nullptr);
    if (!fState)
        return;
    TCursorPopupState& s = *fState;
    if (s.Choice == Menu)
        s.Choice = nullptr;
    s.TakesTyping = false;
    s.TypingKey = 0;
    s.ShortcutKey = 0;
    s.ShortcutMods = 0;
    // Another popup that hid while the cursor popup shows takes none of its keys along.
    if (Menu != &s.Menu && !s.Choice && s.Menu.PopupVisible())
        RegisterSteeringKeys(s.Menu);
}

void TCursorPopup::TakeKeyboardFor(TExPopupMenu& Menu)
{
    TCursorPopupState& s = *(CursorPopup(), fState);
    // A phrase choice menu of an insertion keeps the keys until it is answered.
    if (s.Choice && s.Choice != &Menu)
        return;
    if (s.Menu.PopupVisible())
        Wnd.Input.CloseCursorPopup();
    if (!Menu.PopupVisible())
        return;
    s.Choice = &Menu;
    s.Navigated = false;
    s.ShortcutKey = 0;
    s.ShortcutMods = 0;
    RegisterPopupKeys(Menu);
    s.TakesTyping = true;
    s.TypingKey = 0;
    RegisterTypingKeys();
}

void TCursorPopup::TargetLostKeyboard()
{
    if (!fState)
        return;
    if (fState->Choice)
        fState->Choice->Deactivate();
    if (fState->Menu.PopupVisible()) {
        Wnd.DoLog(QStringLiteral("Popup deactivated: its window lost the keyboard"), lmPopups);
        fState->Menu.Deactivate();
    }
}

bool TCursorPopup::PopupContainsPoint(QPoint At) const
{
    if (!fState)
        return false;
    const TCursorPopupState& s = *fState;
    for (const TExPopupMenu* m : {&s.Menu, static_cast<const TExPopupMenu*>(s.Choice),
                                  static_cast<const TExPopupMenu*>(s.PositionMenu.get()),
                                  static_cast<const TExPopupMenu*>(s.DataMenu.get())})
        if (m && m->ContainsPoint(At))
            return true;
    return false;
}

void TCursorPopup::ClosePopup()
{
    if (!CursorPopupVisible())
        return;
    fState->Executed = true;
    fState->Menu.Hide(hrItemClicked);
}

void TCursorPopup::SetCursorPopupSwallowedKey(char16_t Ch, bool Extended)
{
    CursorPopup();
    fState->SwallowedCh = Ch;
    fState->SwallowedExtended = Extended;
    if (fState->Menu.PopupVisible() && !fState->Choice)
        RegisterTypingKeys();
}

namespace {

// Deletes every entry of Menu that stands for Item; true when one went.
bool DeleteEntriesOf(TExPopupMenu& Menu, TCustomVekData* Item)
{
    std::vector<TExMenuItem*> stack{Menu.Items()};
    std::vector<TExMenuItem*> gone;
    while (!stack.empty()) {
        TExMenuItem* level = stack.back();
        stack.pop_back();
        for (TExMenuItem* c = level->FirstChild(); c; c = c->NextMenu()) {
            if (c->Data == Item)
                gone.push_back(c);
            else
                stack.push_back(c);
        }
    }
    for (TExMenuItem* e : gone)
        e->ParentMenu()->Delete(e);
    if (!gone.empty() && Menu.PopupVisible() && !Menu.Items()->HasVisibleEntry())
        Menu.Hide(hrClosed);
    return !gone.empty();
}

} // namespace

void TCursorPopup::ForgetPopupItem(TCustomVekData* Item)
{
    if (!fState || !Item)
        return;
    DeleteEntriesOf(fState->Menu, Item);
    if (fState->Choice)
        DeleteEntriesOf(*fState->Choice, Item);
}

QRect TCursorPopup::GetPopupRect(bool AtMouse)
{
    if (AtMouse || Wnd.Settings.PopupPositionMode == 3)
        return QRect(Desktop().Windows().CursorPos(), QSize(0, 0));
    QRect r;
    GetCaretRect(Wnd.Input.GetWndBeforePopup(), Wnd.Settings.CaretSearchMode, r);
    return r;
}

void TCursorPopup::PlayEventSound(int Index)
{
    // An event without a sound file has its sound switched off.
    const QString file = Wnd.Settings.SoundFile.value(std::uint8_t(Index));
    if (file.isEmpty())
        return;
    ISoundService& sounds = Sounds();
    // The event's own file when it is there (and can be played), else the warning tone.
    QString why;
    bool played = false;
    if (!QFileInfo(file).isFile())
        why = QStringLiteral("no such file");
    else if (!(played = sounds.PlayFile(file)))
        why = sounds.LastError();
    if (!played)
        played = sounds.Beep();
    if (!played)
        Wnd.DoLog(QStringLiteral("Sound of event %1 not played (%2): %3").arg(Index).arg(file, sounds.LastError()), lmUI);
    else if (!why.isEmpty())
        Wnd.DoLog(QStringLiteral("Sound of event %1: %2; the warning tone instead").arg(Index).arg(why), lmUI);
}

int TCursorPopup::RegisterPopupKeys(const TExPopupMenu& Menu)
{
    const TExMenuItem* root = Menu.Items();
    if (!root || root->ChildCount() == 0)
        return 5;
    THKEngine& hk = HKEngine();
    if (Wnd.Settings.ExecKey)
        hk.hke_RegisterHotkey(Wnd.Settings.ExecKey, nullptr);
    hk.hke_RegisterHotkey(vk::Escape, nullptr);
    bool subMenus = false;
    for (TExMenuItem* c = root->FirstChild(); c; c = c->NextMenu())
        subMenus |= c->FirstChild() != nullptr;
    const bool several = root->ChildCount() > 1;
    if (several || subMenus) {
        for (std::uint16_t k : {vk::Up, vk::Down, vk::Next, vk::Prior, vk::Home, vk::End})
            hk.hke_RegisterHotkey(k, nullptr);
        if (subMenus) {
            hk.hke_RegisterHotkey(vk::Left, nullptr);
            hk.hke_RegisterHotkey(vk::Right, nullptr);
        }
    }
    // The popup opens with its first entry selected, and its info line says Enter
    // inserts: Enter takes the selected entry from the start.
    hk.hke_RegisterHotkey(vk::Return, nullptr);
    return 6;
}

bool TCursorPopup::CursorPopupKey(std::uint16_t Key, bool IsDown, bool& PassOn)
{
    PassOn = true;
    if (!PopupKeysSteer())
        return false;
    TCursorPopupState& s = *fState;
    TExPopupMenu& m = s.Steered();
    if (!IsDown) {
        // Release of an item shortcut: it executes once its key and modifiers are up.
        if (!s.ShortcutKey && !s.ShortcutMods)
            return false;
        if (Key == s.ShortcutKey)
            s.ShortcutKey = 0;
        const std::uint8_t bit = Key == vk::Shift || Key == vk::LShift || Key == vk::RShift   ? msShift
                                 : Key == vk::Control || Key == vk::LControl || Key == vk::RControl ? msCtrl
                                 : Key == vk::Menu || Key == vk::LMenu || Key == vk::RMenu      ? msAlt
                                 : Key == vk::LWin || Key == vk::RWin                            ? msWin
                                                                                                 : 0;
        s.ShortcutMods &= std::uint8_t(~bit);
        if (!s.ShortcutKey && !s.ShortcutMods && m.CurrentMenu())
            m.CurrentMenu()->ExecuteSelected();
        return true;
    }
    const std::uint8_t mods = Wnd.Input.HookModifiers;
    const TExShortcut word = HotkeyFromModifierState(std::uint8_t(Key & 0xFF), mods);
    const bool registered = HKEngine().IsActiveHotkey(word, hdsNil);
    TExMenuItem* level = m.CurrentMenu();
    if (Key == vk::Escape) {
        // Esc closes the innermost menu first: an open position or entry context menu.
        if (!s.HideCommandMenus()) {
            if (level) {
                std::uint16_t k = vk::Escape;
                level->KeyDown(k, 0);
            } else {
                m.Hide(hrClosed);
            }
        }
        Wnd.Input.PopupAllowance = 0;
        PassOn = false;
        return true;
    }
    if ((Key == vk::Up || Key == vk::Down) && (mods & msShift)) {
        m.Hide(hrClosed);
        return true;
    }
    if (!level)
        return false;
    if (IsNavigationKey(Key) && registered) {
        HKEngine().hke_RegisterHotkey(vk::Return, nullptr);
        // Once the user moves through the popup, Del deletes the selected entry.
        if (!s.Choice)
            HKEngine().hke_RegisterHotkey(vk::Delete, nullptr);
        s.Navigated = true;
        // The user chooses in the popup now: what they type searches it.
        if (!s.TakesTyping) {
            s.TakesTyping = true;
            RegisterTypingKeys();
        }
        std::uint16_t k = Key;
        level->KeyDown(k, (mods & msCtrl) ? essCtrl : 0);
        PassOn = false;
        return true;
    }
    if ((Key == m.ExecuteKey || Key == vk::Return) && registered) {
        PassOn = false;
        // What was typed just before has selected its entry.
        level->SettleQuickSearch();
        TExMenuItem* sel = level->SelectedItem();
        if (sel && sel->FirstChild()) {
            level->ShowSubitemsFromCurrent();
        } else if (sel) {
            std::uint16_t k = vk::Return;
            level->KeyDown(k, 0);
        }
        return true;
    }
    if (Key == vk::Return || Key == vk::Tab || Key == vk::Left || Key == vk::Up || Key == vk::Right || Key == vk::Down) {
        m.Hide(hrClosed);
        return true;
    }
    if (Key == vk::Delete && registered && (mods & (msShift | msAlt | msCtrl | msWin)) == 0 && !s.Choice &&
        (Wnd.Input.HotkeyPopup || s.Navigated)) {
        PassOn = false;
        DeleteSelectedPopupItem();
        return true;
    }
    const int type = Wnd.Settings.PopupShortcutType;
    if (type != 0 && registered) {
        const TExShortcut mod = ShortcutModifier(Wnd.Settings.PopupModifier);
        for (int n = 1; n <= ShortcutCount(type); ++n)
            if (TExShortcut(ShortcutKey(type, n) | mod) == word) {
                if (level->SelectVisible(n - 1, false, false)) {
                    s.ShortcutKey = Key;
                    s.ShortcutMods = mods & (msShift | msAlt | msCtrl | msWin);
                }
                PassOn = false;
                return true;
            }
    }
    if (!s.TakesTyping && s.SwallowedCh && registered && IsTypingWord(word)) {
        // The user types on past a popup that holds the ending key: it closes and
        // sends that key on, and the character typed follows it (KeyOutlivedPopup),
        // whatever the allowance of characters past the popup: they would stand before
        // the ending key.
        PassOn = false;
        Wnd.Input.CloseCursorPopup();
        return true;
    }
    if (s.TakesTyping && registered && IsTypingWord(word)) {
        // The key reaches the menu as it would reach a list with the focus; the
        // character it types follows from the hook (CursorPopupChar).
        std::uint16_t k = Key;
        level->KeyDown(k, (mods & msShift) ? essShift : 0);
        s.TypingKey = Key;
        PassOn = false;
        return true;
    }
    return false;
}

bool TCursorPopup::KeyOutlivedPopup(std::uint16_t Key) const
{
    if (PopupKeysSteer())
        return false;
    const TExShortcut word = HotkeyFromModifierState(std::uint8_t(Key & 0xFF), Wnd.Input.HookModifiers);
    return IsTypingWord(word) && !HKEngine().IsActiveHotkey(word, hdsNil);
}

bool TCursorPopup::CursorPopupChar(char16_t Ch, std::uint8_t Key)
{
    if (!PopupKeysSteer())
        return false;
    TCursorPopupState& s = *fState;
    const bool ours = s.TakesTyping && s.TypingKey != 0 && std::uint8_t(s.TypingKey & 0xFF) == Key;
    s.TypingKey = 0;
    TExMenuItem* level = s.Steered().CurrentMenu();
    if (!ours || !level || (Ch < 32 && Ch != 8) || Ch == 127)
        return false;
    const bool taken = level->DoChar(QChar(Ch));
    if (Wnd.LogOn())
        Wnd.DoLog(QStringLiteral("Popup search: %1").arg(level->QuickEditMatchText), lmPopups);
    return taken;
}
