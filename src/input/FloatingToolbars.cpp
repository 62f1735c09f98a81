#include "input/FloatingToolbars.h"

#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "core/XMLConfigFile.h"
#include "input/CaretPos.h"
#include "input/ExPopupMenu.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/Desktop.h"

#include <QDir>
#include <QFileInfo>

struct TFloatingToolbars::TToolbar {
    TCustomVekFolder* Folder = nullptr;
    TToolbarPlace Place;
    std::unique_ptr<TExPopupMenu> Popup;
    bool NeedUpdate = false;
    bool FirstShow = false; // made while toolbars were hidden
    bool Collapsed = false;
};

namespace {

void LogToolbar(const QString& Text)
{
    Logger().Add(Text, true, lmPopups);
}

// A popup goes later: its own notification or one of its windows' events may be what
// asks for its end.
void DisposePopup(std::unique_ptr<TExPopupMenu>& Popup)
{
    if (!Popup)
        return;
    Popup->OnHide = nullptr;
    Popup->Hide(hrClosed);
    Popup.release()->deleteLater();
}

bool OnDesktop(int X, int Y)
{
    if (!HasDesktop())
        return true;
    const QRect d = Desktop().Screens().DesktopRect();
    return !d.isValid() || d.contains(X, Y);
}

// Shows (or hides) each entry of Level by whether its item may be used in the
// application, recursively.
void ApplyAppVisibility(TExMenuItem* Level, const QString& AppExe, const QString& WndTitle)
{
    for (TExMenuItem* e = Level->FirstChild(); e; e = e->NextMenu()) {
        if (auto* d = dynamic_cast<TVekData*>(static_cast<TCustomVekData*>(e->Data)))
            e->SetItemVisible(d->CanPasteToApp(AppExe, WndTitle));
        ApplyAppVisibility(e, AppExe, WndTitle);
    }
}

} // namespace

TFloatingToolbars::TFloatingToolbars(TVekMainFile& Main) : fMain(Main) {}

TFloatingToolbars::~TFloatingToolbars()
{
    for (auto& t : fToolbars)
        if (t->Popup) {
            t->Popup->OnHide = nullptr;
            t->Popup.reset();
        }
}

TFloatingToolbars::TToolbar* TFloatingToolbars::Find(const TCustomVekFolder* Folder) const
{
    for (const auto& t : fToolbars)
        if (t->Folder == Folder)
            return t.get();
    return nullptr;
}

bool TFloatingToolbars::HasToolbar(const TCustomVekFolder* Folder) const
{
    return Find(Folder) != nullptr;
}

TExPopupMenu* TFloatingToolbars::ToolPopup(const TCustomVekFolder* Folder) const
{
    const TToolbar* t = Find(Folder);
    return t ? t->Popup.get() : nullptr;
}

QList<TCustomVekFolder*> TFloatingToolbars::Toolbars() const
{
    QList<TCustomVekFolder*> r;
    for (const auto& t : fToolbars)
        r << t->Folder;
    return r;
}

TToolbarPlace TFloatingToolbars::Place(const TCustomVekFolder* Folder) const
{
    const TToolbar* t = Find(Folder);
    return t ? t->Place : TToolbarPlace();
}

void TFloatingToolbars::TakePlace(TToolbar& T)
{
    TExPopupMenu* p = T.Popup.get();
    if (!p)
        return;
    if (p->PopupVisible() && p->Items()->Window()) {
        T.Place.X = p->Items()->Left();
        T.Place.Y = p->Items()->Top();
    }
    T.Place.W = p->MaxCaptionLength;
    T.Place.H = p->MaxItems;
    T.Collapsed = p->Collapsed();
}

void TFloatingToolbars::WriteDesktopFile()
{
    TXMLConfigFile* config = fMain.DesktopConfig();
    if (!config)
        return;
    // The data folder is made when something is first written to it.
    QDir().mkpath(QFileInfo(config->FileName()).absolutePath());
    try {
        config->UpdateFile();
    } catch (const std::exception& e) {
        LogToolbar(QStringLiteral("Error in SetUserToolbarPos -> %1").arg(QString::fromUtf8(e.what())));
    }
}

void TFloatingToolbars::Store(TToolbar& T, bool WriteFile)
{
    if (KeepsToolbarPlaceInDatabase(T.Folder)) {
        StoreDatabaseToolbarPlace(T.Folder, T.Place);
        return;
    }
    TXMLConfigFile* config = fMain.DesktopConfig();
    const QString path = ToolbarSettingsPath(T.Folder);
    if (!config || path.isEmpty())
        return;
    try {
        if (T.Place.Visible)
            WriteToolbarPlace(*config, path, T.Place);
        else
            RemoveToolbarPlace(*config, path);
    } catch (const std::exception& e) {
        LogToolbar(QStringLiteral("Error in SetUserToolbarPos -> %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    if (WriteFile)
        WriteDesktopFile();
}

void TFloatingToolbars::Rebuild(TToolbar& T)
{
    T.NeedUpdate = false;
    if (T.Popup) {
        TakePlace(T);
        DisposePopup(T.Popup);
    }
    T.Popup = std::make_unique<TExPopupMenu>();
    TExPopupMenu& p = *T.Popup;
    p.setObjectName(QStringLiteral("ToolPopup"));
    // The info line shows where the main window's settings say so (ApplySettings).
    p.ShowInfo = false;
    if (ApplySettings)
        ApplySettings(p);
    TCustomVekFolder* folder = T.Folder;
    auto text = [this](int No, const QString& Default) {
        const QString t = Text ? Text(No) : QString();
        return t.isEmpty() ? Default : t;
    };
    p.InfoMessage = text(707, QString());
    p.ResizeHintH = text(2243, QString());
    p.ResizeHintHmax = text(2244, QString());
    p.ResizeHintV = text(2241, QString());
    p.ResizeHintVmax = text(2242, QString());
    p.CanResize = true;
    p.HideOnSelect = false;
    p.HideOnDeactivate = false;
    p.SetToolbarMode(true);
    p.SetToolbarHint(folder->GetDataPath(QStringLiteral(" \u00BB ")));
    p.SetToolCaption(QStringLiteral("  ") + folder->Description() + (CaptionSuffix ? text(2847, QString()) : QString()));
    p.MaxCaptionLength = T.Place.W > 0 ? T.Place.W : DefaultW;
    p.MaxItems = T.Place.H > 0 ? T.Place.H : DefaultH;
    p.SetToolTitleMenuText(50, text(2775, p.ToolTitleMenuText(50)));
    p.SetToolTitleMenuText(52, text(2866, p.ToolTitleMenuText(52)));
    p.SetToolTitleMenuText(53, text(2867, p.ToolTitleMenuText(53)));
    p.SetToolTitleMenuText(55, text(2870, p.ToolTitleMenuText(55)));
    p.SetToolTitleMenuVisible(56, static_cast<bool>(OnEditPhraseClick));
    p.SetToolTitleMenuChecked(55, folder->AppsEnabled());

    p.OnToolbarMove = [this, folder](TExMenuItem*) {
        TToolbar* t = Find(folder);
        if (!t)
            return;
        TakePlace(*t);
        Store(*t, true);
    };
    p.OnHide = [this, folder](TExPopupMenu*, THideReason Reason) {
        TToolbar* t = Find(folder);
        if (!t)
            return;
        if (Reason == hrClosed)
            CloseToolbar(folder, true);
        else
            TakePlace(*t);
    };
    p.OnDrop = [this, folder](TExPopupMenu*, TExMenuItem* Item, const QMimeData* Data, TExShiftState, QPoint,
                              Qt::DropAction& Effect) {
        Effect = Qt::IgnoreAction;
        if (OnToolDrop)
            OnToolDrop(folder, Item, Data, Effect);
    };
    p.OnToolbarCanClose = [this, folder](TExMenuItem*, bool& CanClose) {
        if (OnToolbarCanClose)
            OnToolbarCanClose(folder, CanClose);
    };
    auto forward = [folder](const std::function<void(TCustomVekFolder*)>& Handler) {
        return [&Handler, folder](TExPopupMenu*) {
            if (Handler)
                Handler(folder);
        };
    };
    p.OnShowInAppMenuClick = forward(OnShowInAppClick);
    p.OnHideInAppMenuClick = forward(OnHideInAppClick);
    p.OnEditAppsMenuClick = forward(OnEditAppsClick);
    p.OnEditMenuClick = forward(OnEditPhraseClick);
    p.OnQuickSearch = &EntrySearchText;
    p.OnSubMenuPopup = [text](TExPopupMenu*, TExMenuItem* Level) {
        auto* f = Level ? dynamic_cast<TCustomVekFolder*>(static_cast<TCustomVekData*>(Level->Data)) : nullptr;
        if (f && f->ShowInsertMenu() && Level->StaticCount() > 0)
            Level->GetStaticItem(Level->StaticCount() - 1)->SetCaption(0, text(712, Level->GetStaticItem(Level->StaticCount() - 1)->GetCaption(0)));
    };

    NewFolderMenu(folder, p.Items(), QString(), QString(), true, Events);
    p.SetCollapsed(T.Collapsed);
    if (fVisible)
        p.Popup(T.Place.X, T.Place.Y, 0, psmPlain);
}

void TFloatingToolbars::CreateToolbar(TCustomVekFolder* Folder, int X, int Y)
{
    if (!Folder)
        return;
    TToolbar* t = Find(Folder);
    if (!t) {
        fToolbars.push_back(std::make_unique<TToolbar>());
        t = fToolbars.back().get();
        t->Folder = Folder;
        LogToolbar(QStringLiteral("AddToolbar: ") + Folder->Description());
        t->Place.W = DefaultW;
        t->Place.H = DefaultH;
    } else {
        DisposePopup(t->Popup);
    }
    if (!OnDesktop(X, Y))
        X = Y = 0;
    t->Place.X = X;
    t->Place.Y = Y;
    t->Place.Visible = true;
    Rebuild(*t);
    Store(*t, true);
    if (!fVisible)
        t->FirstShow = true;
}

void TFloatingToolbars::CloseToolbar(TCustomVekFolder* Folder, bool WriteFile)
{
    for (auto it = fToolbars.begin(); it != fToolbars.end(); ++it) {
        if ((*it)->Folder != Folder)
            continue;
        std::unique_ptr<TToolbar> t = std::move(*it);
        fToolbars.erase(it);
        LogToolbar(QStringLiteral("DeleteToolbar: ") + Folder->Description());
        // Possibly called from the popup's own hide notification: it goes later.
        DisposePopup(t->Popup);
        t->Place.Visible = false;
        Store(*t, WriteFile);
        return;
    }
}

void TFloatingToolbars::ForgetItem(TCustomVekData* Item)
{
    for (auto it = fToolbars.begin(); it != fToolbars.end(); ++it) {
        if ((*it)->Folder != Item)
            continue;
        DisposePopup((*it)->Popup);
        fToolbars.erase(it);
        return;
    }
}

void TFloatingToolbars::ShowFloatingPopups()
{
    LogToolbar(QStringLiteral("ShowFloatingPopups"));
    fVisible = true;
    for (std::size_t i = 0; i < fToolbars.size(); ++i) {
        TToolbar& t = *fToolbars[i];
        if (!t.Popup)
            continue;
        if (t.Folder->AppVisibility() || !t.Folder->AppsEnabled()) {
            if (!t.Popup->PopupVisible())
                t.Popup->Popup(t.Place.X, t.Place.Y, 0, psmPlain);
        } else if (t.FirstShow && OnToolRestricted) {
            t.FirstShow = false;
            OnToolRestricted(t.Folder);
        }
    }
}

void TFloatingToolbars::HideFloatingPopups()
{
    LogToolbar(QStringLiteral("HideFloatingPopups"));
    fVisible = false;
    for (auto& t : fToolbars)
        if (t->Popup)
            t->Popup->Hide(hrReshow);
}

void TFloatingToolbars::HideFloatingSubPopups()
{
    for (auto& t : fToolbars)
        if (t->Popup)
            t->Popup->Items()->CloseChildMenu();
}

QPoint TFloatingToolbars::NextFreeFloatPos() const
{
    QList<QRect> placed;
    for (const auto& t : fToolbars) {
        const TExMenuItem* root = t->Popup ? t->Popup->Items() : nullptr;
        placed << QRect(t->Place.X, t->Place.Y, root ? root->Width() : 0, root ? root->Height() : 0);
    }
    QRect monitor(0, 0, 1024, 768);
    if (HasDesktop()) {
        const QList<TMonitorInfo> mons = Desktop().Screens().Monitors();
        if (!mons.isEmpty())
            monitor = mons.first().Bounds;
    }
    return ::NextFreeFloatPos(placed, monitor);
}

void TFloatingToolbars::UpdateFloatsAppVisibility(const QString& AppExe, const QString& WndTitle)
{
    for (std::size_t i = 0; i < fToolbars.size(); ++i) {
        TToolbar& t = *fToolbars[i];
        if (!t.Popup)
            continue;
        TExPopupMenu& p = *t.Popup;
        t.Folder->UpdateAppVisibility(AppExe, WndTitle);
        if (t.Folder->CanPasteToApp(AppExe, WndTitle)) {
            p.ResetAllFilters();
            ApplyAppVisibility(p.Items(), AppExe, WndTitle);
            p.SetToolTitleMenuChecked(55, t.Folder->AppsEnabled());
            if (!p.PopupVisible() && fVisible)
                p.Popup(t.Place.X, t.Place.Y, 0, psmPlain);
            else if (p.PopupVisible() && p.Items()->Window())
                p.Items()->FillForward();
        } else {
            p.Hide(hrReshow);
        }
    }
}

void TFloatingToolbars::FolderChanged(TCustomVekData* Item)
{
    if (fToolbars.empty())
        return;
    for (TCustomVekData* d = Item; d; d = d->ParentData()) {
        TToolbar* t = Find(dynamic_cast<TCustomVekFolder*>(d));
        if (!t)
            continue;
        TCustomVekFile* file = t->Folder->ParentFile();
        const bool busy = fMain.Updating() || (file && (file->Loading() || file->IsClearing()));
        if (fVisible && !busy)
            Rebuild(*t);
        else
            t->NeedUpdate = true;
    }
}

void TFloatingToolbars::UpdateToolbars(bool Force)
{
    LogToolbar(QStringLiteral("UpdateToolbars"));
    for (std::size_t i = 0; i < fToolbars.size(); ++i)
        if (Force || fToolbars[i]->NeedUpdate)
            Rebuild(*fToolbars[i]);
}

void TFloatingToolbars::LoadFileToolbars(TCustomVekFile* File)
{
    const TXMLConfigFile* config = fMain.DesktopConfig();
    const bool database = File && File->GetIsSQL();
    if (!File || (!config && !database))
        return;
    std::vector<TCustomVekFolder*> stack{File};
    while (!stack.empty()) {
        TCustomVekFolder* f = stack.back();
        stack.pop_back();
        for (TCustomVekData* c = f->FirstChild(); c; c = c->NextData())
            if (auto* sub = dynamic_cast<TCustomVekFolder*>(c))
                stack.push_back(sub);
        if (f->IsPhraseFile() || Find(f))
            continue;
        TToolbarPlace place;
        if (database) {
            place = ReadDatabaseToolbarPlace(f, DefaultW, DefaultH);
        } else {
            const QString path = ToolbarSettingsPath(f);
            if (path.isEmpty() || !config->PathExists(path))
                continue;
            place = ReadToolbarPlace(*config, path, DefaultW, DefaultH);
        }
        if (!place.Visible)
            continue;
        fToolbars.push_back(std::make_unique<TToolbar>());
        TToolbar& t = *fToolbars.back();
        t.Folder = f;
        t.Place = place;
        Rebuild(t);
    }
}
