#include "app/TrayActions.h"

#include "app/ItemCommands.h"
#include "app/ShellInternal.h"
#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/ProgramBlock.h"
#include "core/VekDialogs.h"
#include "input/ClipboardUtils.h"
#include "input/ExPopupMenu.h"
#include "input/ExShortcuts.h"
#include "macros/MacroOptions.h"
#include "input/FloatingToolbars.h"
#include "input/FolderMenu.h"
#include "input/HKEngineU.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroScan.h"
#include "macros/Macros.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/Desktop.h"
#include "platform/VirtualKeys.h"

#include <array>

namespace {

TShellUi& Ui(TvekMWnd4& W)
{
    return W.Shell->Env.Ui;
}

// The tray popup's entries act like those of the cursor popup; a folder's new-phrase
// entry opens the manager with a new phrase in that folder.
TFolderMenuEvents TrayMenuEvents(TvekMWnd4& W)
{
    TFolderMenuEvents e;
    e.OnItemClick = [&W](TExPopupMenu*, TCustomVekData* Item) { W.Popup.PopupItemClick(Item); };
    e.OnInsertMenuClick = [&W](TExPopupMenu*, TCustomVekFolder* Folder) {
        IManagerWindow* m = Ui(W).Manager;
        if (!m)
            return;
        m->ShowItem(Folder);
        m->OperateControl({QStringLiteral("NewPhraseAct")}, true);
    };
    return e;
}

// A new phrase at the end of the main phrase file from what the clipboard holds.
void NewPhraseFromClipboard(TvekMWnd4& W)
{
    TVekMainFile* main = W.PhraseData;
    TCustomVekFolder* file = main ? main->GetMainFile() : nullptr;
    const TClipboardContent c = GetDataFromClipboard(false, true);
    if (!file || c.Text.isEmpty()) {
        W.DoLog(QStringLiteral("New phrase from the clipboard: nothing to make it from"), lmUI);
        return;
    }
    auto* phrase = dynamic_cast<TVekPhrase*>(file->InsertNew(file->LastChild(), VekDataTypes::Phrase,
                                                             DescriptionFromText(c.Text, W.Settings.maxDescLength),
                                                             main->UserName(), true));
    if (!phrase)
        return;
    phrase->SetData(c.Text, QString::fromLatin1(c.RTF), QString::fromUtf8(c.HTML), nullptr, nullptr, QString(),
                    QString(), QString());
    W.Input.LastData = phrase;
    if (Ui(W).Manager)
        Ui(W).Manager->ShowItem(phrase);
}

void MacroBalloonStep(TMacroContext& ctx, const QString&, const QString& arguments)
{
    TvekMWnd4* w = ctx.Window();
    if (!w || !w->Shell)
        return;
    TMacroBalloonOptions o = ParseMacroBalloonOptions(arguments);
    // Text and title are shown as expanded now; the click macro stays as written.
    o.Text = MacroScan::ResolveEscapes(ctx.ExpandNested(o.Text, QStringLiteral("balloon")));
    o.Title = MacroScan::ResolveEscapes(ctx.ExpandNested(o.Title, QStringLiteral("balloon")));
    ShowMacroBalloon(*w, o);
}

} // namespace

TMacroBalloonOptions ParseMacroBalloonOptions(const QString& Params)
{
    static const std::array<QString, 3> options{QStringLiteral("-text "), QStringLiteral("-title "),
                                                QStringLiteral("-onclick ")};
    std::array<QString, 3> values;
    QString rest = Params;
    for (qsizetype p = rest.size() - 1; p >= 0; --p) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            const QString& o = options[i];
            if (!OptionNameAt(rest, p, o))
                continue;
            values[i] = ResolveOptionEscapes(rest.mid(p + o.size()).trimmed());
            rest.truncate(p);
            break;
        }
    }
    TMacroBalloonOptions r{values[0], values[1], values[2]};
    if (r.Text.isEmpty())
        r.Text = ResolveOptionEscapes(rest);
    return r;
}

void ShowMacroBalloon(TvekMWnd4& W, const TMacroBalloonOptions& Options)
{
    ITrayService* tray = Ui(W).Tray;
    if (!tray || Options.Text.isEmpty())
        return;
    const QString title =
        Options.Title.isEmpty() ? QString::fromLatin1(TProgramBlock::ApplicationTitle) : Options.Title;
    W.Shell->BalloonKind = bkMacro;
    W.Shell->BalloonText = Options.Text;
    W.Shell->BalloonMacro = Options.OnClick;
    tray->ShowBalloon(title, Options.Text, 2000);
}

void TrayIconBalloonClick(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    if (Ui(W).Tray)
        Ui(W).Tray->ClearBalloon();
    IManagerWindow* manager = Ui(W).Manager;
    W.DoLog(QStringLiteral("Balloon clicked, kind %1").arg(sh.BalloonKind), lmUI);
    switch (sh.BalloonKind) {
    case bkMacro:
        if (W.Input.HookModifiers & msCtrl) {
            SetDataToClipboard(sh.BalloonText, {}, {}, {});
        } else if (!sh.BalloonMacro.isEmpty()) {
            // DoExecText brings the window that was in front back first.
            sh.DoExecText(sh.BalloonMacro);
        }
        break;
    case bkStartup:
    case bkCopied:
        if (manager)
            manager->OpenMain();
        break;
    case bkNewFromSelection:
        // Nothing was selected: the guide leads the user through a new phrase of its
        // own in the file the balloon was about (the main phrase file when that is gone).
        if (manager && W.PhraseData && !W.PhraseData->AllFilesReadOnly()) {
            TCustomVekData* target = W.Input.LastData ? W.Input.LastData : W.PhraseData->GetMainFile();
            if (target && !manager->NewPhraseWizard(target, QString()))
                W.DoLog(QStringLiteral("New phrase guide: the manager could not be shown"), lmUI);
        }
        break;
    case bkWaitingPhrase:
        if (W.Input.HintedItem)
            W.Input.LastData = W.Input.HintedItem;
        EditLastData(W);
        break;
    case bkImported:
        if (manager) {
            W.Input.LastData = manager->SelectedItem();
            manager->ShowItem(W.Input.LastData);
            ShowNodeBubble(W, W.Input.LastData, 0);
        }
        break;
    default:
        break;
    }
}

void EditLastData(TvekMWnd4& W)
{
    if (!W.PhraseData || W.PhraseData->AllFilesReadOnly() || !Ui(W).Manager)
        return;
    Ui(W).Manager->ShowItem(W.Input.LastData);
}

void ShowNodeBubble(TvekMWnd4& W, TCustomVekData* Data, int Kind)
{
    IManagerWindow* m = Ui(W).Manager;
    if (!m || !Data || !m->IsShown() || !W.Input.IsOwnWindowForeground())
        return;
    const QRect r = m->ItemScreenRect(Data);
    if (!r.isValid())
        return;
    if (Kind == 0)
        ShowHelpBalloon(r, ShellText(2211), false, -1);
    else if (Kind == 1)
        m->ShowPhraseGuideBubble(r, ShellText(2212));
    else if (Kind == 3)
        ShowHelpBalloon(r, ShellText(2825), true, 28);
}

void TrayIconMouseUp(TvekMWnd4& W, int Button, std::uint8_t Mods, QPoint At)
{
    if (!W.Shell->Created)
        return;
    if (W.Input.fisPasting)
        W.Input.SetPasteCanceled(true);
    IManagerWindow* manager = Ui(W).Manager;
    if ((Mods & msCtrl) && Button == 0) {
        W.Shell->SetDisabled(!W.Input.fIsDisabled);
        return;
    }
    if (Mods & msShift) {
        if (Button != 1)
            EditLastData(W);
        return;
    }
    if (Button == 1) {
        // The right button's menu is the icon's own; it acts on the phrase just inserted.
        if (W.Input.lastPopup == 0 && W.Input.LastData)
            W.Input.IgnoredPhrase = W.Input.LastData;
        return;
    }
    if ((manager && manager->IsShown()) || W.Input.IsLoadingOrSaving() || W.Shell->isTmpDisabled) {
        if (manager && manager->IsShown())
            manager->BringToFront();
        return;
    }
    if (Button != 0 || !W.PhraseData)
        return;
    QList<TCustomVekData*> list;
    W.PhraseData->GetPopupFirstLevel(list);
    ShowTrayPhrasePopup(W, At, list);
}

TExPopupMenu& TrayPopup(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    if (sh.TrayPopup)
        return *sh.TrayPopup;
    sh.TrayPopup = std::make_unique<TExPopupMenu>();
    TExPopupMenu& m = *sh.TrayPopup;
    m.setObjectName(QStringLiteral("TrayPopup"));
    m.OnPopup = [&W](TExPopupMenu* p) {
        p->ResetAllFilters();
        // Opened by the mouse the menu takes no keys but Esc, from the desktop while it
        // shows; opened by its hotkey it takes the keyboard (TrayPopupHotkey).
        HKEngine().hke_RegisterHotkey(vk::Escape, nullptr);
        W.Input.lastPopup = 2;
        W.Input.HotkeyPopup = false;
        W.Input.FoundItems.clear();
    };
    m.OnHide = [&W](TExPopupMenu* p, THideReason) {
        W.Popup.LetGoOfKeys(p);
        // The user may have widened the menu.
        if (p->MaxCaptionLength != W.Settings.maxPopupDescLength)
            W.Settings.SetMaxPopupDescLength(p->MaxCaptionLength);
    };
    m.OnSubMenuPopup = [](TExPopupMenu*, TExMenuItem* Level) {
        auto* folder = Level ? dynamic_cast<TCustomVekFolder*>(static_cast<TCustomVekData*>(Level->Data)) : nullptr;
        if (!folder || folder->DataType() == VekDataTypes::ExtendedFile || !folder->ShowInsertMenu()
            || Level->StaticCount() == 0)
            return;
        Level->GetStaticItem(Level->StaticCount() - 1)->SetCaption(0, ShellText(712));
    };
    m.OnQuickSearch = &EntrySearchText;
    W.Popup.BindPopupDrag(m);
    return m;
}

void ShowTrayPhrasePopup(TvekMWnd4& W, QPoint At, const QList<TCustomVekData*>& List)
{
    TExPopupMenu& m = TrayPopup(W);
    m.Hide(hrReshow);
    m.Items()->Clear();
    m.Items()->Data = nullptr;
    W.Popup.ApplyPopupSettings(m);
    m.HideOnDeactivate = true;
    // No item shortcuts: by the mouse no keys reach it, and by its hotkey the arrows,
    // Enter and typed search steer it.
    m.ClearStaticHotkeys();
    m.StaticHotkeyPosition = -1;
    m.ShowInfo = false;
    const TFolderMenuEvents events = TrayMenuEvents(W);
    // Each entry goes first, walking the list from its end: the menu keeps its order.
    for (qsizetype i = List.size() - 1; i >= 0; --i) {
        TCustomVekData* item = List[i];
        TExMenuItem* e = GenMenuItem(item, events);
        if (!e)
            continue;
        UpdatePopupItem(e, item, events);
        if (auto* folder = dynamic_cast<TCustomVekFolder*>(item))
            NewFolderMenu(folder, e, QString(), QString(), true, events);
        m.Items()->InsertAfter(nullptr, e);
    }
    // One popup at a time: a cursor popup that shows goes (with its keys) first.
    W.Input.CloseCursorPopup();
    W.DoLog(QStringLiteral("Tray popup shown"), lmPopups);
    m.Popup(At, 0, psmPlain);
}

void ShowNewPhraseMenuItem(TvekMWnd4& W, bool Show)
{
    TShell& sh = *W.Shell;
    TExMenuItem* root = TrayPopup(W).Items();
    if (Show) {
        if (sh.NewPhraseMenu)
            return;
        auto* e = TExMenuItem::NewExMenuItem(0, ShellText(713));
        e->Name = QStringLiteral("NewPhraseMenu");
        e->OnClick = [&W](TExMenuItem*) { NewPhraseFromClipboard(W); };
        const int n = root->StaticCount();
        const bool firstIsSeparator = n > 0 && TExMenuItem::IsSeparatorItem(root->GetStaticItem(0));
        if (n == 0 || (n == 1 && firstIsSeparator))
            root->StaticAdd(e);
        else
            root->StaticInsert(firstIsSeparator ? 1 : 0, e);
        sh.NewPhraseMenu = e;
        if (W.Settings.NewPhraseHotkey)
            e->SetCaption(1, HotkeyToText(W.Settings.NewPhraseHotkey));
        return;
    }
    if (!sh.NewPhraseMenu)
        return;
    root->StaticClear();
    sh.NewPhraseMenu = nullptr;
}

void HideTrayPhrasePopup(TvekMWnd4& W)
{
    if (W.Shell->TrayPopup)
        W.Shell->TrayPopup->Hide(hrClosed);
}

void TrayPopupHotkey(TvekMWnd4& W)
{
    if (!W.PhraseData)
        return;
    // At the caret of the window in front (the popup's place rules find it, or their
    // fall-back), where the chosen phrase goes.
    const QRect caret = W.Popup.GetPopupRect(false);
    QList<TCustomVekData*> list;
    W.PhraseData->GetPopupFirstLevel(list);
    ShowTrayPhrasePopup(W, QPoint(caret.x() + caret.width(), caret.y() + caret.height()), list);
    // The window in front keeps the activation: the menu takes the keyboard as the
    // cursor popup does, with its first entry selected, until it hides.
    TExPopupMenu& m = TrayPopup(W);
    if (!m.PopupVisible())
        return;
    if (m.Items()->Window())
        m.Items()->Select(m.Items()->FirstVisibleItem(), false, false, true);
    W.Popup.TakeKeyboardFor(m);
}

void InstallTrayActions(TvekMWnd4& W)
{
    ITrayService* tray = Ui(W).Tray;
    if (tray) {
        tray->OnBalloonClick = [&W] { TrayIconBalloonClick(W); };
        tray->OnMouseUp = [&W](int Button, std::uint8_t Mods, QPoint At) { TrayIconMouseUp(W, Button, Mods, At); };
    }
    RegisterMacroStep(TVekMacroType::mtInline, u"balloon", &MacroBalloonStep);
    W.Input.HideShellPopups = [&W] { HideTrayPhrasePopup(W); };
    W.Input.EscapeKey = [&W] {
        HideTrayPhrasePopup(W);
        if (W.Shell->Toolbars)
            W.Shell->Toolbars->HideFloatingSubPopups();
    };
    W.Input.OutsideClick = [&W](bool OwnWindow) {
        // A click on the icon itself is the one that opens the tray menu.
        ITrayService* t = W.Shell->Env.Ui.Tray;
        const QPoint at = W.Input.LastMousePos;
        if (t && t->IconRect().contains(at))
            return;
        if (W.Shell->TrayPopup && !W.Shell->TrayPopup->ContainsPoint(at))
            W.Shell->TrayPopup->Hide(hrClosed);
        // The toolbars' submenus open from the toolbars, which are windows of the program.
        if (W.Shell->Toolbars && !OwnWindow)
            W.Shell->Toolbars->HideFloatingSubPopups();
    };
}
