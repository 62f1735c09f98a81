#include "app/ItemClipboard.h"

#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "model/ItemArchive.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "platform/Desktop.h"

#include <QMimeData>

namespace {

TCustomVekFile* FileOf(TCustomVekData* Item)
{
    if (auto* f = dynamic_cast<TCustomVekFile*>(Item))
        return f;
    return Item->ParentFile();
}

} // namespace

bool TItemClipboard::Copy(const QList<TCustomVekData*>& Items, const TItemRunHost& Host)
{
    fCut.clear();
    if (Items.isEmpty() || !HasDesktop())
        return false;
    Host.Wait(2949, 0, false);
    QString error;
    const QByteArray bytes = WriteItemArchive(Items, &error);
    bool ok = !bytes.isEmpty();
    if (ok) {
        auto* data = new QMimeData;
        data->setData(MimeXMLFormat, bytes);
        ok = Desktop().Clipboard().SetMimeData(data);
        if (!ok)
            error = QStringLiteral("the clipboard refused the items");
    }
    Host.EndWait();
    if (!ok)
        Host.Write(QStringLiteral("Copying items failed: ") + error, lmExceptions);
    return ok;
}

bool TItemClipboard::Cut(const QList<TCustomVekData*>& Items, const TItemRunHost& Host)
{
    if (!Copy(Items, Host))
        return false;
    for (TCustomVekData* item : Items)
        if (TCustomVekFile* file = FileOf(item); file && file != item)
            fCut.append({file, item->ID()});
    return true;
}

bool TItemClipboard::IsCut(TCustomVekData* Item) const
{
    if (!Item || fCut.isEmpty())
        return false;
    TCustomVekFile* file = FileOf(Item);
    return file && file != Item && fCut.contains({file, Item->RawID()});
}

bool TItemClipboard::HoldsItems()
{
    if (!HasDesktop())
        return false;
    const std::unique_ptr<QMimeData> data = Desktop().Clipboard().MimeData();
    return data && data->hasFormat(MimeXMLFormat);
}

QList<TCustomVekData*> TItemClipboard::Paste(TCustomVekData* Selected, IItemDialogs& Dialogs,
                                              const TItemRunHost& Host)
{
    if (!Selected || !HasDesktop())
        return {};
    if (!Selected->CheckCanChange(false, false)) {
        Dialogs.Error(VekText(996), 825);
        return {};
    }
    if (Selected->IsSW())
        return {};
    const std::unique_ptr<QMimeData> data = Desktop().Clipboard().MimeData();
    if (!data || !data->hasFormat(MimeXMLFormat))
        return {};
    auto* folder = dynamic_cast<TCustomVekFolder*>(Selected);
    TCustomVekData* after = folder ? nullptr : Selected;
    if (!folder)
        folder = Selected->ParentData();
    if (!folder || dynamic_cast<TVekMainFile*>(folder))
        return {};
    TItemRunScope scope(folder, Host);
    Host.Wait(2949, 0, false);
    const TItemPasteResult r = ReadItemArchive(data->data(MimeXMLFormat), folder, after);
    Host.EndWait();
    if (r.Added.isEmpty()) {
        if (r.ErrorText) {
            Host.Write(QStringLiteral("Pasting items failed: ") + r.Error, lmExceptions);
            Dialogs.Error(VekText(r.ErrorText), 825);
        }
        return {};
    }
    // The pasted copies are safe now: the originals of a cut go, except one that holds
    // the place of the paste (deleting it would take the copies along).
    TVekMainFile* main = folder->ParentMainFile();
    for (const auto& [file, id] : std::as_const(fCut)) {
        if (!main || !main->FileList.contains(file))
            continue;
        TCustomVekData* item = file->FindByID(id);
        if (!item || item == folder || folder->IsChildOf(item) || !item->CheckCanMove())
            continue;
        item->Delete(false);
    }
    fCut.clear();
    return r.Added;
}
