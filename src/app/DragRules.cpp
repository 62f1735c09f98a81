#include "app/DragRules.h"

#include "app/ItemCommands.h"
#include "model/ExtendedFile.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <algorithm>

namespace {

bool IsTopLevel(const TCustomVekData* Item)
{
    return Item && Item->ParentData() && dynamic_cast<const TVekMainFile*>(Item->ParentData());
}

bool IsList(const TCustomVekData* Item)
{
    return dynamic_cast<const TExtendedFile*>(Item) != nullptr;
}

} // namespace

TDragVerdict DragOverRule(const TDragOver& D)
{
    TDragVerdict v;
    TCustomVekData* first = D.Dragged.isEmpty() ? nullptr : D.Dragged.first();
    v.Copy = !(first && first->CheckCanChange(false, false) && !first->IsSW()) || D.Ctrl;
    TCustomVekData* t = D.Target;
    if (!t || D.Position == TDropPosition::Nowhere)
        return v;
    const bool on = D.Position == TDropPosition::On;
    TCustomVekFolder* parent = t->ParentData();
    bool ok = t->CheckCanChange(false, false) || (!on && parent && parent->CheckCanChange(false, false));
    if ((IsList(t) && on) || IsList(parent))
        ok = false;
    if (!D.ShowHidden && t->IsSW())
        for (TCustomVekData* d : D.Dragged)
            if (!d->IsSW())
                ok = false;
    if (!ok)
        return v;
    if (D.FromTree) {
        if (D.Dragged.isEmpty())
            return v;
        for (TCustomVekData* d : D.Dragged) {
            // The main phrase file keeps its place, as it does for Move Up and Down.
            if (IsMainPhraseFile(d))
                return v;
            if (d->IsPhraseFile()) {
                // Phrase files only between the top-level nodes, below one only when it is collapsed.
                if (on || !IsTopLevel(t) || (D.Position == TDropPosition::Below && D.TargetExpanded))
                    return v;
            } else if (IsTopLevel(t) && !on) {
                return v;
            }
            if (t == d || t->IsChildOf(d))
                return v;
        }
    } else if (IsTopLevel(t) && !on) {
        return v;
    }
    v.Accept = true;
    return v;
}

TDropPlace DropPlaceFor(TVekMainFile* Main, TCustomVekData* Target, TDropPosition Position, bool TargetExpanded,
                        bool ItemsArePhraseFiles)
{
    TDropPlace p;
    if (!Main)
        return p;
    if (!Target || Position == TDropPosition::Nowhere) {
        Target = Main->LastChild();
        Position = TDropPosition::Below;
        TargetExpanded = false;
    }
    if (!Target) {
        p.Folder = Main;
    } else if (Position == TDropPosition::Above) {
        p.Folder = Target->ParentData();
        p.After = Target->PrevData();
    } else if (Position == TDropPosition::Below) {
        auto* folder = dynamic_cast<TCustomVekFolder*>(Target);
        if (folder && TargetExpanded) {
            p.Folder = folder;
        } else {
            p.Folder = Target->ParentData();
            p.After = Target;
        }
    } else if (auto* folder = dynamic_cast<TCustomVekFolder*>(Target)) {
        p.Folder = folder;
        p.After = folder->LastChild();
    } else {
        p.Folder = Target->ParentData();
        p.After = Target;
    }
    if (!p.Folder)
        p.Folder = Main;
    // Only phrase files live among the phrase files.
    if (p.Folder == Main && !ItemsArePhraseFiles) {
        p.Folder = Main->GetMainFile();
        p.After = p.Folder ? p.Folder->LastChild() : nullptr;
    }
    return p;
}

TCustomVekData* DuplicateItem(TCustomVekData* Source, TCustomVekFolder* Target, TCustomVekData* After,
                              const QString& Owner, const std::function<bool()>& Stop)
{
    if (!Source || !Target)
        return nullptr;
    TCustomVekData* copy = Target->InsertNew(After, Source->DataType(), Source->Description(), Owner, true);
    if (!copy)
        return nullptr;
    copy->Assign(Source);
    if (auto* from = dynamic_cast<TCustomVekFolder*>(Source))
        if (auto* to = dynamic_cast<TCustomVekFolder*>(copy)) {
            TCustomVekData* last = nullptr;
            for (TCustomVekData* c = from->FirstChild(); c; c = c->NextData()) {
                if (Stop && Stop())
                    break;
                if (TCustomVekData* d = DuplicateItem(c, to, last, Owner, Stop))
                    last = d;
            }
        }
    return copy;
}

QList<TCustomVekData*> DropItems(const QList<TCustomVekData*>& Items, const TDropPlace& Place, bool Copy,
                                 const QString& Owner)
{
    QList<TCustomVekData*> placed;
    TCustomVekFolder* folder = Place.Folder;
    if (!folder || IsList(folder))
        return placed;
    const bool sqlTarget = folder->ParentFile() && folder->ParentFile()->GetIsSQL();
    for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
        TCustomVekData* item = *it;
        if (!item || item == folder || item == Place.After || (Place.After && item->PrevData() == Place.After) ||
            folder->IsChildOf(item) || IsList(item) || (sqlTarget && item->IsPhraseFile()))
            continue;
        TCustomVekFolder* from = item->ParentData();
        if (!Copy && from && from->CheckCanChange(false, false) && !item->IsSW()) {
            TCustomVekData* prev = item->PrevData();
            from->Remove(item);
            if (folder->InsertAfter(Place.After, item, false)) {
                placed.prepend(item);
                continue;
            }
            // Refused by the target: the item goes back to its place instead of being lost.
            from->InsertAfter(prev, item, false);
            continue;
        }
        if (TCustomVekData* copy = DuplicateItem(item, folder, Place.After, Owner))
            placed.prepend(copy);
    }
    return placed;
}

namespace {

// The number after Key in the header; -1 when there is none.
qsizetype HeaderOffset(const QByteArray& Text, const char* Key)
{
    const qsizetype at = Text.indexOf(Key);
    if (at < 0)
        return -1;
    qsizetype i = at + qsizetype(qstrlen(Key));
    qsizetype value = 0;
    const qsizetype first = i;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9' && i - first < 10)
        value = value * 10 + (Text[i++] - '0');
    return i > first ? value : -1;
}

// The part between two offsets: empty when a key is missing; False in Valid when an
// offset lies outside the text or the end comes before the start.
QByteArray Range(const QByteArray& Text, const char* StartKey, const char* EndKey, bool& Valid)
{
    const qsizetype start = HeaderOffset(Text, StartKey), end = HeaderOffset(Text, EndKey);
    if (start < 0 && end < 0)
        return {};
    if (start < 0 || end < start || end > Text.size()) {
        Valid = false;
        return {};
    }
    return Text.mid(start, end - start);
}

} // namespace

QByteArray HTMLFromCFHtml(const QByteArray& Text)
{
    bool valid = true;
    const QByteArray fragment = Range(Text, "StartFragment:", "EndFragment:", valid);
    const QByteArray html = Range(Text, "StartHTML:", "EndHTML:", valid);
    // A damaged header is not trusted at all.
    if (!valid)
        return Text;
    if (!fragment.isEmpty())
        return fragment;
    return html.isEmpty() ? Text : html;
}
