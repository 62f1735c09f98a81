// The cursor popup: the popup menu that opens next to the text caret when several
// phrases match a typed abbreviation, when a folder is chosen and when a hotkey has
// several phrases. The target application keeps the focus: the popup's keys are
// registered in the hotkey registry, swallowed by the hook and steered from here.

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/CaretPos.h"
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
#include <memory>
#include <optional>
#include <thread>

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
};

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

// The modifier of the item shortcuts (a TVekShiftKeys bit number) as a hotkey word part.
TExShortcut ShortcutModifier(int bit)
{
    switch (bit) {
    case 1: return hkShift;
    case 2: return hkAlt;
    case 3: return hkCtrl;
    case 4: return hkWin;
    default: return 0;
    }
}

bool HasListedAncestor(TCustomVekData* item, const QList<TCustomVekData*>& list)
{
    for (TCustomVekData* p = item->ParentData(); p; p = p->ParentData())
        if (list.contains(p))
            return true;
    return false;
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
        if (RegisterPopupKeys(*p) == 6) {
            RegisterPopupShortcuts();
            // Del deletes the selected phrase of a hotkey popup.
            if (Wnd.Input.HotkeyPopup)
                HKEngine().hke_RegisterHotkey(vk::Delete, nullptr);
        }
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
    HKEngine().hke_UnregisterHotkeys(nullptr);
    Wnd.Input.PopupTyped = Wnd.Input.PopupTypedExtra = Wnd.Input.PopupAllowance = 0;
    s.Menu.ResetAllFilters();
    s.ShortcutKey = 0;
    s.ShortcutMods = 0;
    // A size the user gave the popup holds for the next ones (and is kept in the settings).
    if (s.Menu.UserResized()) {
        Wnd.Settings.SetMaxPopupDescLength(s.Menu.MaxCaptionLength);
        Wnd.Settings.SetMaxPopupItems(s.Menu.MaxItems);
    }
    if (Reason == hrItemClicked || Reason == hrReshow)
        return;
    // Nothing was inserted: the user's ending key is not lost.
    if (s.SwallowedCh && !s.Executed)
        Wnd.Input.SendOnSwallowedKey(s.SwallowedCh, s.SwallowedExtended);
    s.SwallowedCh = 0;
    Wnd.DoLog(QStringLiteral("Popup hidden"), lmPopups);
    Wnd.Input.CloseCursorPopup();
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

namespace {

// The application a popup is for: the items it declines get no entry.
struct TPopupTarget {
    QString AppExe;
    QString Caption;
    // Folders offer their new-phrase entry (popups opened by a hotkey or a link).
    bool CreateNew = false;
};

// The new-phrase entry of Folder's level in the cursor popup, captioned for the folder.
void AddNewPhraseEntry(TvekMWnd4* w, TExMenuItem* Level, TCustomVekFolder* Folder)
{
    TFolderMenuEvents events;
    events.OnInsertMenuClick = [w](TExPopupMenu*, TCustomVekFolder* f) {
        w->Popup.CursorPopup().Hide(hrClosed);
        if (w->Input.NewPhraseInFolder)
            w->Input.NewPhraseInFolder(f);
        else
            w->DoLog(QStringLiteral("New phrase in \"%1\": no manager to open").arg(f->Description()), lmPopups);
    };
    SetNewPhraseEntry(Level, Folder, Folder->ShowInsertMenu(), events);
    if (Level->StaticCount() > 0)
        Level->GetStaticItem(Level->StaticCount() - 1)->SetCaption(0, FTLanguage().TranslateStr(712));
}

TExMenuItem* NewEntry(TvekMWnd4* w, TCustomVekData* item, int depth, const TPopupTarget& target)
{
    auto* e = TExMenuItem::NewExMenuItem(0, item->Description().isEmpty() ? QStringLiteral("?") : item->Description());
    e->Data = item;
    if (auto* d = dynamic_cast<TVekData*>(item); d && !d->Autotext().isEmpty())
        e->SetCaption(2, d->Autotext());
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(item)) {
        // Folders nested deeper than anyone can navigate are cut (and cycles cannot loop).
        if (depth < 32)
            for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData()) {
                if (!c->IsFolder() && !c->IsPhraseLike())
                    continue;
                if (auto* d = dynamic_cast<TVekData*>(c); d && !d->CanPasteToApp(target.AppExe, target.Caption))
                    continue;
                e->Add(NewEntry(w, c, depth + 1, target));
            }
        if (target.CreateNew)
            AddNewPhraseEntry(w, e, folder);
    } else {
        e->OnClick = [w, item](TExMenuItem*) { w->Popup.PopupItemClick(item); };
        e->OnMouse = [w, item](TExMenuItem*, TMouseButton Button, TExShiftState, int X, int Y, bool& Handled) {
            if (Button != mbRight)
                return;
            Handled = true;
            w->Popup.ShowDataMenu(item, QPoint(X, Y));
        };
    }
    e->OnItemHint = [w, item](TExMenuItem*, QString& text) {
        if (auto* ph = dynamic_cast<TVekPhrase*>(item))
            text = w->Popup.ExpandHintMacros(ph->GetPlainText(false), item);
    };
    return e;
}

} // namespace

void TCursorPopup::FilterPopupPhrases(TExMenuItem* MenuItem, QList<TCustomVekData*>& Found)
{
    // "-filterpopup": a plain-text phrase whose text is shown already by another entry
    // (as its caption or as the text it inserts) is offered once.
    if (!Wnd.Settings.doFilterPopup || Found.isEmpty() || !MenuItem)
        return;
    // A plain-text phrase: shown as plain text, or holding nothing but its plain text
    // (no rich text, HTML, picture or document).
    auto plainText = [](TCustomVekData* d) -> std::optional<QString> {
        auto* ph = dynamic_cast<TVekPhrase*>(d);
        if (!ph || (ph->ViewMode() != 0 && (ph->IsRichPhrase() || ph->Metafile())))
            return std::nullopt;
        return ph->GetPlainText(true);
    };
    QList<TExMenuItem*> kept;
    for (TExMenuItem* e = MenuItem->FirstChild(); e; e = e->NextMenu()) {
        if (!e->ItemVisible() || TExMenuItem::IsSeparatorItem(e))
            continue;
        auto* data = static_cast<TCustomVekData*>(e->Data);
        const std::optional<QString> text = data ? plainText(data) : std::nullopt;
        bool shown = false;
        for (TExMenuItem* k : kept) {
            auto* other = static_cast<TCustomVekData*>(k->Data);
            const std::optional<QString> otherText = other ? plainText(other) : std::nullopt;
            if (text && (*text == k->MenuText() || (otherText && *text == *otherText)))
                shown = true;
        }
        if (!shown) {
            kept.append(e);
            continue;
        }
        Wnd.DoLog(QStringLiteral("Popup entry left out: its text is shown already (%1)").arg(e->MenuText()), lmPopups);
        Found.removeAll(data);
    }
    for (TExMenuItem* e = MenuItem->FirstChild(); e;) {
        TExMenuItem* next = e->NextMenu();
        if (!kept.contains(e) && !TExMenuItem::IsSeparatorItem(e) && e->ItemVisible())
            MenuItem->Delete(e);
        e = next;
    }
}

void TCursorPopup::ShowPhrasePopup(const QList<TCustomVekData*>& List, std::uint8_t Mode, bool AtMouse)
{
    if (List.isEmpty() || Wnd.Input.IsLoadingOrSaving() || Wnd.Input.fIsDisabled || Wnd.Input.ManagerVisible)
        return;
    TExPopupMenu& m = CursorPopup();
    m.Hide(hrReshow);
    m.Items()->Clear();
    ApplyPopupSettings(m);
    // Server values are asked again for each popup (a directory entry may change).
    fState->HintValues = std::make_shared<THintValues>();

    TPopupTarget target;
    if (const AutoWordRec* rec = Wnd.Input.GetAutoWordRec())
        target.AppExe = rec->AppExe;
    target.Caption = Wnd.Input.GetWindowCaption(Wnd.Input.GetWndBeforePopup());
    QList<TCustomVekData*> list = List;
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (!list[i] || HasListedAncestor(list[i], list))
            list.removeAt(i);
    m.Items()->StaticClear();
    target.CreateNew = Wnd.Input.HotkeyPopup;
    if (list.size() == 1 && list.first()->IsFolder()) {
        // One folder: its content is the popup.
        TExMenuItem* folder = NewEntry(&Wnd, list.first(), 0, target);
        m.MoveItems(folder, m.Items());
        if (target.CreateNew)
            if (auto* f = dynamic_cast<TCustomVekFolder*>(list.first()))
                AddNewPhraseEntry(&Wnd, m.Items(), f);
    } else {
        // Folders follow the phrases in list order; each phrase goes to the top.
        for (TCustomVekData* item : list) {
            if (item->IsFolder())
                m.Items()->Add(NewEntry(&Wnd, item, 0, target));
            else
                m.Items()->InsertAfter(nullptr, NewEntry(&Wnd, item, 0, target));
        }
    }
    FilterPopupPhrases(m.Items(), list);
    Wnd.Input.FoundItems = list;
    if (m.Items()->ChildCount() == 0)
        return;
    const QRect r = GetPopupRect(AtMouse);
    m.SetNoOverlapRect(r);
    m.SetUseNoOverlapRect(true);
    PlayEventSound(1);
    Wnd.Input.PopupKind = Wnd.Input.PopupKind == 2 ? 2 : 1;
    const QPoint at(r.x() + r.width(), r.y() + r.height());
    m.Popup(at, Desktop().Windows().WindowFromPoint(at), Mode == 2 ? psmHotkey : psmAutotext);
    Wnd.DoLog(QStringLiteral("Popup shown"), lmPopups);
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

void TCursorPopup::PopupItemClick(TCustomVekData* Item)
{
    if (!Item)
        return;
    if (fState)
        fState->Executed = true;
    const HWND target = Wnd.Input.GetWndBeforePopup();
    if (target && Desktop().Windows().IsWindow(target)) {
        ForceForegroundWindow(target, false);
    } else {
        // The window the popup was for is gone: nothing is typed anywhere else.
        Wnd.DoLog(QStringLiteral("CursorPopup: the target window is gone; nothing inserted"), lmPopups);
        return;
    }
    Wnd.DoLog(QStringLiteral("CursorPopup: %1").arg(quint32(target), 8, 16, QLatin1Char('0')), lmPopups);
    if (Item->IsPhraseLike()) {
        // Modifiers held with the click; the popup modifier and those of the execute
        // key belong to choosing, not to what is done with the choice.
        std::uint8_t mods = Wnd.Input.HookModifiers & (msShift | msCtrl);
        for (const TExShortcut word : {ShortcutModifier(Wnd.Settings.PopupModifier), TExShortcut(Wnd.Settings.ExecKey)}) {
            std::uint8_t key = 0, state = 0;
            HotkeyToModifierState(word, key, state);
            mods &= std::uint8_t(~state);
        }
        if (mods == (msShift | msCtrl)) {
            CopyDataToClipboard(Item, false);
            return;
        }
        if (mods == msCtrl) {
            CopyDataToClipboard(Item, true);
            return;
        }
        if (mods == msShift)
            Wnd.Input.NoFormatNext = true;
    }
    ExecPopupItem(Item);
}

void TCursorPopup::ExecPopupItem(TCustomVekData* Item)
{
    if (Wnd.Input.HotkeyPopup)
        Wnd.Input.PostExecPhrase(Item, false);
    else
        Wnd.Input.ExecPhraseInsert(Item, false);
}

void TCursorPopup::CopyDataToClipboard(TCustomVekData* Item, bool WithFormats)
{
    if (!Item)
        return;
    QString text;
    QByteArray rtf, html;
    QImage picture;
    if (auto* v = dynamic_cast<TVekVariable*>(Item)) {
        text = QString::number(v->Value());
        WithFormats = true; // a value has no formats: the balloon says it was copied
    } else if (auto* ph = dynamic_cast<TVekPhrase*>(Item)) {
        text = ph->GetPlainText(true);
        if (WithFormats) {
            rtf = ph->RichTextField().toUtf8();
            html = ph->HTMLText().toUtf8();
            ph->GetGraphic(picture);
        }
    } else {
        return;
    }
    if (!SetDataToClipboard(text, rtf, html, picture)) {
        Wnd.DoLog(QStringLiteral("Copy to clipboard refused by the desktop: %1").arg(Item->Description()), lmUI);
        return;
    }
    Wnd.Input.LastData = Item;
    Wnd.Input.ShowInputBalloon(SafeFormat(FTLanguage().TranslateStr(WithFormats ? 2856 : 2857), {Item->Description()}), 9,
                     2000);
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
        if (level) {
            std::uint16_t k = vk::Escape;
            level->KeyDown(k, 0);
        } else {
            m.Hide(hrClosed);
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
        std::uint16_t k = Key;
        level->KeyDown(k, (mods & msCtrl) ? essCtrl : 0);
        PassOn = false;
        return true;
    }
    if ((Key == m.ExecuteKey || Key == vk::Return) && registered) {
        PassOn = false;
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
    return false;
}

namespace {

// How long a hint waits for a server's value; then the command shows no value.
constexpr int HintServiceLimitMs = 5000;

} // namespace

QString TCursorPopup::ServiceHintValue(const QString& Keyword, const QString& Args, bool& Known)
{
    CursorPopup();
    std::shared_ptr<THintValues> values = fState->HintValues;
    const QString key = Keyword + u' ' + Args;
    if (auto it = values->Entries.constFind(key); it != values->Entries.constEnd()) {
        // A value that came shows; a failed one shows nothing, as a failed command
        // inserts nothing; one still asked for is named until it comes.
        Known = it->State != THintValues::Pending;
        return it->Value;
    }
    QString why;
    const TPhraseExpander::TValueJob job =
        Wnd.Input.PhraseExpander() ? Wnd.Input.PhraseExpander()->ServiceValueJob(Keyword, Args, HintServiceLimitMs, why) : TPhraseExpander::TValueJob();
    if (!Wnd.Input.PhraseExpander())
        why = QStringLiteral("no macro language is installed");
    if (!job) {
        // Nothing to ask: no value, at once.
        values->Entries.insert(key, {THintValues::Failed, QString()});
        Wnd.DoLog(QStringLiteral("Popup hint of %1: no value (%2)").arg(Keyword, why), lmPopups);
        Known = true;
        return QString();
    }
    values->Entries.insert(key, {});
    Known = false;
    const std::weak_ptr<THintValues> weak = values;
    // The answer (or the end of the wait) fills the value in and shows the hint again.
    auto arrive = [this, weak, key, Keyword](bool Ok, const QString& Value, const QString& Error) {
        const std::shared_ptr<THintValues> v = weak.lock();
        if (!v || !v->Entries.contains(key) || v->Entries[key].State != THintValues::Pending)
            return;
        v->Entries[key] = {Ok ? THintValues::Done : THintValues::Failed, Ok ? Value : QString()};
        if (!Ok)
            Wnd.DoLog(QStringLiteral("Popup hint of %1: no value (%2)").arg(Keyword, Error), lmPopups);
        if (CursorPopupVisible())
            if (TExMenuItem* level = CursorPopup().CurrentMenu())
                level->HintTick();
    };
    QTimer::singleShot(HintServiceLimitMs, [arrive] {
        arrive(false, QString(), QStringLiteral("no answer within %1 ms").arg(HintServiceLimitMs));
    });
    std::thread([job, arrive] {
        QString value, error;
        bool ok = false;
        try {
            ok = job(value, error);
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [arrive, ok, value, error] { arrive(ok, value, error); }, Qt::QueuedConnection);
    }).detach();
    return QString();
}

QString TCursorPopup::ExpandHintMacros(const QString& Text, TCustomVekData* Item)
{
    // Commands that compute from the text, the date, the program or what this computer
    // holds (environment, system, keyboard layout, clipboard, a text file). The directory
    // and the web services are asked on a worker thread: the hint names the command
    // until the value comes and then shows it.
    static const QStringList computing = {
        "asc",       "rnd",       "calc",      "datetime",        "date",           "time",     "length",
        "substr",    "trim",      "trimleft",  "trimright",       "replace",        "pos",      "lowercase",
        "uppercase", "lowercasefirst", "uppercasefirst", "vekversion", "decstr", "lastchars", "regexget",
        "regexpos",  "regexrep",  "env",       "os",              "getlayout",      "insertclipboard", "textfile"};
    auto* data = dynamic_cast<TVekData*>(Item);
    QString out;
    qsizetype i = 0;
    while (i < Text.size()) {
        const qsizetype start = Text.indexOf(QLatin1String("{#"), i);
        if (start < 0) {
            out += Text.mid(i);
            break;
        }
        out += Text.mid(i, start - i);
        int depth = 0;
        qsizetype end = start;
        for (; end < Text.size(); ++end) {
            if (Text[end] == QLatin1Char('{'))
                ++depth;
            else if (Text[end] == QLatin1Char('}') && --depth == 0)
                break;
        }
        if (end >= Text.size()) {
            out += Text.mid(start);
            break;
        }
        const QString body = Text.mid(start + 2, end - start - 2);
        const qsizetype blank = body.indexOf(QLatin1Char(' '));
        const QString keyword = (blank < 0 ? body : body.left(blank)).toLower();
        const QString args = blank < 0 ? QString() : ExpandHintMacros(body.mid(blank + 1), Item);
        QString result;
        bool shown = false;
        if (data && (keyword == QLatin1String("autotext") || keyword == QLatin1String("prefix") ||
                     keyword == QLatin1String("postfix"))) {
            result = keyword == QLatin1String("autotext") ? data->LastExecAutotext()
                     : keyword == QLatin1String("prefix") ? data->LastExecPrefix()
                                                          : data->LastExecPostfix();
            shown = true;
        } else if (keyword == QLatin1String("insert") && Wnd.PhraseData) {
            // One phrase or one variable under the abbreviation; anything else is named.
            QList<TVekData*> found;
            Wnd.PhraseData->FindAutotext(args.section(QLatin1Char(' '), 0, 0), &found, true);
            if (found.size() == 1) {
                if (auto* v = dynamic_cast<TVekVariable*>(found.first())) {
                    result = QString::number(v->Value());
                    shown = true;
                } else if (auto* ph = dynamic_cast<TVekPhrase*>(found.first())) {
                    result = ph->GetPlainText(false);
                    shown = true;
                }
            }
        } else if (keyword == QLatin1String("adldap") || keyword == QLatin1String("translate") ||
                   keyword == QLatin1String("langdetect")) {
            result = ServiceHintValue(keyword, args, shown);
        } else if (computing.contains(keyword)) {
            QString r;
            Wnd.Input.ParseMacros(0, QStringLiteral("{#") + keyword + (args.isEmpty() ? QString() : QStringLiteral(" ") + args) +
                               QStringLiteral("}"),
                        255, nullptr, QString(), false, 0, QString(), QString(), false, r);
            result = r;
            shown = true;
        }
        out += shown ? result : QStringLiteral("[") + keyword + QStringLiteral("]");
        i = end + 1;
    }
    return out;
}

// ---- Questions, the position menu and the entry context menu --------------------------------

int TCursorPopup::AskOverPopup(const QString& Text, const QString& Caption, int Flags)
{
    // The popup's keys are the hook's while they are registered: the question gets
    // them back while it asks, and the popup keeps showing meanwhile.
    TExPopupMenu& m = CursorPopup();
    const bool hideOnDeactivate = m.HideOnDeactivate;
    m.HideOnDeactivate = false;
    HKEngine().hke_UnregisterHotkeys(nullptr);
    const int answer = ShowMessageBox(Text, Caption, Flags);
    m.HideOnDeactivate = hideOnDeactivate;
    if (m.PopupVisible() && RegisterPopupKeys(m) == 6) {
        RegisterPopupShortcuts();
        if (Wnd.Input.HotkeyPopup || fState->Navigated)
            HKEngine().hke_RegisterHotkey(vk::Delete, nullptr);
    }
    const HWND target = Wnd.Input.GetWndBeforePopup();
    if (target && Desktop().Windows().IsWindow(target))
        ForceForegroundWindow(target, false);
    return answer;
}

void TCursorPopup::DeleteSelectedPopupItem()
{
    TExPopupMenu& m = CursorPopup();
    TExMenuItem* level = m.CurrentMenu();
    TExMenuItem* sel = level ? level->SelectedItem() : nullptr;
    auto* item = sel ? static_cast<TCustomVekData*>(sel->Data) : nullptr;
    if (!item)
        return;
    const int answer = AskOverPopup(FTLanguage().TranslateStr(821), FTLanguage().TranslateStr(824),
                                    mbYesNo | mbDefButton2);
    if (answer != mrYes)
        return;
    if (!item->CheckCanChange(false, false)) {
        Wnd.DoLog(QStringLiteral("CursorPopup: %1 may not be deleted").arg(item->Description()), lmPopups);
        return;
    }
    Wnd.DoLog(QStringLiteral("CursorPopup: deleting %1").arg(item->Description()), lmPopups);
    // The file tells the main window, which takes the entry out of the popup.
    item->Delete(false);
}

void TCursorPopup::CursorPopupMoved()
{
    TExPopupMenu& m = CursorPopup();
    const QPoint at = m.PopupPosition;
    // Yes: every popup opens at this place from now on; no: this place stands in for a
    // caret that cannot be found.
    if (AskOverPopup(FTLanguage().TranslateStr(2245), FTLanguage().TranslateStr(840), mbYesNo) == mrYes) {
        Wnd.Settings.PopupPositionMode = 4;
        Wnd.Settings.PopupFixedX = at.x();
        Wnd.Settings.PopupFixedY = at.y();
        m.PopupPositionMode = 4;
        m.PopupFixedX = at.x();
        m.PopupFixedY = at.y();
        Wnd.DoLog(QStringLiteral("Popup position fixed at %1, %2").arg(at.x()).arg(at.y()), lmPopups);
    } else {
        CaretMemory().FixedPopupRect = QRect(at, QSize(0, 0));
    }
}

void TCursorPopup::AskPopupHints()
{
    if (AskOverPopup(FTLanguage().TranslateStr(969), FTLanguage().TranslateStr(840), mbYesNo) !=
        mrYes)
        return;
    Wnd.Settings.DoFloatingHints = !Wnd.Settings.DoFloatingHints;
    Wnd.Settings.DoPopupHints = !Wnd.Settings.DoPopupHints;
    CursorPopup().SetShowItemHints(Wnd.Settings.DoPopupHints);
    if (!Wnd.Settings.DoPopupHints)
        CursorPopup().HideHint();
}

namespace {

// A small menu of commands beside the popup (no info line, no extra column).
TExPopupMenu& NewCommandMenu(std::unique_ptr<TExPopupMenu>& Slot, const QString& Name)
{
    Slot = std::make_unique<TExPopupMenu>();
    Slot->setObjectName(Name);
    Slot->ShowInfo = false;
    Slot->ShowAddStr = false;
    return *Slot;
}

// A menu text of the language library without its keyboard marks ("Open &Folder"
// reads "Open Folder"; "&&" is one "&"): these menus paint their texts as they are.
QString WithoutMnemonic(const QString& Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        if (Text[i] == u'&' && i + 1 < Text.size())
            ++i;
        out += Text[i];
    }
    return out;
}

TExMenuItem* MenuEntry(TExPopupMenu& Menu, const QString& Name, int TextNo, std::function<void()> Action)
{
    auto* e = TExMenuItem::NewExMenuItem(0, WithoutMnemonic(FTLanguage().TranslateStr(TextNo)));
    e->Name = Name;
    e->OnClick = [Action = std::move(Action)](TExMenuItem*) { Action(); };
    Menu.Items()->Add(e);
    return e;
}

} // namespace

TExPopupMenu& TCursorPopup::PositionMenu()
{
    TCursorPopupState& s = *(CursorPopup(), fState);
    if (s.PositionMenu)
        return *s.PositionMenu;
    TExPopupMenu& pm = NewCommandMenu(s.PositionMenu, QStringLiteral("CursorPosPopup"));
    static const char* const names[] = {"PosAutomaticMenu", "PosBelowMenu", "PosAboveMenu", "PosCursorMenu",
                                        "PosFixedMenu"};
    for (int mode = 0; mode <= 4; ++mode) {
        TExMenuItem* e = MenuEntry(pm, QLatin1String(names[mode]), 2770 + mode, [this, mode] {
            Wnd.Settings.PopupPositionMode = mode;
            CursorPopup().PopupPositionMode = mode;
        });
        e->SetCheckable(true);
        e->SetGroupIndex(1);
        e->Tag = mode;
    }
    MenuEntry(pm, QStringLiteral("PosDefaultSizeMenu"), 2775, [this] {
        Wnd.Settings.SetMaxPopupDescLength(DefaultPopupDescLength);
        Wnd.Settings.SetMaxPopupItems(DefaultPopupItems);
        CursorPopup().MaxCaptionLength = DefaultPopupDescLength;
        CursorPopup().MaxItems = DefaultPopupItems;
    });
    return pm;
}

void TCursorPopup::ShowPositionMenu(QPoint At)
{
    TExPopupMenu& pm = PositionMenu();
    for (TExMenuItem* e = pm.Items()->FirstChild(); e; e = e->NextMenu()) {
        if (e->Checkable()) {
            e->SetChecked(e->Tag == Wnd.Settings.PopupPositionMode);
            if (e->Tag == 4)
                e->SetItemVisible(Wnd.Settings.doHidden);
        } else {
            e->SetItemVisible(Wnd.Settings.maxPopupDescLength != DefaultPopupDescLength ||
                              Wnd.Settings.MaxPopupItems != DefaultPopupItems);
        }
    }
    pm.Popup(At, Desktop().Windows().WindowFromPoint(At), psmPlain);
}

TExPopupMenu& TCursorPopup::DataMenu()
{
    TCursorPopupState& s = *(CursorPopup(), fState);
    if (s.DataMenu)
        return *s.DataMenu;
    TExPopupMenu& dm = NewCommandMenu(s.DataMenu, QStringLiteral("DataPopup"));
    MenuEntry(dm, QStringLiteral("CopyDataMenu"), 2871, [this] { CopyDataToClipboard(Wnd.Input.IgnoredPhrase, true); });
    MenuEntry(dm, QStringLiteral("CopyDataNoFormatMenu"), 2872,
              [this] { CopyDataToClipboard(Wnd.Input.IgnoredPhrase, false); });
    MenuEntry(dm, QStringLiteral("DataPasteMenu"), 2877, [this] {
        TCustomVekData* item = Wnd.Input.IgnoredPhrase;
        if (!item)
            return;
        ClosePopup();
        const HWND target = Wnd.Input.GetWndBeforePopup();
        if (!target || !Desktop().Windows().IsWindow(target)) {
            Wnd.DoLog(QStringLiteral("CursorPopup: the target window is gone; nothing inserted"), lmPopups);
            return;
        }
        ForceForegroundWindow(target, false);
        ExecPopupItem(item);
    });
    const std::pair<const char*, TPhraseLinkAction> links[] = {{"OpenPathMenu", TPhraseLinkAction::Open},
                                                               {"OpenFolderMenu", TPhraseLinkAction::ShowFolder},
                                                               {"OpenDomainMenu", TPhraseLinkAction::OpenDomain}};
    for (int i = 0; i < 3; ++i)
        MenuEntry(dm, QLatin1String(links[i].first), 3814 + i, [this, action = links[i].second] {
            const TPhraseLink link = FindPhraseLink(Wnd.Input.IgnoredPhrase);
            ClosePopup();
            QString error;
            if (!OpenPhraseLink(link, action, &error)) {
                Wnd.DoLog(QStringLiteral("Cannot open \"%1\": %2").arg(link.Found, error), lmPopups, true);
                Wnd.Input.ShowInputBalloon(error, 0, 3000);
            }
        });
    return dm;
}

void TCursorPopup::ShowDataMenu(TCustomVekData* Item, QPoint At)
{
    if (!Item)
        return;
    Wnd.Input.IgnoredPhrase = Item;
    TExPopupMenu& dm = DataMenu();
    const TPhraseLink link = FindPhraseLink(Item);
    const TPhraseLinkAction actions[] = {TPhraseLinkAction::Open, TPhraseLinkAction::ShowFolder,
                                         TPhraseLinkAction::OpenDomain};
    for (int i = 0; i < 3; ++i)
        dm.Items()->Child(3 + i)->SetItemVisible(OffersPhraseLinkAction(link, actions[i]));
    dm.Popup(At, Desktop().Windows().WindowFromPoint(At), psmPlain);
}

// ---- The phrase choice menu of a phrase being inserted ----------------------------------------

TExMenuItem* TCursorPopup::ShowChoiceMenu(TExPopupMenu& Menu)
{
    TCursorPopupState& s = *(CursorPopup(), fState);
    if (s.Choice || Menu.Items()->ChildCount() == 0)
        return nullptr;
    ApplyPopupSettings(Menu);
    PlayEventSound(1);
    const HWND target = Wnd.Input.GetWndBeforePopup();
    if (!target || !Desktop().Windows().IsWindow(target)) {
        Wnd.DoLog(QStringLiteral("Choice menu: the target window is gone"), lmPopups);
        return nullptr;
    }
    ForceForegroundWindow(target, false);
    // The target settles in front before its caret is read.
    IClock& clock = Desktop().Clock();
    const qint64 end = clock.TickCount() + ChoiceMenuSettleMs;
    while (clock.TickCount() < end) {
        QCoreApplication::processEvents();
        clock.Sleep(1);
    }
    const QRect r = GetPopupRect(false);
    Menu.SetNoOverlapRect(r);
    Menu.SetUseNoOverlapRect(true);
    Menu.OnHide = [](TExPopupMenu*, THideReason) { HKEngine().hke_UnregisterHotkeys(nullptr); };
    s.Choice = &Menu;
    s.Navigated = false;
    s.ShortcutKey = 0;
    s.ShortcutMods = 0;
    RegisterPopupKeys(Menu);
    // A deliberate choice: Enter takes the selected entry from the start.
    HKEngine().hke_RegisterHotkey(vk::Return, nullptr);
    RegisterPopupShortcuts();
    Wnd.DoLog(QStringLiteral("Choice menu shown"), lmPopups);
    const QPoint at(r.x() + r.width(), r.y() + r.height());
    TExMenuItem* chosen = Menu.PopupModal(at.x(), at.y(), Desktop().Windows().WindowFromPoint(at), psmAutotext);
    s.Choice = nullptr;
    HKEngine().hke_UnregisterHotkeys(nullptr);
    return chosen && chosen->Data ? chosen : nullptr;
}
