// A folder kept in a database: loading its children and its own row, and saving it.

#include "model/VekFolder.h"

#include "core/Logger.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/VekPhrase.h"

// ====================================================================== SQL

void TCustomVekFolder::LoadSQLChildren()
{
    if (!IsSQL())
        return;
    TVekSQLStore* store = SQLStore();
    static const char* const typeTables[] = {"", "files", "files", "folders", "phrases", "vars", "folders", "phrases"};
    try {
        if (fDataType >= 1 && fDataType <= 7) {
            TSQLRow row;
            if (store->SelectRow(QString::fromLatin1(typeTables[fDataType]), fID, row, false)) {
                fShowPopupItem = row.value(QStringLiteral("popupvis")).toInt() != 0;
                fActive = row.value(QStringLiteral("active")).toInt() != 0;
            }
        }
        for (const TSQLRow& row : store->SelectChildren(fID)) {
            TCustomVekData* child = Add(row.value(QStringLiteral("datatype")).toInt(), QString(), QString(), false);
            if (child)
                child->ReadSQLFields(row);
        }
    } catch (const EVekError& e) {
        LogSQLError(QStringLiteral("Failed to load SQL children: %1 %2").arg(fID).arg(e.Message()), lmExceptions);
    }
    TCustomVekData* c = fFirstChild;
    while (c) {
        TCustomVekData* next = c->fNextData;
        if (auto f = AsFolder(c)) {
            try {
                store->LoadPermissions(f->RawID(), *f->Permissions());
                f->Permissions()->RememberOld();
            } catch (const EVekError&) {
                LogSQLError(QStringLiteral("Failed to load permissions for: %1").arg(f->RawID()), lmExceptions);
            }
            if (f->CheckCanRead())
                f->LoadSQLChildren();
            else
                f->Delete(true);
        } else if (auto d = AsExpandable(c)) {
            d->UpdateAutotext();
            d->UpdateHotkey();
            d->UpdateVisuals();
        }
        c = next;
    }
    UpdateAutotext();
    UpdateHotkey();
    UpdateVisuals();
    DataModified = false;
}

bool TCustomVekFolder::LoadFolderSQL()
{
    if (!IsSQL())
        return false;
    Logger().Add(QStringLiteral("Loading folder data: %1").arg(fID), false, lmData);
    TVekSQLStore* store = SQLStore();
    try {
        store->LoadPermissions(fID, *fPermissions);
        fPermissions->RememberOld();
    } catch (const EVekError&) {
        LogSQLError(QStringLiteral("Failed to load permissions for: %1").arg(fID), lmExceptions);
        return false;
    }
    try {
        TSQLRow row;
        if (!store->SelectRow(QStringLiteral("folders"), fID, row, fDataLocked))
            return false;
        fInfo = row.value(QStringLiteral("info")).toString();
        fLeftTextAdd = row.value(QStringLiteral("ltextadd")).toString();
        fRightTextAdd = row.value(QStringLiteral("rtextadd")).toString();
        SetShowInPopup(row.value(QStringLiteral("popupvis")).toInt() != 0);
        fActive = row.value(QStringLiteral("active")).toInt() != 0;
        return true;
    } catch (const EVekError&) {
        LogSQLError(QStringLiteral("Failed to load SQL folder: %1").arg(fID), lmData);
        return false;
    }
}

void TCustomVekFolder::SaveFolderSQL()
{
    if (!IsSQL() || !DataModified)
        return;
    TVekSQLStore* store = SQLStore();
    const bool own = SQLOwnTransaction();
    try {
        store->SavePermissions(fID, *fPermissions, fDataLocked, own);
        fPermissions->RememberOld();
        TSQLSetList set;
        set.append({QStringLiteral("popupvis"), fShowPopupItem ? 1 : 0});
        set.append({QStringLiteral("active"), fActive ? 1 : 0});
        set.append({QStringLiteral("info"), fInfo.toUtf8()});
        set.append({QStringLiteral("ltextadd"), fLeftTextAdd.toUtf8()});
        set.append({QStringLiteral("rtextadd"), fRightTextAdd.toUtf8()});
        store->UpdateRow(QStringLiteral("folders"), fID, set, fDataLocked, own);
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save SQL for folder: %1").arg(fID), lmExceptions);
    }
}
