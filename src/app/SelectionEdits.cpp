#include "app/SelectionEdits.h"

#include "app/FrameRules.h"
#include "core/FTLanguage.h"
#include "core/VekDialogs.h"
#include "model/VekFolder.h"

namespace {

QString Text(int Number)
{
    return FTLanguage().TranslateStr(Number);
}

// Several selected items: the user confirms once, or switches the question off.
bool ConfirmSeveral(const TSelectionScope& Scope)
{
    if (Scope.Selected.size() < 2 || !IsNoticeEnabled(nsMultiEdit))
        return true;
    const TCheckBoxDlgResult r = ShowCheckBoxDlg(Text(840), Text(995), Text(830), false, vdbCancel, dbOKCancel);
    if (r.ModalResult != mrOk)
        return false;
    SetNoticeEnabled(nsMultiEdit, !r.Checked);
    return true;
}

template <typename F>
int ForEachTarget(const TSelectionScope& Scope, bool WithFolderContents, F&& Change)
{
    int changed = 0;
    for (TVekData* item : SelectionTargets(Scope, WithFolderContents)) {
        Change(*item);
        item->SaveMainSQL();
        ++changed;
    }
    return changed;
}

} // namespace

bool SelectionEditApplies(TSelectionEdit Kind, const TSelectionScope& Scope)
{
    if (Scope.Selected.size() >= 2)
        return true;
    auto* folder = dynamic_cast<TCustomVekFolder*>(Scope.Focused);
    if (!folder)
        return false;
    if (Kind == TSelectionEdit::Combo || Kind == TSelectionEdit::Apps)
        return folder->FirstChild() != nullptr;
    return true;
}

QList<TVekData*> SelectionTargets(const TSelectionScope& Scope, bool WithFolderContents)
{
    QList<TVekData*> targets;
    const auto take = [&](TCustomVekData* Item) {
        auto* data = dynamic_cast<TVekData*>(Item);
        if (data && !targets.contains(data) && data->CheckCanChange(false, false))
            targets.append(data);
    };
    for (TCustomVekData* item : Scope.Selected) {
        if (!item)
            continue;
        auto* folder = dynamic_cast<TCustomVekFolder*>(item);
        if (!folder) {
            take(item);
            continue;
        }
        if (!WithFolderContents)
            continue;
        take(item);
        // Direct children only: subfolders keep their own options.
        for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
            if (!c->IsFolder())
                take(c);
    }
    return targets;
}

bool ApplySelectionCheckBox(const TSelectionScope& Scope, const QString& Sender, bool Checked)
{
    if (!ConfirmSeveral(Scope))
        return false;
    ForEachTarget(Scope, false, [&](TVekData& d) {
        if (Sender == QLatin1String("RemCharCheck"))
            d.SetRemoveExecChar(Checked);
        else if (Sender == QLatin1String("CaseCheck"))
            d.SetCaseSensitive(Checked);
        else if (Sender == QLatin1String("AutoPasteCheck"))
            d.SetAutoPaste(!Checked);
    });
    return true;
}

bool ApplySelectionCombo(const TSelectionScope& Scope, const QString& Sender, int Index,
                         const std::function<void(const QList<TVekData*>&)>& GenerateAutotexts)
{
    if (Index < 0)
        return true;
    // Folder contents are included once the user has switched the question off.
    const bool withContents = !IsNoticeEnabled(nsMultiEdit);
    if (!ConfirmSeveral(Scope))
        return false;
    bool hadAutotext = false;
    const QList<TVekData*> targets = SelectionTargets(Scope, withContents);
    ForEachTarget(Scope, withContents, [&](TVekData& d) {
        if (Sender == QLatin1String("LeftEdit")) {
            d.SetLeftAutoCharsMode(Index + 1);
        } else if (Sender == QLatin1String("RightEdit")) {
            d.SetRightAutoCharsMode(Index);
            hadAutotext = hadAutotext || !d.Autotext().isEmpty();
        } else if (Sender == QLatin1String("SimpleCombo")) {
            ApplySimpleEntry(d, Index, true);
        }
    });
    if (Sender == QLatin1String("RightEdit") && Index == AutotextCharsModes::Refine && !targets.isEmpty() &&
        !hadAutotext && GenerateAutotexts && ShowMessageBox(Text(2061), Text(840), mbYesNo) == mrYes)
        GenerateAutotexts(targets);
    return true;
}

bool ApplySelectionCustomChars(const TSelectionScope& Scope, const QString& Sender, const QString& NewChars)
{
    if (!ConfirmSeveral(Scope))
        return false;
    const bool left = Sender == QLatin1String("LeftEdit");
    QString chars = NewChars;
    const int mode = DelimiterTextToMode(chars, left);
    ForEachTarget(Scope, false, [&](TVekData& d) {
        if (left) {
            d.SetLeftAutoCharsMode(mode);
            d.SetLeftChars(chars);
        } else {
            d.SetRightAutoCharsMode(mode);
            d.SetRightChars(chars);
        }
    });
    return true;
}

bool ApplySelectionApps(const TSelectionScope& Scope, bool Enabled, const QString& NewAllowed,
                        const QString& NewDeclined)
{
    const TMultAppsResult how = ShowMultAppsEditDlg(true, false);
    if (how.Action < 0 || how.Action > 2)
        return false;
    if (how.Action == 0 && ShowMessageBox(Text(2379), Text(840), mbYesNo) != mrYes)
        return false;
    // "Only the changes": what the shown item's lists gained and lost.
    QString addedAllowed, removedAllowed, addedDeclined, removedDeclined;
    if (how.Action == 2) {
        auto* shown = dynamic_cast<TVekData*>(Scope.Focused);
        const QString oldAllowed = shown ? shown->AllowedApps() : QString();
        const QString oldDeclined = shown ? shown->DeclinedApps() : QString();
        DiffAppLists(oldAllowed, NewAllowed, addedAllowed, removedAllowed);
        DiffAppLists(oldDeclined, NewDeclined, addedDeclined, removedDeclined);
    }
    ForEachTarget(Scope, how.SubItems, [&](TVekData& d) {
        d.SetAppsEnabled(Enabled);
        switch (how.Action) {
        case 0:
            d.SetAllowedApps(NewAllowed);
            d.SetDeclinedApps(NewDeclined);
            break;
        case 1:
            d.SetAllowedApps(MergeAppLists(d.AllowedApps(), NewAllowed));
            d.SetDeclinedApps(MergeAppLists(d.DeclinedApps(), NewDeclined));
            break;
        default:
            d.SetAllowedApps(MergeAppLists(SubtractAppLists(d.AllowedApps(), removedAllowed), addedAllowed));
            d.SetDeclinedApps(MergeAppLists(SubtractAppLists(d.DeclinedApps(), removedDeclined), addedDeclined));
            break;
        }
    });
    return true;
}

bool ApplySelectionTiming(const TSelectionScope& Scope, bool Enabled, int Interval, TTimingType Type)
{
    if (!ConfirmSeveral(Scope))
        return false;
    ForEachTarget(Scope, false, [&](TVekData& d) {
        d.SetTimingEnabled(Enabled);
        d.SetTimingInterval(Interval);
        d.SetTimingType(Type);
    });
    return true;
}

bool ApplySelectionPerms(const TSelectionScope& Scope, const TPermLists& Lists, bool NeedForce, bool WritesEnabled,
                         const TUserIdentity& User)
{
    if (!SelectionEditApplies(TSelectionEdit::Timing, Scope))
        return true;
    if (Scope.Selected.size() == 1 && NeedForce) {
        // Narrower rights reach the subfolders too: the user may still stop here.
        if (ShowMessageBox(Text(2658), Text(837), mbOKCancel) != mrOk)
            return true;
    } else if (!ConfirmSeveral(Scope)) {
        return false;
    }
    for (TVekData* item : SelectionTargets(Scope, true)) {
        auto* folder = dynamic_cast<TCustomVekFolder*>(item);
        if (!folder)
            continue;
        folder->CheckSQLLoaded();
        if (folder->SetPermissions(User.Name, User.Domain, User.Groups, Lists.RG, Lists.WG, Lists.RD, Lists.WD,
                                   Lists.RU, Lists.WU) != ruOK)
            continue;
        folder->SetAccessWritesEnabled(WritesEnabled);
        folder->SaveSQL();
    }
    return true;
}

TPermLists PrivacyLists(TPrivacy Kind, const TUserIdentity& User)
{
    TPermLists lists;
    switch (Kind) {
    case TPrivacy::All: lists.WU = QStringLiteral("*"); break;
    case TPrivacy::Workgroup: lists.WG = User.Groups; break;
    case TPrivacy::Me: lists.WU = User.Name; break;
    }
    return lists;
}

bool ApplyPrivacy(const TSelectionScope& Scope, TPrivacy Kind, const TUserIdentity& User)
{
    if (Scope.Selected.isEmpty())
        return true;
    const TPermLists lists = PrivacyLists(Kind, User);
    bool needForce = false;
    if (auto* folder = dynamic_cast<TCustomVekFolder*>(Scope.Focused); folder && Kind != TPrivacy::All)
        needForce = folder->CheckNeedForcePermissions(User.Name, User.Domain, User.Groups, lists.RG, lists.WG,
                                                      lists.RD, lists.WD, lists.RU, lists.WU);
    return ApplySelectionPerms(Scope, lists, needForce, true, User);
}
