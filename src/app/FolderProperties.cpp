#include "app/FolderProperties.h"

#include "model/ExtendedFile.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <QFileInfo>
#include <QStringList>

TFolderProperties ReadFolderProperties(TCustomVekFolder* Folder, bool ShowHidden)
{
    TFolderProperties p;
    if (!Folder)
        return p;
    auto* file = dynamic_cast<TCustomVekFile*>(Folder);
    p.IsFile = file != nullptr;
    p.IsList = dynamic_cast<TExtendedFile*>(Folder) != nullptr;
    if (file) {
        p.Path = file->GetCurrentFile(true);
        p.FileRows = file->FileType() == VekFileTypes::Local || file->CacheLoaded();
        p.ReadOnly = file->IsReadOnly();
        p.Version = file->FileVersion();
    } else {
        QStringList names{Folder->Description()};
        for (TCustomVekData* d = Folder->ParentData(); d; d = d->ParentData()) {
            names.prepend(d->Description());
            if (d->IsPhraseFile())
                break;
        }
        p.Path = names.join(QStringLiteral(" \u00bb "));
        p.ReadOnly = !Folder->CheckCanChange(false, false);
    }
    const QFileInfo fi(p.Path);
    p.PathIsFile = file && !p.Path.isEmpty() && fi.isFile();
    if (p.FileRows && p.PathIsFile) {
        p.Size = fi.size();
        p.Created = fi.birthTime();
        p.Modified = fi.lastModified();
    } else {
        p.FileRows = false;
    }
    p.Folders = Folder->FolderCount();
    p.Items = Folder->TotalCount() - Folder->FolderCount();
    TCustomVekFile* owner = file ? file : Folder->ParentFile();
    p.HiddenShown = ShowHidden && !(owner && owner->FileType() == VekFileTypes::SQLServer);
    p.Options = {Folder->ImportOnly(), Folder->Silent(),        Folder->Optimize(),     Folder->CanExport(),
                 Folder->DoMerge(),    Folder->ForceReadOnly(), Folder->HideSubitems(), Folder->HideInsertMenu()};
    return p;
}

bool StoreHiddenOptions(TCustomVekFolder* Folder, const THiddenOptions& O)
{
    if (!Folder)
        return false;
    // A file that cannot be written keeps its options (they could never be saved).
    auto* file = dynamic_cast<TCustomVekFile*>(Folder);
    if (!file)
        file = Folder->ParentFile();
    if (file && file->IsReadOnly())
        return false;
    Folder->SetImportOnly(O.ImportOnly);
    Folder->SetSilent(O.Silent);
    Folder->SetOptimize(O.Optimize);
    Folder->SetCanExport(O.CanExport);
    Folder->SetDoMerge(O.DoMerge);
    Folder->SetForceReadOnly(O.ForceReadOnly);
    Folder->SetHideSubitems(O.HideSubitems);
    Folder->SetHideInsertMenu(O.HideInsertMenu);
    const bool saved = Folder->SaveAllSQL();
    const THiddenOptions now{Folder->ImportOnly(), Folder->Silent(),        Folder->Optimize(),
                             Folder->CanExport(),  Folder->DoMerge(),       Folder->ForceReadOnly(),
                             Folder->HideSubitems(), Folder->HideInsertMenu()};
    return saved && now == O;
}
