#include "app/ItemRunHost.h"

#include "model/VekMainFile.h"

TItemRunScope::TItemRunScope(TCustomVekData* Item, const TItemRunHost& Host) : fHost(Host)
{
    fMain = Item ? Item->ParentMainFile() : nullptr;
    fHost.Pause(false);
    if (fMain)
        fMain->BeginUpdate();
    fClock.start();
}

TItemRunScope::~TItemRunScope()
{
    if (fMain)
        fMain->EndUpdate();
    fHost.Pause(true);
}
