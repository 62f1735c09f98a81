// The cursor popup's entries: the entries made for phrases and folders (and the new-phrase
// entry of a folder), the phrases a popup leaves out, showing the popup with a list of
// phrases, and what a chosen entry does (executing its phrase or copying it to the
// clipboard).

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/CursorPopupInternal.h"
#include "input/ExPopupMenu.h"
#include "input/FolderMenu.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <memory>
#include <optional>

namespace {

bool HasListedAncestor(TCustomVekData* item, const QList<TCustomVekData*>& list)
{
    for (TCustomVekData* p = item->ParentData(); p; p = p->ParentData())
        if (list.contains(p))
            return true;
    return false;
}

} // namespace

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
    // One popup at a time: a menu of the shell that shows goes (with its keys) first.
    if (Wnd.Input.HideShellPopups)
        Wnd.Input.HideShellPopups();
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
