// Helpers of the main window for the insertion side, the remote control, the tree
// and the imports: the target window, the autotext lists and the hint texts of items.

#include "app/ShellInternal.h"

#include "input/KeyBd.h"
#include "model/VekData.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

HWND TvekMWnd4::FindWndBeforePopup(HWND Wnd)
{
    // The program's own windows (the manager, the popups, the toolbars) never receive text.
    return FindTargetWindow(Wnd);
}

bool TvekMWnd4::IsRandomInsertAutotext(const QString& AText, bool& IsFolder)
{
    IsFolder = false;
    if (!PhraseData)
        return false;
    QList<TVekData*> found;
    PhraseData->FindAutotext(AText, &found, true);
    IsFolder = found.size() == 1 && found.first()->IsFolder();
    return found.size() > 1 || IsFolder;
}

void TvekMWnd4::GetAutotextList(QStringList* List) const
{
    if (List && PhraseData)
        PhraseData->GetAutotextList(*List);
}

void TvekMWnd4::GetAutotextListFiltered(QStringList* List) const
{
    if (List && PhraseData)
        PhraseData->GetAutotextListFiltered(*List);
}

QString TvekMWnd4::GetItemStateText(TCustomVekData* Item) const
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

QString TvekMWnd4::GetFolderCountText(TCustomVekData* Folder) const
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

QString TvekMWnd4::GetVersionID() const
{
    return QString();
}
