// The hint texts of items and the autotext lists of the library.

#include "app/ItemHints.h"

#include "app/ShellInternal.h"

#include "model/VekData.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

bool IsRandomInsertAutotext(TVekMainFile* Main, const QString& AText, bool& IsFolder)
{
    IsFolder = false;
    if (!Main)
        return false;
    QList<TVekData*> found;
    Main->FindAutotext(AText, &found, true);
    IsFolder = found.size() == 1 && found.first()->IsFolder();
    return found.size() > 1 || IsFolder;
}

void GetAutotextList(const TVekMainFile* Main, QStringList* List)
{
    if (List && Main)
        Main->GetAutotextList(*List);
}

void GetAutotextListFiltered(const TVekMainFile* Main, QStringList* List)
{
    if (List && Main)
        Main->GetAutotextListFiltered(*List);
}

QString GetItemStateText(TCustomVekData* Item)
{
    if (!Item || Item->DataType() == VekDataTypes::ExtendedFile || Item->DataType() == VekDataTypes::Separator)
        return QString();
    TCustomVekFile* file = Item->ParentFile();
    const auto busyText = [file] { return ShellTextF(2731, {file ? file->GetBusyUser(true) : QString()}); };
    if (auto* f = dynamic_cast<TCustomVekFile*>(Item); f && f->DataType() == VekDataTypes::PhraseFile) {
        if (f->BlockReason() >= 2)
            return ShellText(2963);
        if (f->IsReadOnly()) {
            if (f->fBusy)
                return ShellTextF(2731, {f->GetBusyUser(true)});
            if (f->FailedToLock())
                return ShellText(2964);
            return ShellText(27);
        }
        return f->Active() ? QString() : ShellText(2965);
    }
    if (!Item->CheckCanChange(false, false))
        return ShellText(27);
    if (file && file->fBusy)
        return busyText();
    if (Item->FailedToLock())
        return ShellText(2964);
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(Item); folder && !folder->Active())
        return ShellText(2965);
    return QString();
}

QString GetFolderCountText(TCustomVekData* Folder)
{
    auto* f = dynamic_cast<TCustomVekFolder*>(Folder);
    if (!f)
        return QString();
    QString text;
    const int phrases = f->TotalCount() - f->FolderCount();
    if (phrases > 0)
        text = ShellTextF(1014, {QString::number(phrases)});
    if (f->FolderCount() > 0) {
        if (!text.isEmpty())
            text += u'\n';
        text += ShellTextF(1015, {QString::number(f->FolderCount())});
    }
    return text;
}
