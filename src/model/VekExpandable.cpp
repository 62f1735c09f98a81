// TVekData: the trigger options of items that can be expanded (hotkey, autotext or
// regular expression, delimiter rules, applications, timing), the registration of their
// triggers, the comparison of options and their visuals. The text helpers of the
// options live in VekExpandableText.cpp, the database row and XML in
// VekExpandableStore.cpp.

#include "core/Folders.h"
#include "core/Logger.h"
#include "model/DetachedFolders.h"
#include "model/VekData.h"
#include "model/VekExpandableInternal.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"

namespace VekExpandableParts {


// The fixed character set of modes 3 to 9.
QString FixedModeChars(int Mode)
{
    switch (Mode) {
    case 3:
        return kLetters;
    case 4:
        return kDigits;
    case 5:
        return QStringLiteral("\r\n");
    case 6:
        return QStringLiteral("\t");
    case 7:
        return QStringLiteral(" ");
    case 8:
        return QStringLiteral(".");
    case 9:
        return QStringLiteral(",");
    default:
        return {};
    }
}

// Substring test of a one-character text in a set; an empty text never occurs.
bool OccursIn(const QString& Ch, const QString& Set)
{
    return !Ch.isEmpty() && Set.contains(Ch);
}

bool IsNul(const QString& Ch) { return Ch.size() == 1 && Ch[0] == kNul; }

// Whether a neighbouring character fits a side's fixed set (modes 3 to 9) or the
// item's own set (mode 10).
bool FitsSetMode(int Mode, const QString& Ch, const QString& Own)
{
    return Mode == 10 ? OccursIn(Ch, Own) : OccursIn(Ch, FixedModeChars(Mode));
}
} // namespace VekExpandableParts

// ====================================================================== TVekData

namespace {

// The system-wide delimiter sets that items were made under, each distinct pair once. An
// item's own lists start as the sets of its making, and a later change of the settings
// leaves them as they are; an item that kept its lists refers to its pair by number in
// place of a copy of its own.
struct TDelimiterSets {
    QString Before, After;
};
constexpr std::uint8_t kNoDelimiterSets = 255;

std::vector<TDelimiterSets>& DelimiterSetsSeen()
{
    static std::vector<TDelimiterSets> seen;
    return seen;
}

// The number of the current sets, or kNoDelimiterSets once as many pairs were seen as a
// number can name (the items made then store their lists in their side records).
std::uint8_t CurrentDelimiterSets()
{
    static std::size_t last = 0;
    std::vector<TDelimiterSets>& seen = DelimiterSetsSeen();
    const TSharedDataModelSettings& s = SharedDataModelSettings();
    const auto current = [&](std::size_t i) { return seen[i].Before == s.CharsBefore && seen[i].After == s.CharsAfter; };
    if (last < seen.size() && current(last))
        return std::uint8_t(last);
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (current(i))
            return std::uint8_t(last = i);
    if (seen.size() >= kNoDelimiterSets)
        return kNoDelimiterSets;
    seen.push_back({s.CharsBefore, s.CharsAfter});
    return std::uint8_t(last = seen.size() - 1);
}

} // namespace

TVekData::TVekData(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                   const QString& nDesc)
    : TCustomVekData(DataType, pMain, pFile, pData, nDesc), fCharsSets(CurrentDelimiterSets())
{
    fIsExpandable = true;
    if (fCharsSets == kNoDelimiterSets) {
        StoreOwnChars(true, SharedDataModelSettings().CharsBefore);
        StoreOwnChars(false, SharedDataModelSettings().CharsAfter);
    }
}

TVekData::~TVekData()
{
    fIsFolder = fIsFile = fIsPhraseLike = false;
    // The flags say exactly which index entries exist; removing only those keeps the
    // destruction of a large tree from searching the indexes once per item.
    if (fParentMainFile && fParentMainFile != this) {
        if (fAutotextRegistered)
            fParentMainFile->UnRegisterAutotext(fAutotext, this);
        if (fRegExRegistered)
            fParentMainFile->UnRegisterRegExp(RegEx(), this);
        if (fHotkeyRegistered)
            fParentMainFile->UnRegisterHotkey(fHotkey, this);
    }
}

TVekDataExtra& TVekData::Extra()
{
    if (!fExtra)
        fExtra = std::make_unique<TVekDataExtra>();
    return *fExtra;
}

const QString& TVekData::OwnLeftChars() const
{
    return fExtra && fExtra->HasLeftChars ? fExtra->LeftChars : DelimiterSetsSeen()[fCharsSets].Before;
}

const QString& TVekData::OwnRightChars() const
{
    return fExtra && fExtra->HasRightChars ? fExtra->RightChars : DelimiterSetsSeen()[fCharsSets].After;
}

void TVekData::StoreOwnChars(bool Left, const QString& Value)
{
    // Most items keep the characters they were made with: they need no side record for them.
    if (!fExtra && fCharsSets != kNoDelimiterSets &&
        Value == (Left ? DelimiterSetsSeen()[fCharsSets].Before : DelimiterSetsSeen()[fCharsSets].After))
        return;
    TVekDataExtra& x = Extra();
    (Left ? x.LeftChars : x.RightChars) = Value;
    (Left ? x.HasLeftChars : x.HasRightChars) = true;
}

QString TVekData::RegEx() const { return fExtra ? fExtra->RegEx : QString(); }

void TVekData::SetHotkey(TExShortcut Value)
{
    if (Value == fHotkey || !CheckCanChange(false, false))
        return;
    if (fHotkeyRegistered && fParentMainFile) {
        fParentMainFile->UnRegisterHotkey(fHotkey, this);
        fHotkeyRegistered = false;
    }
    fHotkey = Value;
    UpdateHotkey();
    UpdateVisuals();
    DoModified();
}

void TVekData::SetAutotext(const QString& Value)
{
    if (Value == fAutotext || !CheckCanChange(false, false))
        return;
    UnregisterTriggers();
    fAutotext = Value;
    UpdateAutotext();
    UpdateVisuals();
    DoModified();
}

void TVekData::SetRegEx(const QString& Value)
{
    if (Value == RegEx() || !CheckCanChange(false, false))
        return;
    UnregisterTriggers();
    Extra().RegEx = Value;
    UpdateAutotext();
    UpdateVisuals();
    DoModified();
}

void TVekData::SetLeftAutoCharsMode(TAutotextCharsMode Value)
{
    const TAutotextCharsMode mapped = Value == 0 ? 1 : Value;
    if (Value < 0 || Value > 12 || mapped == LeftAutoCharsMode() || !CheckCanChange(false, false))
        return;
    const bool regexInvolved = mapped == 12 || LeftAutoCharsMode() == 12;
    if (regexInvolved)
        UnregisterTriggers();
    fLeftAutoCharsMode = std::uint8_t(Value);
    ++SharedDataModelSettings().EndingRuleChanges;
    if (regexInvolved)
        UpdateAutotext();
    MatchOptionsChanged();
    DoModified();
}

void TVekData::SetRightAutoCharsMode(TAutotextCharsMode Value)
{
    if (Value < 0 || Value > 12 || Value == fRightAutoCharsMode || !CheckCanChange(false, false))
        return;
    // The index marks the keys of refine items: entered again when that changes.
    const bool refineChanges = (Value == AutotextCharsModes::Refine) != Refine();
    if (refineChanges)
        UnregisterTriggers();
    fRightAutoCharsMode = std::uint8_t(Value);
    ++SharedDataModelSettings().EndingRuleChanges;
    if (refineChanges)
        UpdateAutotext();
    MatchOptionsChanged();
    DoModified();
}

namespace {
QString CharsByMode(int Mode, const QString& SystemSet, const QString& Own)
{
    switch (Mode) {
    case 2:
        return SystemSet;
    case 0:
    case 11:
    case 12:
        return {};
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
        return FixedModeChars(Mode);
    default:
        return Own;
    }
}
}

QString TVekData::LeftChars() const
{
    return CharsByMode(fLeftAutoCharsMode, SharedDataModelSettings().CharsBefore, OwnLeftChars());
}

QString TVekData::RightChars() const
{
    return CharsByMode(fRightAutoCharsMode, SharedDataModelSettings().CharsAfter, OwnRightChars());
}

void TVekData::SetLeftChars(const QString& Value)
{
    if (Value == OwnLeftChars() || !CheckCanChange(false, false) || fLeftAutoCharsMode != 10)
        return;
    StoreOwnChars(true, Value);
    DoModified();
}

void TVekData::SetRightChars(const QString& Value)
{
    if (Value == OwnRightChars() || !CheckCanChange(false, false) || fRightAutoCharsMode != 10)
        return;
    ++SharedDataModelSettings().EndingRuleChanges;
    StoreOwnChars(false, Value);
    DoModified();
}

void TVekData::SetAutoPaste(bool Value)
{
    if (Value == fAutoPaste || !CheckCanChange(false, false))
        return;
    fAutoPaste = Value;
    DoModified();
}

void TVekData::SetReplaceAutotext(bool Value)
{
    if (Value == fDoReplace || !CheckCanChange(false, false))
        return;
    fDoReplace = Value;
    DoModified();
}

void TVekData::SetRemoveExecChar(bool Value)
{
    if (Value == fRemoveChar || !CheckCanChange(false, false))
        return;
    fRemoveChar = Value;
    DoModified();
}

void TVekData::SetCaseSensitive(bool Value)
{
    if (Value == fCaseSensitive)
        return;
    fCaseSensitive = Value;
    MatchOptionsChanged();
    DoModified();
}

QString TVekData::AllowedApps() const { return fExtra ? fExtra->AllowedApps : QString(); }
QString TVekData::DeclinedApps() const { return fExtra ? fExtra->DeclineApps : QString(); }

void TVekData::SetAllowedApps(const QString& Value)
{
    const QString lower = Value.toLower();
    if (lower == AllowedApps())
        return;
    TVekDataExtra& x = Extra();
    x.AllowedApps = lower;
    x.AllowedAppList.clear();
    ParseAppList(lower, x.AllowedAppList);
    MatchOptionsChanged();
    DoModified();
}

void TVekData::SetDeclinedApps(const QString& Value)
{
    const QString lower = Value.toLower();
    if (lower == DeclinedApps())
        return;
    TVekDataExtra& x = Extra();
    x.DeclineApps = lower;
    x.DeclineAppList.clear();
    ParseAppList(lower, x.DeclineAppList);
    MatchOptionsChanged();
    DoModified();
}

bool TVekData::AppsEnabled() const
{
    return fAppsEnabled && fExtra && (!fExtra->AllowedApps.isEmpty() || !fExtra->DeclineApps.isEmpty());
}

void TVekData::SetAppsEnabled(bool Value)
{
    if (Value == fAppsEnabled)
        return;
    fAppsEnabled = Value;
    MatchOptionsChanged();
    DoModified();
}

const TAppList& TVekData::AllowedList() const
{
    static const TAppList empty;
    return fExtra ? fExtra->AllowedAppList : empty;
}

const TAppList& TVekData::DeclineList() const
{
    static const TAppList empty;
    return fExtra ? fExtra->DeclineAppList : empty;
}

bool TVekData::HasOnlyTitleAppRestrictions() const
{
    for (const TAppEntry& e : AllowedList())
        if (e.Name.isEmpty())
            return true;
    for (const TAppEntry& e : DeclineList())
        if (e.Name.isEmpty())
            return true;
    return false;
}

namespace {
// Whether an application list lets App with its window title through.
bool ListAllows(const TAppList& List, const QString& App, const QString& WndTitle)
{
    const int i = IndexOfApp(List, App);
    if (i >= 0) {
        const TAppEntry& e = List[i];
        if (e.Titles.isEmpty() || MatchTitlePatterns(e.Titles, WndTitle))
            return true;
    }
    for (const TAppEntry& e : List)
        if (e.Name.isEmpty())
            return e.Titles.isEmpty() || MatchTitlePatterns(e.Titles, WndTitle);
    return false;
}
}

bool TVekData::CanPasteToApp(const QString& App, const QString& WndTitle) const
{
    if (!AppsEnabled() || App.isEmpty())
        return true;
    const QString app = App.toLower();
    const TAppList& allowed = AllowedList();
    const TAppList& declined = DeclineList();
    const bool isAllowed = allowed.isEmpty() || ListAllows(allowed, app, WndTitle);
    const bool isDeclined = !declined.isEmpty() && ListAllows(declined, app, WndTitle);
    return isAllowed && !isDeclined;
}

void TVekData::UpdateAppVisibility(const QString& AppExe, const QString& AppTitle)
{
    fAppVisibility = CanPasteToApp(AppExe, AppTitle);
}

void TVekData::SetTimingType(TTimingType Value)
{
    if (Value == fTimingType || Value < 0 || Value > 1)
        return;
    fTimingType = std::uint8_t(Value);
    DoModified();
}

int TVekData::TimingInterval() const { return SharedDataModelSettings().GlobalTimingInterval; }

void TVekData::SetTimingInterval(int Value)
{
    if (Value == TimingInterval())
        return;
    // A zero that the item holds already needs no side record (a new item takes its
    // folder's options through here).
    if (Value != 0 || fExtra)
        Extra().TimingInterval = Value;
    DoModified();
}

bool TVekData::TimingEnabled() const
{
    return fTimingEnabled && SharedDataModelSettings().GlobalTimingInterval > 0;
}

void TVekData::SetTimingEnabled(bool Value)
{
    if (Value == fTimingEnabled)
        return;
    fTimingEnabled = Value;
    DoModified();
}

bool TVekData::StandardSettings() const
{
    return fLeftAutoCharsMode == 2 && fRightAutoCharsMode == 2 && fAutoPaste && fDoReplace && !fRemoveChar &&
           !fCaseSensitive;
}

void TVekData::SetSkipAutotext(bool Value)
{
    fSkipAutotext = Value;
    if (Value && fParentMainFile && fParentMainFile->OnLog)
        fParentMainFile->OnLog(QStringLiteral("Autotext will be skipped next time: ") + Autotext(), 0);
}

void TVekData::SetImune(bool Value)
{
    if (Value) {
        fSkipAutotext = false;
        SetBadAutotextCount(0);
    }
}

void TVekData::SetBadAutotextCount(int Value)
{
    if (Value == 0 && !fExtra)
        return;
    Extra().BadAutotextCount = Value;
}

QString TVekData::SkipAutotextText() const { return fExtra ? fExtra->SkipAutotextText : QString(); }
QString TVekData::LastExecAutotext() const { return fExtra ? fExtra->LastExecAutotext : QString(); }
QString TVekData::LastExecPostfix() const { return fExtra ? fExtra->LastExecPostfix : QString(); }
QString TVekData::LastExecPrefix() const { return fExtra ? fExtra->LastExecPrefix : QString(); }

void TVekData::SetLastExec(const TItemText& Autotext, const QString& Postfix, const QString& Prefix)
{
    TVekDataExtra& x = Extra();
    if (!(Autotext == x.LastExecAutotext))
        x.LastExecAutotext = Autotext.ToString();
    x.LastExecPostfix = Postfix;
    x.LastExecPrefix = Prefix;
}

TVekData::TNeighbours::TNeighbours(const QString& PrevChar, const QString& NextChar)
    : Prev(PrevChar), Next(NextChar), PrevNone(IsNul(PrevChar)),
      PrevBefore(OccursIn(PrevChar, SharedDataModelSettings().CharsBefore)), NextNone(IsNul(NextChar)),
      NextAfter(OccursIn(NextChar, SharedDataModelSettings().CharsAfter))
{
}

bool TVekData::CheckAutotextPosition(const TItemText& AText, const QString& PrevChar, const QString& NextChar,
                                     bool& BadPostfix) const
{
    Q_UNUSED(AText);
    return CheckAutotextPosition(TNeighbours(PrevChar, NextChar), BadPostfix);
}

bool TVekData::CheckAutotextPosition(const TNeighbours& Around, bool& BadPostfix) const
{
    return CheckAutotextPosition(LeftAutoCharsMode(), fRightAutoCharsMode, Around, BadPostfix, this) == 1;
}

int TVekData::CheckAutotextPosition(int Left, int Right, const TNeighbours& Around, bool& BadPostfix,
                                    const TVekData* Own)
{
    BadPostfix = false;
    if ((Left == 10 || Right == 10) && !Own)
        return -1;
    const int left = Left;
    bool leftOk;
    switch (left) {
    case 2:
        leftOk = Around.PrevNone || Around.PrevBefore;
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9:
        leftOk = FitsSetMode(left, Around.Prev, QString());
        break;
    case 10:
        leftOk = FitsSetMode(left, Around.Prev, Own->OwnLeftChars());
        break;
    default:  // 1, 11, 12 and above
        leftOk = true;
    }
    if (!leftOk)
        return 0;
    const int right = Right;
    bool rightOk;
    switch (right) {
    case 0:
    case 11:
        rightOk = Around.NextNone;
        break;
    case 1:
        rightOk = !Around.NextNone;
        break;
    case 2:
        rightOk = Around.NextAfter;
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9:
        rightOk = FitsSetMode(right, Around.Next, QString());
        break;
    case 10:
        rightOk = FitsSetMode(right, Around.Next, Own->OwnRightChars());
        break;
    default:  // 12 and above
        rightOk = true;
    }
    BadPostfix = !rightOk && left == 2 && right != 11 && right != 0;
    return rightOk ? 1 : 0;
}

std::uint32_t TVekData::MatchOptions() const
{
    return TMatchOptions::Known | std::uint32_t(LeftAutoCharsMode()) << TMatchOptions::LeftShift |
           std::uint32_t(fRightAutoCharsMode) << TMatchOptions::RightShift |
           (fCaseSensitive ? TMatchOptions::Case : 0) | (AppsEnabled() ? TMatchOptions::Apps : 0);
}

void TVekData::MatchOptionsChanged()
{
    if (!fAutotextRegistered || !fParentMainFile)
        return;
    const std::uint32_t options = MatchOptions();
    for (const QString& alt : SplitAutotextList(fAutotext.ToString()))
        if (!alt.isEmpty())
            fParentMainFile->AutoList.SetTag(alt, this, options);
}

// ------------------------------------------------------------------ registration

TCustomVekFolder* TVekData::GoverningFolder() const
{
    if (auto self = AsFolder(this))
        return const_cast<TCustomVekFolder*>(self);
    return fParentData;
}

void TVekData::RegisterTriggers()
{
    if (!fParentMainFile || fAutotextRegistered || fRegExRegistered)
        return;
    if (IsRegEx())
        fRegExRegistered = fParentMainFile->RegisterRegExp(RegEx(), this);
    else
        fAutotextRegistered = fParentMainFile->RegisterAutotext(fAutotext, this);
}

void TVekData::UnregisterTriggers()
{
    if (!fParentMainFile)
        return;
    if (fAutotextRegistered)
        fParentMainFile->UnRegisterAutotext(fAutotext, this);
    if (fRegExRegistered)
        fParentMainFile->UnRegisterRegExp(RegEx(), this);
    fAutotextRegistered = false;
    fRegExRegistered = false;
}

void TVekData::UpdateAutotext()
{
    if (!fParentMainFile)
        return;
    const TCustomVekFolder* f = GoverningFolder();
    const bool wanted = CheckCanRead() && (!f || f->AutotextActive());
    if (wanted)
        RegisterTriggers();
    else
        UnregisterTriggers();
}

void TVekData::UpdateHotkey()
{
    if (!fParentMainFile)
        return;
    const TCustomVekFolder* f = GoverningFolder();
    const bool wanted = CheckCanRead() && (!f || f->HotkeysActive());
    if (wanted && !fHotkeyRegistered) {
        fHotkeyRegistered = fParentMainFile->RegisterHotkey(fHotkey, this);
    } else if (!wanted && fHotkeyRegistered) {
        fParentMainFile->UnRegisterHotkey(fHotkey, this);
        fHotkeyRegistered = false;
    }
}

void TVekData::ClearRegistrationFlags()
{
    fAutotextRegistered = false;
    fRegExRegistered = false;
    fHotkeyRegistered = false;
}

// ------------------------------------------------------------------ options

bool TVekData::SameOptions(const TVekData* AData) const
{
    return AData && LeftChars() == AData->LeftChars() && RightChars() == AData->RightChars() &&
           LeftAutoCharsMode() == AData->LeftAutoCharsMode() && RightAutoCharsMode() == AData->RightAutoCharsMode() &&
           fAutoPaste == AData->fAutoPaste && fCaseSensitive == AData->fCaseSensitive &&
           fDoReplace == AData->fDoReplace && fRemoveChar == AData->fRemoveChar &&
           AllowedApps() == AData->AllowedApps() && DeclinedApps() == AData->DeclinedApps();
}

bool TVekData::SameOptionsFolder(const TVekData* AFolder) const
{
    if (!AFolder || !AFolder->IsFolder())
        return true;
    return SameOptions(AFolder);
}

void TVekData::Assign(TCustomVekData* Data)
{
    if (auto src = AsExpandable(Data)) {
        SetAutotext(src->fAutotext);
        SetRegEx(src->RegEx());
        SetHotkey(src->fHotkey);
        SetLeftAutoCharsMode(src->LeftAutoCharsMode());
        SetRightAutoCharsMode(src->RightAutoCharsMode());
        SetLeftChars(src->LeftChars());
        SetRightChars(src->RightChars());
        SetReplaceAutotext(src->fDoReplace);
        SetRemoveExecChar(src->fRemoveChar);
        SetCaseSensitive(src->fCaseSensitive);
        SetAutoPaste(src->fAutoPaste);
        SetAllowedApps(src->AllowedApps());
        SetDeclinedApps(src->DeclinedApps());
    }
    TCustomVekData::Assign(Data);
}

void TVekData::TakeTriggerOptions(TVekData* From)
{
    SetLeftAutoCharsMode(From->fLeftAutoCharsMode);
    SetRightAutoCharsMode(From->fRightAutoCharsMode);
    SetLeftChars(From->OwnLeftChars());
    SetRightChars(From->OwnRightChars());
    SetReplaceAutotext(From->fDoReplace);
    SetRemoveExecChar(From->fRemoveChar);
    SetAutoPaste(From->fAutoPaste);
    SetCaseSensitive(From->fCaseSensitive);
    SetTimingType(From->fTimingType);
    SetTimingInterval(From->TimingIntervalField());
    SetTimingEnabled(From->fTimingEnabled);
}

void TVekData::TakeAppOptions(TVekData* From)
{
    SetAllowedApps(From->AllowedApps());
    SetDeclinedApps(From->DeclinedApps());
    SetAppsEnabled(From->fAppsEnabled);
}

// ------------------------------------------------------------------ visuals

void TVekData::UpdateTreeNode() { RepaintNode(); }

// Floating folder toolbars are not part of this program yet; there is nothing to refresh.
void TVekData::UpdateFloat()
{
    if (fParentMainFile && fParentMainFile->OnUpdateFloat) {
        LeaveFolderJob();
        fParentMainFile->OnUpdateFloat(this);
    }
}

void TVekData::UpdatePopupItem(TVekMenuEntry* AItem, bool ShowAds)
{
    if (!AItem)
        return;
    const auto& hotkeyText = SharedDataModelSettings().HotkeyText;
    auto autotextCaption = [&] {
        return fAutotext.isEmpty() ? QString() : u'[' + FirstAutotextAlternative(fAutotext) + u']';
    };
    auto hotkeyCaption = [&] {
        return fHotkey == 0 || !hotkeyText ? QString() : u'(' + hotkeyText(fHotkey) + u')';
    };
    if (ShowAds) {
        AItem->SetCaption(0, fDescription);
        AItem->SetCaption(1, IsAutotextColumnVisible() ? autotextCaption() : QString());
        AItem->SetCaption(2, IsHotkeyColumnVisible() ? hotkeyCaption() : QString());
    } else {
        AItem->SetCaption(PopupDescriptionColumn, fDescription);
        if (fDataType != VekDataTypes::MainFile) {
            if (IsAutotextColumnVisible())
                AItem->SetCaption(PopupAutotextColumn, autotextCaption());
            if (IsHotkeyColumnVisible())
                AItem->SetCaption(PopupHotkeyColumn, hotkeyCaption());
        }
    }
    if (!IsFolder() && fParentData && !fParentData->Active())
        for (int slot = 0; slot < 4; ++slot)
            AItem->SetTextColor(slot, 0xFF000011u);
}
