#include "app/Duplicates.h"

#include "core/Folders.h"
#include "core/ThreadScratch.h"
#include "model/ExtendedFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace {

bool InListFile(const TCustomVekData* Item)
{
    for (const TCustomVekData* p = Item->ParentData(); p; p = p->ParentData())
        if (dynamic_cast<const TExtendedFile*>(p))
            return true;
    return false;
}

// A phrase that can be the duplicate of another at all.
TVekPhrase* Comparable(TCustomVekData* Item)
{
    auto* p = dynamic_cast<TVekPhrase*>(Item);
    if (!p || p->Metafile() || p->HasOLE() || InListFile(p))
        return nullptr;
    return p;
}

size_t ContentKey(TVekPhrase* P)
{
    // The texts are hashed as the phrase keeps them: no text is made for each phrase.
    struct TPlainRoom;
    struct TRichRoom;
    struct THtmlRoom;
    QString& plain = ThreadScratch<TPlainRoom, QString>();
    QString& rich = ThreadScratch<TRichRoom, QString>();
    QString& html = ThreadScratch<THtmlRoom, QString>();
    return qHashMulti(0, P->PlainTextView().View(plain), P->RichTextView().View(rich), P->HTMLTextView().View(html));
}

} // namespace

bool EqualPhrases(TVekPhrase* A, TVekPhrase* B)
{
    return A && B && A != B && Comparable(A) && Comparable(B) && A->PlainTextView() == B->PlainTextView() &&
           A->RichTextView() == B->RichTextView() && A->HTMLTextView() == B->HTMLTextView() && A->SameOptions(B);
}

QString TDuplicateRemover::MergeAutotextLists(const QString& A, const QString& B)
{
    QString result = A;
    QStringList present = SplitAutotextList(A);
    bool appended = false;
    for (const QString& x : SplitAutotextList(B)) {
        if (present.contains(x)) {
            ++AutotextsMerged;
            continue;
        }
        result += u'|' + x;
        present.append(x);
        appended = true;
    }
    if (appended)
        ++AutotextsMerged;
    return result;
}

void TDuplicateRemover::CleanAutotextList(TVekData* Data)
{
    if (!Data)
        return;
    QStringList alts = SplitAutotextList(Data->Autotext());
    const int before = int(alts.size());
    for (int i = before - 1; i > 0; --i)
        if (alts.indexOf(alts[i]) < i) {
            alts.removeAt(i);
            ++AutotextsMerged;
        }
    if (alts.size() != before)
        Data->SetAutotext(alts.join(u'|'));
}

void TDuplicateRemover::MergeDuplicates(TCustomVekFolder* Folder, bool Recurse)
{
    if (!Folder)
        return;
    TItemRunScope scope(Folder, fHost);
    if (!dynamic_cast<TExtendedFile*>(Folder) && !InListFile(Folder)) {
        // The later equal siblings of each phrase, found by their content key.
        QHash<size_t, QList<TVekPhrase*>> later;
        for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
            if (TVekPhrase* p = Comparable(c))
                later[ContentKey(p)].append(p);
        for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
            if (auto* sub = dynamic_cast<TCustomVekFolder*>(c)) {
                if (Recurse)
                    MergeDuplicates(sub, true);
            } else if (TVekPhrase* p = Comparable(c); p && p->CheckCanMove()) {
                QList<TVekPhrase*>& bucket = later[ContentKey(p)];
                bucket.removeOne(p);
                for (qsizetype i = 0; i < bucket.size();) {
                    TVekPhrase* q = bucket[i];
                    if (!EqualPhrases(p, q) || !q->CheckCanMove()) {
                        ++i;
                        continue;
                    }
                    if (!q->Autotext().isEmpty() && q->Autotext() != p->Autotext()) {
                        p->SetAutotext(MergeAutotextLists(p->Autotext(), q->Autotext()));
                        ++AutotextsMerged;
                    }
                    ++DuplicatesDeleted;
                    bucket.removeAt(i);
                    q->Delete(false);
                }
                CleanAutotextList(p);
            }
            fHost.Step();
        }
    }
    fHost.Write(QStringLiteral("Duplicates search finished in %1 ms").arg(scope.Elapsed()), 0);
}

// The phrases a duplicate search may find, by content key, and the rules of where a
// search looks.
class TDuplicateRemover::TIndex {
public:
    TIndex(TCustomVekFolder* Root, TCustomVekFolder* Excluded, TCustomVekFolder* Scope, bool OwnFolderOnly)
        : fExcluded(Excluded), fScope(Scope), fOwnFolderOnly(OwnFolderOnly)
    {
        AddAll(Root);
    }

    bool OwnFolderOnly() const { return fOwnFolderOnly; }

    // The twin the search from Search finds first: it walks from the last child to the
    // first and enters folders as it meets them, so the candidate latest in tree order
    // wins.
    TVekPhrase* FindTwin(TVekPhrase* P, TCustomVekFolder* Search)
    {
        if (dynamic_cast<TExtendedFile*>(Search))
            return nullptr;
        auto it = fBuckets.find(ContentKey(P));
        if (it == fBuckets.end())
            return nullptr;
        TVekPhrase* best = nullptr;
        QList<int> bestPath;
        for (TVekPhrase* x : *it) {
            if (!EqualPhrases(P, x) || !Reachable(x, P, Search))
                continue;
            const QList<int> path = PathFrom(x, Search);
            if (!best || std::lexicographical_compare(bestPath.begin(), bestPath.end(), path.begin(), path.end())) {
                best = x;
                bestPath = path;
            }
        }
        return best;
    }
    void Forget(TVekPhrase* P)
    {
        auto it = fBuckets.find(ContentKey(P));
        if (it != fBuckets.end())
            it->removeOne(P);
    }
    TCustomVekFolder* SearchFolder(TCustomVekFolder* Processed) const
    {
        return fOwnFolderOnly ? Processed : fScope;
    }

private:
    void AddAll(TCustomVekFolder* Folder)
    {
        if (dynamic_cast<TExtendedFile*>(Folder))
            return;
        for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
            if (auto* sub = dynamic_cast<TCustomVekFolder*>(c))
                AddAll(sub);
            else if (TVekPhrase* p = Comparable(c))
                fBuckets[ContentKey(p)].append(p);
    }
    bool Reachable(TCustomVekData* X, TVekPhrase* P, TCustomVekFolder* Search) const
    {
        if (fOwnFolderOnly)
            return X->ParentData() == Search && X->ParentData() == P->ParentData() && X->Position < P->Position;
        for (TCustomVekData* a = X;;) {
            TCustomVekFolder* f = a->ParentData();
            if (!f)
                return false;
            // In the phrase's own folder the search starts at its previous sibling.
            if (f == P->ParentData() && a->Position >= P->Position)
                return false;
            if (f == Search)
                return true;
            if (f == fExcluded || dynamic_cast<TExtendedFile*>(f))
                return false;
            a = f;
        }
    }
    static QList<int> PathFrom(TCustomVekData* X, TCustomVekFolder* Search)
    {
        QList<int> path;
        for (TCustomVekData* a = X; a && a != Search; a = a->ParentData())
            path.prepend(a->Position);
        return path;
    }

    QHash<size_t, QList<TVekPhrase*>> fBuckets;
    TCustomVekFolder* fExcluded;
    TCustomVekFolder* fScope;
    bool fOwnFolderOnly;
};

void TDuplicateRemover::DeleteDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded,
                                         TCustomVekFolder* Scope, bool Recursive, bool InOwnFolderOnly,
                                         bool CleanLists)
{
    if (!Folder || dynamic_cast<TExtendedFile*>(Folder))
        return;
    if (!Scope)
        Scope = Folder->ParentMainFile();
    if (!Scope)
        return;
    TItemRunScope scope(Folder, fHost);
    TIndex index(InOwnFolderOnly ? Folder : Scope, Excluded, Scope, InOwnFolderOnly);
    DeleteIn(Folder, index, Recursive, CleanLists);
    fHost.Write(QStringLiteral("Optimizing finished in %1 ms").arg(scope.Elapsed()), 0);
}

void TDuplicateRemover::DeleteIn(TCustomVekFolder* Folder, TIndex& Index, bool Recursive, bool CleanLists)
{
    TCustomVekFolder* search = Index.SearchFolder(Folder);
    for (TCustomVekData* c = Folder->LastChild(); c;) {
        TCustomVekData* prev = c->PrevData();
        if (TVekPhrase* p = Comparable(c)) {
            TVekPhrase* twin = p->CheckCanMove() ? Index.FindTwin(p, search) : nullptr;
            if (twin) {
                if ((CleanLists || Index.OwnFolderOnly()) && !twin->Autotext().isEmpty() &&
                    twin->Autotext() != p->Autotext()) {
                    twin->SetAutotext(MergeAutotextLists(twin->Autotext(), p->Autotext()));
                    CleanAutotextList(twin);
                }
                Index.Forget(p);
                p->Delete(false);
                ++DuplicatesDeleted;
            } else if (CleanLists) {
                CleanAutotextList(p);
            }
        } else if (auto* sub = dynamic_cast<TCustomVekFolder*>(c); sub && Recursive) {
            if (!dynamic_cast<TExtendedFile*>(sub)) {
                DeleteIn(sub, Index, true, CleanLists);
                if (sub->Count() == 0 && sub->CheckCanMove())
                    sub->Delete(false);
            }
        }
        fHost.Step();
        c = prev;
    }
}

bool TDuplicateRemover::HasDuplicates(TCustomVekFolder* Folder, TCustomVekFolder* Excluded, TCustomVekFolder* Scope)
{
    if (!Folder || dynamic_cast<TExtendedFile*>(Folder))
        return false;
    if (!Scope)
        Scope = Folder->ParentMainFile();
    if (!Scope)
        return false;
    TIndex index(Scope, Excluded, Scope, false);
    return AnyTwinIn(Folder, index);
}

bool TDuplicateRemover::AnyTwinIn(TCustomVekFolder* Folder, TIndex& Index)
{
    TCustomVekFolder* search = Index.SearchFolder(Folder);
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        if (TVekPhrase* p = Comparable(c)) {
            if (p->CheckCanMove() && Index.FindTwin(p, search))
                return true;
        } else if (auto* sub = dynamic_cast<TCustomVekFolder*>(c); sub && !dynamic_cast<TExtendedFile*>(sub)) {
            if (AnyTwinIn(sub, Index))
                return true;
        }
    }
    return false;
}

void TDuplicateRemover::MoveFolderContent(TCustomVekFolder* Source, TCustomVekFolder* Target)
{
    if (!Source || !Target || Source == Target)
        return;
    Target->Assign(Source);
    while (TCustomVekData* c = Source->FirstChild()) {
        Source->Remove(c);
        if (!Target->InsertAfter(Target->LastChild(), c, false)) {
            // Refused by the target: the item goes back where it was rather than being lost.
            Source->InsertBefore(Source->FirstChild(), c, false);
            break;
        }
    }
}

void TDuplicateRemover::MergeEqualFolders(TCustomVekFolder* Folder)
{
    if (!Folder)
        return;
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        auto* target = dynamic_cast<TCustomVekFolder*>(c);
        if (target && !target->IsPhraseFile()) {
            bool merged = false;
            // Every further folder of the name, not only the last one.
            while (auto* other = dynamic_cast<TCustomVekFolder*>(
                       Folder->FindFolderBack(target->Description(), nullptr, false, false))) {
                if (other == target)
                    break;
                MoveFolderContent(other, target);
                if (other->Count() > 0)
                    break;
                other->Delete(false);
                merged = true;
            }
            if (merged)
                MergeEqualFolders(target);
        }
        fHost.Step();
    }
}
