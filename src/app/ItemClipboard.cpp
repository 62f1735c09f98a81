#include "app/ItemClipboard.h"

#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "model/ItemArchive.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "platform/Desktop.h"

#include <QMimeData>
#include <QUuid>

namespace {

// Beside the items of a cut: the cut's name, and the notice by which a program that
// pasted them tells the one that cut them.
const QString MimeCutToken = QStringLiteral("application/x-quillet-cut");
const QString MimeCutPasted = QLatin1String(ClipboardNoticePrefix) + QStringLiteral("cut-pasted");

TCustomVekFile* FileOf(TCustomVekData* Item)
{
    if (auto* f = dynamic_cast<TCustomVekFile*>(Item))
        return f;
    return Item->ParentFile();
}

} // namespace

TItemClipboard::TItemClipboard() : fSelf(std::make_shared<TItemClipboard*>(this)) {}

TItemClipboard::~TItemClipboard()
{
    *fSelf = nullptr;
}

bool TItemClipboard::Copy(const QList<TCustomVekData*>& Items, const TItemRunHost& Host)
{
    return put(Items, Host, false);
}

bool TItemClipboard::Cut(const QList<TCustomVekData*>& Items, const TItemRunHost& Host)
{
    return put(Items, Host, true);
}

bool TItemClipboard::put(const QList<TCustomVekData*>& Items, const TItemRunHost& Host, bool Cut)
{
    fCut.clear();
    fCutToken.clear();
    fCutMain = nullptr;
    if (Items.isEmpty() || !HasDesktop())
        return false;
    Host.Wait(2949, 0, false);
    QString error;
    const QByteArray bytes = WriteItemArchive(Items, &error);
    bool ok = !bytes.isEmpty();
    const QByteArray token = Cut ? QUuid::createUuid().toByteArray(QUuid::WithoutBraces) : QByteArray();
    if (ok) {
        auto* data = new QMimeData;
        data->setData(MimeXMLFormat, bytes);
        if (Cut) {
            data->setData(MimeCutToken, token);
            const std::weak_ptr<TItemClipboard*> self = fSelf;
            ok = Desktop().Clipboard().SetMimeDataWithNotice(data, MimeCutPasted, [self, token] {
                if (const auto p = self.lock(); p && *p)
                    (*p)->cutPastedElsewhere(token);
            });
        } else {
            ok = Desktop().Clipboard().SetMimeData(data);
        }
        if (!ok)
            error = QStringLiteral("the clipboard refused the items");
    }
    Host.EndWait();
    if (!ok) {
        Host.Write(QStringLiteral("Copying items failed: ") + error, lmExceptions);
        return false;
    }
    if (Cut) {
        for (TCustomVekData* item : Items)
            if (TCustomVekFile* file = FileOf(item); file && file != item)
                fCut.append({file, item->ID()});
        fCutToken = token;
        fCutMain = Items.first()->ParentMainFile();
    }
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
    // A cut of this program that the clipboard no longer holds can never be pasted.
    const QByteArray token = data->data(MimeCutToken);
    const bool ownCut = !fCut.isEmpty() && !token.isEmpty() && token == fCutToken;
    if (!ownCut)
        ClearCut();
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
    // The pasted copies are safe now: the originals of a cut go; those of another
    // program's cut go there, once it is told.
    if (ownCut)
        deleteCutItems(folder);
    else if (!token.isEmpty() && !Desktop().Clipboard().SendNotice(MimeCutPasted))
        Host.Write(QStringLiteral("The program that cut the pasted items could not be told"), lmGeneral);
    return r.Added;
}

void TItemClipboard::deleteCutItems(TCustomVekFolder* PasteTarget)
{
    // Except one that holds the place of the paste (deleting it would take the copies along).
    TVekMainFile* main = fCutMain;
    for (const auto& [file, id] : std::as_const(fCut)) {
        if (!main || !main->FileList.contains(file))
            continue;
        TCustomVekData* item = file->FindByID(id);
        if (!item || (PasteTarget && (item == PasteTarget || PasteTarget->IsChildOf(item))) || !item->CheckCanMove())
            continue;
        item->Delete(false);
    }
    fCut.clear();
    fCutToken.clear();
}

void TItemClipboard::cutPastedElsewhere(const QByteArray& Token)
{
    if (fCut.isEmpty() || Token != fCutToken)
        return;
    deleteCutItems(nullptr);
    if (OnCutPastedElsewhere)
        OnCutPastedElsewhere();
}
