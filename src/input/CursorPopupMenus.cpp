// The cursor popup's own menus and questions: a question asked over the popup, deleting
// the selected entry's phrase, the position menu, the entry context menu, and the phrase
// choice menu of a phrase being inserted.

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/CaretPos.h"
#include "input/CursorPopupInternal.h"
#include "input/ExPopupMenu.h"
#include "input/HKEngineU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "input/PhraseLinks.h"
#include "model/VekFolder.h"
#include "platform/VirtualKeys.h"

#include <QCoreApplication>
#include <memory>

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
    if (m.PopupVisible())
        RegisterSteeringKeys(m);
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
    Wnd.Settings.SetDoPopupHints(!Wnd.Settings.DoPopupHints);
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
    Menu.OnHide = [this](TExPopupMenu* p, THideReason) { LetGoOfKeys(p); };
    s.Choice = &Menu;
    s.Navigated = false;
    s.ShortcutKey = 0;
    s.ShortcutMods = 0;
    // A deliberate choice: Enter takes the selected entry from the start (a popup's
    // keys hold it), and what the user types searches the menu.
    RegisterPopupKeys(Menu);
    RegisterPopupShortcuts();
    s.TakesTyping = true;
    s.TypingKey = 0;
    RegisterTypingKeys();
    Wnd.DoLog(QStringLiteral("Choice menu shown"), lmPopups);
    const QPoint at(r.x() + r.width(), r.y() + r.height());
    TExMenuItem* chosen = Menu.PopupModal(at.x(), at.y(), Desktop().Windows().WindowFromPoint(at), psmAutotext);
    // Hidden by now, and its keys let go on the way.
    if (s.Choice == &Menu)
        LetGoOfKeys(&Menu);
    return chosen && chosen->Data ? chosen : nullptr;
}
