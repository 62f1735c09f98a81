#pragma once
// The duplicate passes after an import, done by the phrase manager's duplicate remover
// and reporting progress to the import's wait window.

#include "app/Duplicates.h"
#include "exchange/ImportHost.h"

class TDuplicatePasses : public IImportPasses {
public:
    explicit TDuplicatePasses(IImportHost& Host);

    void MergeEqualFolders(TCustomVekFolder* Folder) override;
    void DeleteDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope,
                          bool Recursive) override;
    void MergeDuplicates(TCustomVekFolder* Folder, bool Recurse) override;
    bool HasDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope) override;

    TDuplicateRemover Remover;

private:
    int fProgress = 0;
};
