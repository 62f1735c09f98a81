#include "app/BatchText.h"

#include "core/Folders.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

namespace {

// Counts typed by the user: a number of 1 to 99,999, anything else ends the command.
constexpr int MaxCount = 99999;

// A phrase whose plain text is its content (plain or automatic view).
TVekPhrase* PlainPhrase(TCustomVekData* Item)
{
    auto* p = dynamic_cast<TVekPhrase*>(Item);
    return p && p->ViewMode() <= 0 ? p : nullptr;
}

bool Cancelled()
{
    return WaitCancelled.load();
}

} // namespace

QString BatchFieldText(TCustomVekData* Item, int Field)
{
    switch (Field) {
    case 0:
        return Item ? Item->Description() : QString();
    case 1:
        if (auto* p = dynamic_cast<TVekPhrase*>(Item))
            return p->GetPlainText(false);
        return {};
    case 2:
        if (auto* d = dynamic_cast<TVekData*>(Item))
            return d->Autotext();
        return {};
    default:
        return {};
    }
}

QString DeleteTextChars(const QString& Text, int Position, int N)
{
    if (N <= 0)
        return Text;
    if (Position == 1)
        return Text.mid(N);
    if (Position == -1)
        return Text.size() < N ? Text : Text.left(Text.size() - N);
    return Text;
}

void TBatchText::Apply(TVekData* Item, int Field, const std::function<QString(const QString&)>& F,
                       bool PerAlternative)
{
    if (!Item || !Item->CheckCanChange(false, false))
        return;
    TVekPhrase* phrase = nullptr;
    if (Field == 1 && !(phrase = PlainPhrase(Item)))
        return;
    const QString old = BatchFieldText(Item, Field);
    QString value;
    if (Field == 2 && PerAlternative) {
        QStringList alts = SplitAutotextList(old);
        for (QString& a : alts)
            a = F(a);
        value = alts.join(u'|');
    } else {
        value = F(old);
    }
    if (value == old)
        return;
    if (Field == 0)
        Item->SetDescription(value);
    else if (Field == 1)
        phrase->SetData(value, phrase->RichTextField(), phrase->HTMLTextField(), nullptr, nullptr, QString(),
                        QString(), QString());
    else
        Item->SetAutotext(value);
    Item->SaveAllSQL();
    ++Changed;
}

bool TBatchText::Walk(TCustomVekData* Item, bool NodeSelected, bool Recurse, const TChange& Change,
                      bool ChangeFolders)
{
    auto* folder = dynamic_cast<TCustomVekFolder*>(Item);
    if (folder && (NodeSelected || Recurse)) {
        for (TCustomVekData* c = folder->FirstChild(); c;) {
            TCustomVekData* next = c->NextData();
            if (!Walk(c, false, Recurse, Change, ChangeFolders))
                return false;
            fHost.Step();
            if (Cancelled())
                return false;
            c = next;
        }
    }
    if (auto* d = dynamic_cast<TVekData*>(Item); d && (ChangeFolders || !folder))
        Change(d);
    return true;
}

bool TBatchText::Run(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, const TChange& Change,
                     bool ChangeFolders)
{
    Changed = Deleted = 0;
    bool recurse = false;
    if (!fDialogs.AskScope(recurse) || !Selected)
        return false;
    if (SaveFrame)
        SaveFrame();
    WaitCancelled = false;
    fHost.Wait(2949, 0, true);
    {
        TItemRunScope scope(Selected, fHost);
        for (TCustomVekData* item : Selection) {
            if (!Walk(item, true, recurse, Change, ChangeFolders))
                break;
            fHost.Step();
            if (Cancelled())
                break;
        }
    }
    fHost.EndWait();
    if (LoadFrame)
        LoadFrame();
    return true;
}

void TBatchText::ChangeCase(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field,
                            bool Upper, bool FirstOnly)
{
    Run(Selection, Selected, [&](TVekData* d) {
        Apply(d, Field, [&](const QString& t) { return ChangeTextCase(t, Upper, FirstOnly); }, true);
    }, true);
}

void TBatchText::Trim(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field, int TrimMode)
{
    Run(Selection, Selected, [&](TVekData* d) {
        Apply(d, Field, [&](const QString& t) { return ApplyTrimMode(t, TrimMode); }, true);
    }, true);
}

bool TBatchText::AskCount(int& N)
{
    QString value = QStringLiteral("5");
    if (!fDialogs.AskLine(845, 842, value))
        return false;
    bool ok = false;
    N = value.trimmed().toInt(&ok);
    return ok && N >= 1 && N <= MaxCount;
}

void TBatchText::DeleteText(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field,
                            int Position)
{
    int n = 0;
    if (Position != 0 && !AskCount(n))
        return;
    Run(Selection, Selected, [&](TVekData* d) {
        if (Position == 0)
            Apply(d, Field, [](const QString&) { return QString(); }, false);
        else
            Apply(d, Field, [&](const QString& t) { return DeleteTextChars(t, Position, n); }, true);
    }, false);
}

void TBatchText::InsertText(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field,
                            int Position)
{
    const QString text = fDialogs.AskInsertText(Field == 1);
    if (text.isEmpty())
        return;
    const auto insert = [&](const QString& t) { return Position == 1 ? text + t : t + text; };
    Run(Selection, Selected, [&](TVekData* d) {
        // An empty autotext becomes the inserted text itself.
        if (Field == 2 && d->Autotext().isEmpty())
            Apply(d, Field, [&](const QString&) { return text; }, false);
        else
            Apply(d, Field, insert, true);
    }, true);
}

void TBatchText::Generate(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected, int Field)
{
    TGenerateOptions o;
    o.Target = Field;
    o.Source = Field == 0 ? 1 : 0;
    o.CurrentDescription = Selected ? Selected->Description() : QString();
    if (!fDialogs.AskGenerate(o))
        return;
    if (o.Source == Field || o.Source < 0 || o.Source > 2 || o.Mode < 0 || o.Mode > 1)
        return;
    Run(Selection, Selected, [&](TVekData* d) {
        if (o.First < 1 && o.Last < 1)
            return;
        const QString source = BatchFieldText(d, o.Source);
        if (source.isEmpty())
            return;
        Apply(d, Field, [&](const QString& old) {
            return GenerateAutotext(source, old, o.First, o.Last, o.Mode, o.Append, Field == 2);
        }, false);
    }, true);
}

namespace {

using TDeletePredicate = std::function<bool(TVekPhrase*)>;

// Deletes the phrases below Item that Doomed names (Item itself when it is one);
// counts them into Deleted. False when the wait window was cancelled.
bool WalkDelete(TCustomVekData* Item, bool NodeSelected, bool Recurse, const TDeletePredicate& Doomed,
                const TItemRunHost& Host, int& Deleted)
{
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(Item)) {
        if (!NodeSelected && !Recurse)
            return true;
        for (TCustomVekData* c = folder->FirstChild(); c;) {
            TCustomVekData* next = c->NextData();
            if (!WalkDelete(c, false, Recurse, Doomed, Host, Deleted))
                return false;
            Host.Step();
            if (Cancelled())
                return false;
            c = next;
        }
        return true;
    }
    // Items the user may not move stay, whatever their length.
    if (auto* p = dynamic_cast<TVekPhrase*>(Item); p && p->CheckCanMove() && Doomed(p)) {
        p->Delete(false);
        ++Deleted;
    }
    return true;
}

} // namespace

void TBatchText::DeletePhraseLengthMin(TCustomVekData* Selected, int Field)
{
    Changed = Deleted = 0;
    int m = 0;
    if (!AskCount(m))
        return;
    bool recurse = false;
    if (!fDialogs.AskScope(recurse) || !Selected)
        return;
    const TDeletePredicate shorter = [&](TVekPhrase* p) {
        if (Field == 1)
            return p->ViewMode() <= 0 && p->PlainTextView().size() < m;
        if (Field == 2) {
            const QStringList alts = SplitAutotextList(p->Autotext());
            return alts.isEmpty() || std::any_of(alts.begin(), alts.end(), [&](const QString& a) { return a.size() < m; });
        }
        return p->Description().size() < m;
    };
    WaitCancelled = false;
    fHost.Wait(2949, 0, true);
    {
        TItemRunScope scope(Selected, fHost);
        WalkDelete(Selected, true, recurse, shorter, fHost, Deleted);
    }
    fHost.EndWait();
}

void TBatchText::DeletePhraseLengthMinMax(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected,
                                          int Field)
{
    Changed = Deleted = 0;
    int from = 10, to = 1000;
    if (!fDialogs.AskLengthRange(from, to))
        return;
    from = std::clamp(from, 0, MaxCount);
    to = std::clamp(to, 0, MaxCount);
    bool recurse = false;
    if (!fDialogs.AskScope(recurse) || !Selected)
        return;
    const auto inRange = [&](qsizetype n) { return from <= n && n <= to; };
    const TDeletePredicate doomed = [&](TVekPhrase* p) {
        if (Field == 1)
            return p->ViewMode() <= 0 && inRange(p->PlainTextView().size());
        if (Field == 2) {
            const QStringList alts = SplitAutotextList(p->Autotext());
            if (alts.isEmpty())
                return from <= 0;
            return std::any_of(alts.begin(), alts.end(), [&](const QString& a) { return inRange(a.size()); });
        }
        return inRange(p->Description().size());
    };
    WaitCancelled = false;
    fHost.Wait(2949, 0, true);
    {
        TItemRunScope scope(Selected, fHost);
        for (TCustomVekData* item : Selection) {
            if (!WalkDelete(item, true, recurse, doomed, fHost, Deleted))
                break;
            fHost.Step();
            if (Cancelled())
                break;
        }
    }
    fHost.EndWait();
}

void TBatchText::RemoveFormatting(TCustomVekData* Selected)
{
    Changed = Deleted = 0;
    bool recurse = false;
    if (!Selected || !fDialogs.AskScope(recurse))
        return;
    if (SaveFrame)
        SaveFrame();
    const std::function<void(TCustomVekData*, bool)> strip = [&](TCustomVekData* item, bool top) {
        if (auto* folder = dynamic_cast<TCustomVekFolder*>(item)) {
            if (top || recurse)
                for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
                    strip(c, false);
        } else if (auto* p = dynamic_cast<TVekPhrase*>(item); p && p->CheckCanChange(false, false)) {
            p->SetData(p->GetPlainText(false), QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
            p->SetViewMode(0);
            p->SaveAllSQL();
            ++Changed;
        }
    };
    strip(Selected, true);
    if (LoadFrame)
        LoadFrame();
}

bool TBatchText::TextAdd(const QList<TCustomVekData*>& Selection, TCustomVekData* Selected)
{
    auto* folder = dynamic_cast<TCustomVekFolder*>(Selected);
    if (!folder)
        return false;
    QString left = folder->LeftTextAdd(), right = folder->RightTextAdd();
    if (!fDialogs.AskTextAdds(left, right))
        return false;
    if (SaveFrame)
        SaveFrame();
    Changed = 0;
    for (TCustomVekData* item : Selection)
        if (auto* f = dynamic_cast<TCustomVekFolder*>(item); f && f->CheckCanChange(false, false)) {
            f->SetLeftTextAdd(left);
            f->SetRightTextAdd(right);
            f->SaveAllSQL();
            ++Changed;
        }
    if (LoadFrame)
        LoadFrame();
    return true;
}
