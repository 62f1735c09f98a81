// A folder's options (active, popup, read-only and the others, its texts) and its
// permissions.

#include "model/VekFolder.h"

#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/VekPhrase.h"

// ====================================================================== options

void TCustomVekFolder::SetActive(bool Value)
{
    if (Value == fActive || !CheckCanChange(false, false))
        return;
    fActive = Value;
    if (fParentMainFile)
        fParentMainFile->BeginUpdate();
    try {
        UpdateAutotext();
        UpdateHotkey();
        for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
            if (auto f = AsFolder(c)) {
                f->CheckSQLLoaded();
                f->SetActive(Value);
                f->SaveSQL();
            }
            if (auto d = AsExpandable(c)) {
                d->UpdateAutotext();
                d->UpdateHotkey();
            }
        }
        UpdateTreeNode();
        UpdateFloat();
    } catch (...) {
        if (fParentMainFile)
            fParentMainFile->EndUpdate();
        throw;
    }
    if (fParentMainFile)
        fParentMainFile->EndUpdate();
    DoModified();
}

void TCustomVekFolder::RegisterChildTriggers(bool Autotexts, bool Hotkeys)
{
    if (!fParentMainFile)
        return;
    if (Autotexts)
        UpdateAutotext();
    if (Hotkeys)
        UpdateHotkey();
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        if (c->IsFolder())
            continue;
        if (auto d = AsExpandable(c)) {
            if (Autotexts)
                d->UpdateAutotext();
            if (Hotkeys)
                d->UpdateHotkey();
        }
    }
}

void TCustomVekFolder::SetAutotextActive(bool Value)
{
    if (Value == fActive || !CheckCanChange(false, false))
        return;
    fActive = Value;
    RegisterChildTriggers(true, false);
    RepaintNode();
    DoModified();
}

void TCustomVekFolder::SetHotkeysActive(bool Value)
{
    if (Value == fActive || !CheckCanChange(false, false))
        return;
    fActive = Value;
    RegisterChildTriggers(false, true);
    RepaintNode();
    DoModified();
}

bool TCustomVekFolder::ShowInPopup() const
{
    if (fDataType == VekDataTypes::MainFile)
        return true;
    if (!fParentData)
        return fShowPopupItem;
    return fShowPopupItem && fParentData->ShowInPopup();
}

void TCustomVekFolder::SetShowInPopup(bool Value)
{
    if (ShowInPopup() == Value || !CheckCanChange(false, true))
        return;
    if (fDataType == VekDataTypes::MainFile)
        return;
    fShowPopupItem = Value;
    DoModified();
}

bool TCustomVekFolder::ShowInsertMenu() const
{
    return fShowInsertMenu && !fHideInsertMenu && fDataType != VekDataTypes::ExtendedFile;
}

void TCustomVekFolder::SetShowInsertMenu(bool Value)
{
    if (Value == fShowInsertMenu)
        return;
    fShowInsertMenu = Value;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (auto f = AsFolder(c))
            f->SetShowInsertMenu(Value && f->CheckCanChange(true, true));
}

bool TCustomVekFolder::CanTogglePopup() const
{
    if (fDataType == VekDataTypes::MainFile)
        return false;
    return !fParentData || fParentData->ShowInPopup();
}

void TCustomVekFolder::SetCanExport(bool Value)
{
    if (Value == fCanExport)
        return;
    fCanExport = Value;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (auto f = AsFolder(c))
            f->SetCanExport(Value);
    DoModified();
}

void TCustomVekFolder::SetForceReadOnly(bool Value)
{
    if (Value == fForceReadOnly)
        return;
    fForceReadOnly = Value;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData)
        if (auto f = AsFolder(c))
            f->SetForceReadOnly(Value);
    UpdateAccess();
    DoModified();
}

void TCustomVekFolder::SetForceNoDelete(bool Value)
{
    if (Value == fForceNoDelete)
        return;
    fForceNoDelete = Value;
    DoModified();
}

void TCustomVekFolder::SetHideSubitems(bool Value)
{
    if (Value == fHideSubitems)
        return;
    fHideSubitems = Value;
    UpdateVisuals();
    DoModified();
}

void TCustomVekFolder::SetHideInsertMenu(bool Value)
{
    if (Value == fHideInsertMenu)
        return;
    fHideInsertMenu = Value;
    UpdateVisuals();
    DoModified();
}

void TCustomVekFolder::SetImportOnly(bool Value)
{
    if (Value == fImportOnly)
        return;
    fImportOnly = Value;
    DoModified();
}

void TCustomVekFolder::SetSilent(bool Value)
{
    if (Value == fSilent)
        return;
    fSilent = Value;
    if (fParentFile)
        fParentFile->SetModified(true);
}

void TCustomVekFolder::SetOptimize(bool Value)
{
    if (Value == fOptimize)
        return;
    fOptimize = Value;
    DoModified();
}

void TCustomVekFolder::SetDoMerge(bool Value)
{
    if (Value == fDoMerge)
        return;
    fDoMerge = Value;
    DoModified();
}

QString TCustomVekFolder::Info()
{
    CheckSQLLoaded();
    return fInfo;
}

void TCustomVekFolder::SetInfo(const QString& Value)
{
    ChangeField(fInfo, Value);
}

QString TCustomVekFolder::LeftTextAdd()
{
    CheckSQLLoaded();
    return fLeftTextAdd;
}

void TCustomVekFolder::SetLeftTextAdd(const QString& Value)
{
    ChangeField(fLeftTextAdd, Value);
}

QString TCustomVekFolder::RightTextAdd()
{
    CheckSQLLoaded();
    return fRightTextAdd;
}

void TCustomVekFolder::SetRightTextAdd(const QString& Value)
{
    ChangeField(fRightTextAdd, Value);
}

bool TCustomVekFolder::AccessWritesEnabled() const { return fPermissions && fPermissions->AccessWritesEnabled(); }

void TCustomVekFolder::SetAccessWritesEnabled(bool Value)
{
    if (!fPermissions || Value == fPermissions->AccessWritesEnabled())
        return;
    fPermissions->SetAccessWritesEnabled(Value);
    RepaintNode();
    DoModified();
}

// ====================================================================== permissions

TRightsUpdateResult TCustomVekFolder::SetPermissions(const QString& User, const QString& Domain, const QString& Group,
                                                     const QString& RG, const QString& WG, const QString& RD,
                                                     const QString& WD, const QString& RU, const QString& WU)
{
    const TRightsUpdateResult r = CheckCanSetPermissions(User, Domain, Group, RG, WG, RD, WD, RU, WU);
    if (r != ruOK)
        return r;
    UpdateAutotext();
    UpdateHotkey();
    SetShowInsertMenu(CheckCanChange(true, true));
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        if (auto f = AsFolder(c)) {
            if (fPermissions->PermissionsEqualOrBelow(f->Permissions()) != ruOK) {
                f->CheckSQLLoaded();
                f->SetPermissions(User, Domain, Group, RG, WG, RD, WD, RU, WU);
                f->SaveSQL();
            }
        } else if (auto d = AsExpandable(c)) {
            d->UpdateHotkey();
            d->UpdateAutotext();
        }
    }
    UpdateAccessVisibility();
    DoModified();
    return ruOK;
}

TRightsUpdateResult TCustomVekFolder::CheckCanSetPermissions(const QString& User, const QString& Domain,
                                                             const QString& Group, const QString& RG,
                                                             const QString& WG, const QString& RD, const QString& WD,
                                                             const QString& RU, const QString& WU)
{
    for (TCustomVekFolder* a = fParentData; a; a = a->fParentData) {
        if (!a->Permissions())
            continue;
        const TRightsUpdateResult r = a->Permissions()->PermissionsEqualOrBelow(RG, WG, RD, WD, RU, WU);
        if (r != ruOK)
            return r;
    }
    return fPermissions->SetPermissions(User, Domain, Group, RG, WG, RD, WD, RU, WU);
}

bool TCustomVekFolder::CheckNeedForcePermissions(const QString& User, const QString& Domain, const QString& Group,
                                                 const QString& RG, const QString& WG, const QString& RD,
                                                 const QString& WD, const QString& RU, const QString& WU)
{
    TVekPermissions proposed(User);
    proposed.SetReadGroups(RG);
    proposed.SetWriteGroups(WG);
    proposed.SetReadDomains(RD);
    proposed.SetWriteDomains(WD);
    proposed.SetReadUsers(RU);
    proposed.SetWriteUsers(WU);
    Q_UNUSED(Domain);
    Q_UNUSED(Group);
    return CheckNeedForcePermissions(&proposed);
}

bool TCustomVekFolder::CheckNeedForcePermissions(const TVekPermissions* APermissions)
{
    if (!fParentMainFile || !APermissions)
        return false;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        auto f = AsFolder(c);
        if (!f)
            continue;
        if (APermissions->PermissionsEqualOrBelow(f->Permissions()) != ruOK)
            return true;
        if (f->CheckNeedForcePermissions(APermissions))
            return true;
    }
    return false;
}

void TCustomVekFolder::UpdateAccess()
{
    SetShowInsertMenu(CheckCanChange(true, true));
    if (fPermissions && fPermissions->Owner().isEmpty() && fParentMainFile)
        fPermissions->SetOwner(fParentMainFile->UserName());
    UpdateAccessVisibility();
}

