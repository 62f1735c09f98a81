#include "app/ToolbarActions.h"

#include "app/ShellInternal.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/ExPopupMenu.h"
#include "input/FloatingToolbars.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

void InstallFloatingToolbars(TvekMWnd4& W)
{
    TShell& sh = *W.Shell;
    if (!sh.Main)
        return;
    sh.Toolbars = std::make_unique<TFloatingToolbars>(*sh.Main);
    TFloatingToolbars& t = *sh.Toolbars;
    t.Events.OnItemClick = [&W](TExPopupMenu*, TCustomVekData* Item) {
        W.DoLog(QStringLiteral("ToolbarPopup: %1").arg(quint32(W.Input.WndBeforePopup), 8, 16, QLatin1Char('0')),
                lmPopups);
        W.Popup.PopupItemClick(Item);
    };
    t.Events.OnInsertMenuClick = [&W](TExPopupMenu*, TCustomVekFolder* Folder) {
        if (IManagerWindow* m = W.Shell->Env.Ui.Manager) {
            m->ShowItem(Folder);
            m->OperateControl({QStringLiteral("NewPhraseAct")}, true);
        }
    };
    t.ApplySettings = [&W](TExPopupMenu& Menu) {
        W.Popup.ApplyPopupSettings(Menu);
        W.Popup.BindPopupDrag(Menu);
        Menu.HideOnDeactivate = false;
        // The toolbar's info line; its entries' hints follow the popups' hint switch.
        Menu.ShowInfo = W.Settings.DoFloatingHints;
        Menu.ClearStaticHotkeys();
        Menu.StaticHotkeyPosition = -1;
    };
    t.Text = [](int No) { return ShellText(No); };
    t.DefaultW = W.Settings.maxPopupDescLength > 0 ? W.Settings.maxPopupDescLength : 96;
    t.DefaultH = W.Settings.MaxPopupItems > 0 ? W.Settings.MaxPopupItems : 20;
    t.OnToolRestricted = [&W](TCustomVekFolder* Folder) {
        W.Input.IgnoredPhrase = Folder;
        W.Shell->ShowBalloon(ShellText(2859), 19, 2000);
    };
    t.OnToolbarCanClose = [&W](TCustomVekFolder*, bool& CanClose) {
        // The user is asked once; "do not ask again" keeps the answer.
        if (!W.Shell->AppClosing && IsNoticeEnabled(22) && ShowNotice(22) != mrYes)
            CanClose = false;
    };
    // Something dropped on a toolbar is not taken: a toolbar only gives its phrases.
    t.OnToolDrop = [&W](TCustomVekFolder* Folder, TExMenuItem*, const QMimeData*, Qt::DropAction& Effect) {
        Effect = Qt::IgnoreAction;
        W.DoLog(QStringLiteral("Drop on the toolbar of \"%1\": nothing is taken").arg(Folder->Description()), lmPopups);
    };
    auto edit = [&W](TCustomVekFolder* Folder) {
        if (IManagerWindow* m = W.Shell->Env.Ui.Manager)
            m->ShowItem(Folder);
    };
    t.OnEditPhraseClick = edit;
    t.OnEditAppsClick = edit;
    if (IManagerWindow* m = sh.Env.Ui.Manager) {
        m->OnPlaceOnDesktop = [&W](TCustomVekData* Item) { ToggleFolderToolbar(W, Item); };
        m->HasToolbar = [&W](const TCustomVekData* Item) {
            auto* folder = dynamic_cast<const TCustomVekFolder*>(Item);
            return folder && W.Shell->Toolbars && W.Shell->Toolbars->HasToolbar(folder);
        };
    }
    // The new-phrase entry of a folder in the cursor popup, as in a toolbar.
    W.Input.NewPhraseInFolder = [&W](TCustomVekFolder* Folder) {
        if (IManagerWindow* m = W.Shell->Env.Ui.Manager) {
            m->ShowItem(Folder);
            m->OperateControl({QStringLiteral("NewPhraseAct")}, true);
        }
    };
    W.Input.ForegroundAppChanged = [&W](const QString& AppExe, const QString& Title) {
        if (W.Shell->Toolbars)
            W.Shell->Toolbars->UpdateFloatsAppVisibility(AppExe, Title);
    };
}

void ToggleFolderToolbar(TvekMWnd4& W, TCustomVekData* Item)
{
    TFloatingToolbars* t = W.Shell->Toolbars.get();
    if (!t || !Item)
        return;
    auto* folder = dynamic_cast<TCustomVekFolder*>(Item);
    if (!folder)
        folder = Item->ParentData();
    if (!folder || folder->IsPhraseFile() || dynamic_cast<TVekMainFile*>(folder))
        return;
    if (t->HasToolbar(folder)) {
        t->CloseToolbar(folder, true);
        return;
    }
    const QPoint at = t->NextFreeFloatPos();
    t->CreateToolbar(folder, at.x(), at.y());
}
