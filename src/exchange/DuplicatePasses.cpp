#include "exchange/DuplicatePasses.h"

namespace {
TItemRunHost RunHost(IImportHost& Host, int& Progress)
{
    TItemRunHost h;
    h.TmpEnable = [&Host](bool Enable) { Host.TmpEnable(Enable); };
    h.StepWait = [&Host, &Progress] { Host.SetProgress(++Progress); };
    h.Log = [&Host](const QString& Text, int Type) { Host.Log(Text, Type); };
    return h;
}
}

TDuplicatePasses::TDuplicatePasses(IImportHost& Host) : Remover(RunHost(Host, fProgress)) {}

void TDuplicatePasses::MergeEqualFolders(TCustomVekFolder* Folder)
{
    fProgress = 0;
    Remover.MergeEqualFolders(Folder);
}

void TDuplicatePasses::DeleteDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded,
                                        TCustomVekFolder* Scope, bool Recursive)
{
    fProgress = 0;
    Remover.DeleteDuplicates(Folder, Excluded, Scope, Recursive, false, false);
}

void TDuplicatePasses::MergeDuplicates(TCustomVekFolder* Folder, bool Recurse)
{
    fProgress = 0;
    Remover.MergeDuplicates(Folder, Recurse);
}

bool TDuplicatePasses::HasDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope)
{
    return Remover.HasDuplicates(Folder, Excluded, Scope);
}
