// TVekData: the trigger options of items that can be expanded (hotkey, autotext or
// regular expression, delimiter rules, applications, timing), and the module helpers
// that serve them.

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekData.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"

namespace {
const QString kLetters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
const QString kDigits = QStringLiteral("0123456789");
const QChar kNul(u'\0');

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
}

// ====================================================================== module helpers

bool MatchTitlePatterns(const QStringList& Patterns, const QString& Title)
{
    for (const QString& p : Patterns)
        if (MatchWildcard(p, Title))
            return true;
    return false;
}

QStringList SplitAutotextList(const QString& Value)
{
    if (Value.isEmpty())
        return {};
    return Value.split(u'|');
}

QString FirstAutotextAlternative(const QString& Value)
{
    const qsizetype p = Value.indexOf(u'|');
    return p < 0 ? Value : Value.left(p);
}

QString DecodeDelimiterChars(const QString& Text)
{
    QString s = Text;
    s.replace(QLatin1String("#0"), QString(kNul));
    s.replace(QLatin1String("#9"), QStringLiteral("\t"));
    s.replace(QLatin1String("#10"), QStringLiteral("\n"));
    s.replace(QLatin1String("#13"), QStringLiteral("\r"));
    return s;
}

QString EncodeDelimiterChars(const QString& Text)
{
    QString s;
    s.reserve(Text.size() + 8);
    for (QChar c : Text) {
        switch (c.unicode()) {
        case 0:
            s.append(QLatin1String("#0"));
            break;
        case 9:
            s.append(QLatin1String("#9"));
            break;
        case 10:
            s.append(QLatin1String("#10"));
            break;
        case 13:
            s.append(QLatin1String("#13"));
            break;
        default:
            s.append(c);
        }
    }
    return s;
}

int DelimiterTextToMode(QString& Text, bool IsLeft)
{
    Text.replace(QLatin1String("Enter"), QStringLiteral("\r"), Qt::CaseInsensitive);
    Text.replace(QLatin1String("Tab"), QStringLiteral("\t"), Qt::CaseInsensitive);
    Text.replace(QLatin1String("Space"), QStringLiteral(" "), Qt::CaseInsensitive);
    Text.replace(QLatin1String("Leezeichen"), QStringLiteral(" "), Qt::CaseInsensitive);
    if (Text.isEmpty())
        return 0;
    const TSharedDataModelSettings& s = SharedDataModelSettings();
    if (Text == (IsLeft ? s.CharsBefore : s.CharsAfter))
        return 2;
    if (Text == kLetters)
        return 3;
    if (Text == kDigits || Text == u"1234567890" || Text == u"9876543210")
        return 4;
    if (Text == u"\r\n" || Text == u"\r" || Text == u"\n")
        return 5;
    if (Text == u"\t")
        return 6;
    if (Text == u" ")
        return 7;
    if (Text == u".")
        return 8;
    if (Text == u",")
        return 9;
    return 10;
}

QString DelimiterCharsToEditText(const QString& Text)
{
    QString s;
    for (QChar c : Text) {
        switch (c.unicode()) {
        case 13:
            s += u' ' + VekText(1553) + u' ';
            break;
        case 9:
            s += u' ' + VekText(1551) + u' ';
            break;
        case 0:
            s += QLatin1String("#0");
            break;
        case 10:
            s += QLatin1String("#10");
            break;
        default:
            s += c;
        }
    }
    return s;
}

QString DelimiterCharsToCommaText(const QString& Text)
{
    QStringList parts;
    for (QChar c : Text) {
        switch (c.unicode()) {
        case 13:
            parts.append(VekText(1553));
            break;
        case 9:
            parts.append(VekText(1551));
            break;
        case 0:
            parts.append(QStringLiteral("#0"));
            break;
        case 10:
            parts.append(QStringLiteral("#10"));
            break;
        default:
            parts.append(QString(c));
        }
    }
    return parts.join(QLatin1String(", "));
}

int GetSimpleTriggerMode(TAutotextCharsMode LeftMode, TAutotextCharsMode RightMode, bool AutoPaste, bool RemoveChar,
                         bool CaseSensitive)
{
    if (RemoveChar || CaseSensitive)
        return 3;
    if (LeftMode == 2 && RightMode == 2 && AutoPaste)
        return 1;
    if (LeftMode == 1 && RightMode == 0)
        return AutoPaste ? 0 : 2;
    return 3;
}

QString SubtractAppLists(const QString& A, const QString& B)
{
    if (B.isEmpty())
        return A;
    TAppList a, b;
    ParseAppList(A, a);
    ParseAppList(B, b);
    for (const TAppEntry& eb : b) {
        const int i = IndexOfApp(a, eb.Name);
        if (i < 0)
            continue;
        if (eb.Titles.isEmpty()) {
            a.removeAt(i);
            continue;
        }
        TAppEntry& ea = a[i];
        if (ea.Titles.isEmpty())
            continue;
        for (const QString& t : eb.Titles) {
            for (qsizetype k = 0; k < ea.Titles.size(); ++k)
                if (ea.Titles[k].compare(t, Qt::CaseInsensitive) == 0) {
                    ea.Titles.removeAt(k);
                    break;
                }
        }
        if (ea.Titles.isEmpty())
            a.removeAt(i);
    }
    return AppListToText(a);
}

QString MergeAppLists(const QString& A, const QString& B)
{
    if (A.isEmpty())
        return B;
    if (B.isEmpty())
        return A;
    TAppList a, b;
    ParseAppList(A, a);
    ParseAppList(B, b);
    for (const TAppEntry& eb : b) {
        const int i = IndexOfApp(a, eb.Name);
        if (i < 0) {
            a.append(eb);
            continue;
        }
        TAppEntry& ea = a[i];
        for (const QString& t : eb.Titles)
            if (!ea.Titles.contains(t, Qt::CaseInsensitive))
                ea.Titles.append(t);
    }
    return AppListToText(a);
}

void DiffAppLists(const QString& A, const QString& B, QString& OnlyInB, QString& OnlyInA)
{
    OnlyInB = SubtractAppLists(B, A);
    OnlyInA = SubtractAppLists(A, B);
}

bool CanPasteByKeys(const QString& Text) { return Text.size() <= KeyPasteLengthLimit; }

QString ApplyTrimMode(const QString& Text, int Mode)
{
    switch (Mode) {
    case 0:
        return Text.trimmed();
    case 1: {
        qsizetype i = 0;
        while (i < Text.size() && Text[i].unicode() <= 32)
            ++i;
        return Text.mid(i);
    }
    case 2: {
        qsizetype n = Text.size();
        while (n > 0 && Text[n - 1].unicode() <= 32)
            --n;
        return Text.left(n);
    }
    default:
        return Text;
    }
}

QString ChangeTextCase(const QString& Text, bool Upper, bool FirstOnly)
{
    if (!FirstOnly)
        return Upper ? Text.toUpper() : Text.toLower();
    if (Text.isEmpty())
        return Text;
    const QString first = Text.left(1);
    return (Upper ? first.toUpper() : first.toLower()) + Text.mid(1);
}

QString GenerateAutotext(const QString& Text, const QString& OldAutotext, int FirstN, int LastM, int Mode,
                         bool Append, bool EachAlternative)
{
    QString res;
    if (FirstN > 0) {
        if (Mode == 0) {
            for (const QString& w : Text.split(u' ', Qt::SkipEmptyParts))
                res += w.left(FirstN);
        } else if (Mode == 1) {
            res = Text.left(FirstN);
        }
    }
    if (LastM > 0 && (FirstN == 0 || Text.size() - FirstN >= LastM))
        res += Text.right(LastM);
    if (!Append)
        return res;
    if (!EachAlternative)
        return OldAutotext + res;
    QStringList alts = SplitAutotextList(OldAutotext);
    for (QString& a : alts)
        a += res;
    return alts.join(u'|');
}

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
    if (regexInvolved)
        UpdateAutotext();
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
    if (refineChanges)
        UpdateAutotext();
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
    fImune = Value;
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
void TVekData::SetSkipAutotextText(const QString& Value)
{
    if (Value.isEmpty() && !fExtra)
        return;
    Extra().SkipAutotextText = Value;
}
QString TVekData::LastExecAutotext() const { return fExtra ? fExtra->LastExecAutotext : QString(); }
QString TVekData::LastExecPostfix() const { return fExtra ? fExtra->LastExecPostfix : QString(); }
QString TVekData::LastExecPrefix() const { return fExtra ? fExtra->LastExecPrefix : QString(); }

void TVekData::SetLastExec(const QString& Autotext, const QString& Postfix, const QString& Prefix)
{
    TVekDataExtra& x = Extra();
    x.LastExecAutotext = Autotext;
    x.LastExecPostfix = Postfix;
    x.LastExecPrefix = Prefix;
}

bool TVekData::CheckAutotextPosition(const QString& AText, const QString& PrevChar, const QString& NextChar,
                                     bool& BadPostfix) const
{
    Q_UNUSED(AText);
    BadPostfix = false;
    const TSharedDataModelSettings& s = SharedDataModelSettings();
    const int left = LeftAutoCharsMode();
    bool leftOk;
    switch (left) {
    case 2:
        leftOk = IsNul(PrevChar) || OccursIn(PrevChar, s.CharsBefore);
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
        leftOk = FitsSetMode(left, PrevChar, OwnLeftChars());
        break;
    default:  // 1, 11, 12 and above
        leftOk = true;
    }
    if (!leftOk)
        return false;
    const int right = fRightAutoCharsMode;
    bool rightOk;
    switch (right) {
    case 0:
    case 11:
        rightOk = IsNul(NextChar);
        break;
    case 1:
        rightOk = !IsNul(NextChar);
        break;
    case 2:
        rightOk = OccursIn(NextChar, s.CharsAfter);
        break;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
        rightOk = FitsSetMode(right, NextChar, OwnRightChars());
        break;
    default:  // 12 and above
        rightOk = true;
    }
    BadPostfix = !rightOk && left == 2 && right != 11 && right != 0;
    return rightOk;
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
    if (fParentMainFile && fParentMainFile->OnUpdateFloat)
        fParentMainFile->OnUpdateFloat(this);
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

// ------------------------------------------------------------------ SQL

TSQLSetList TVekData::MainSQLSetList()
{
    TVekSQLStore* store = SQLStore();
    TSQLSetList set;
    set.append({QStringLiteral("lastmoduser"), store ? store->UserID() : 0});
    const bool noParentId = !fParentData || fParentData->RawID() < 0 || IsPhraseFile();
    set.append({QStringLiteral("pid"), noParentId ? QVariant() : QVariant(fParentData->RawID())});
    set.append({QStringLiteral("pos"), Position});
    set.append({QStringLiteral("color"), std::int32_t(fColor)});
    set.append({QStringLiteral("icon"), fIconIndex < 0 ? QVariant() : QVariant(int(fIconIndex))});
    set.append({QStringLiteral("desc"), Description()});
    set.append({QStringLiteral("hk"), int(fHotkey)});
    set.append({QStringLiteral("atext"), IsRegEx() ? RegEx() : Autotext()});
    set.append({QStringLiteral("atexttype"), IsRegEx() ? 1 : 0});
    set.append({QStringLiteral("leftchars"), EncodeDelimiterChars(LeftChars())});
    set.append({QStringLiteral("rightchars"), EncodeDelimiterChars(RightChars())});
    set.append({QStringLiteral("leftcharsmode"), LeftAutoCharsMode()});
    set.append({QStringLiteral("rightcharsmode"), RightAutoCharsMode()});
    set.append({QStringLiteral("autopaste"), fAutoPaste ? -1 : 0});
    set.append({QStringLiteral("replace"), fDoReplace ? -1 : 0});
    set.append({QStringLiteral("removechar"), fRemoveChar ? -1 : 0});
    set.append({QStringLiteral("casesensitive"), fCaseSensitive ? -1 : 0});
    set.append({QStringLiteral("timingtype"), int(fTimingType)});
    set.append({QStringLiteral("timinginterval"), TimingIntervalField()});
    set.append({QStringLiteral("allowedapps"), fAppsEnabled ? AllowedApps() : QString()});
    set.append({QStringLiteral("declinedapps"), fAppsEnabled ? DeclinedApps() : QString()});
    return set;
}

bool TVekData::LoadMainSQL()
{
    bool result = false;
    if (IsSQL()) {
        try {
            TSQLRow row;
            if (SQLStore()->SelectRow(QStringLiteral("data"), fID, row, false)) {
                ReadSQLFields(row);
                result = true;
            }
        } catch (const EVekError& e) {
            LogSQLError(QStringLiteral("Failed to load main SQL: %1").arg(fID), lmData);
            result = false;
        }
    }
    UpdateAutotext();
    UpdateHotkey();
    UpdateVisuals();
    return result;
}

void TVekData::ReadSQLFields(const TSQLRow& Row)
{
    auto mode = [&](const QString& column) {
        const int v = Row.value(column).toInt();
        if (v < 0 || v > 12)
            throw EVekSQLError(QStringLiteral("Value out of range: ") + column);
        return v;
    };
    const int left = mode(QStringLiteral("leftcharsmode"));
    const int right = mode(QStringLiteral("rightcharsmode"));
    const int timingType = Row.value(QStringLiteral("timingtype")).toInt();
    if (timingType < 0 || timingType > 1)
        throw EVekSQLError(QStringLiteral("Value out of range: timingtype"));
    TCustomVekData::ReadSQLFields(Row);
    fDescription = Row.value(QStringLiteral("desc")).toString();
    fHotkey = TExShortcut(Row.value(QStringLiteral("hk")).toInt());
    if (Row.value(QStringLiteral("atexttype")).toInt() != 0)
        Extra().RegEx = Row.value(QStringLiteral("atext")).toString();
    else
        fAutotext = Row.value(QStringLiteral("atext")).toString();
    StoreOwnChars(true, DecodeDelimiterChars(Row.value(QStringLiteral("leftchars")).toString()));
    StoreOwnChars(false, DecodeDelimiterChars(Row.value(QStringLiteral("rightchars")).toString()));
    fLeftAutoCharsMode = std::uint8_t(left);
    fRightAutoCharsMode = std::uint8_t(right);
    fAutoPaste = Row.value(QStringLiteral("autopaste")).toInt() != 0;
    fDoReplace = Row.value(QStringLiteral("replace")).toInt() != 0;
    fRemoveChar = Row.value(QStringLiteral("removechar")).toInt() != 0;
    fCaseSensitive = Row.value(QStringLiteral("casesensitive")).toInt() != 0;
    SetAllowedApps(Row.value(QStringLiteral("allowedapps")).toString());
    SetDeclinedApps(Row.value(QStringLiteral("declinedapps")).toString());
    fTimingType = std::uint8_t(timingType);
    // The stored interval as it stands (also one equal to the global interval); a row
    // at 0 gives the item no side record.
    const int interval = Row.value(QStringLiteral("timinginterval")).toInt();
    if (interval != 0 || fExtra)
        Extra().TimingInterval = interval;
    DataModified = false;
}

void TVekData::SaveMainSQL()
{
    if (!IsSQL() || !DataModified || fID < 0)
        return;
    TVekSQLStore* store = SQLStore();
    try {
        store->UpdateRow(QStringLiteral("data"), fID, MainSQLSetList(), fDataLocked, SQLOwnTransaction());
        fModDate = store->SelectModDate(fID, fDataLocked);
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save main SQL for data: %1").arg(fID), lmExceptions);
    }
}

// ------------------------------------------------------------------ XML

void TVekData::WriteOptionsXML(QString& Out)
{
    if (fHotkey != 0)
        XmlAppendInt(Out, u"shortcut", fHotkey);
    if (!fAutotext.isEmpty())
        XmlAppendText(Out, u"autotext", Autotext());
    const QString regex = RegEx();
    if (!regex.isEmpty())
        XmlAppendText(Out, u"regex", regex);
    if (!fAutoPaste)
        XmlAppendBool(Out, u"autopaste", false);
    if (!fDoReplace)
        XmlAppendBool(Out, u"replace", false);
    if (fRemoveChar)
        XmlAppendBool(Out, u"remchar", true);
    if (fCaseSensitive)
        XmlAppendBool(Out, u"case", true);
    if (fLeftAutoCharsMode != 2)
        XmlAppendInt(Out, u"amodeleft", fLeftAutoCharsMode);
    if (fRightAutoCharsMode != 2)
        XmlAppendInt(Out, u"amoderight", fRightAutoCharsMode);
    if (fLeftAutoCharsMode == 10)
        XmlAppendText(Out, u"leftchars", EncodeDelimiterChars(OwnLeftChars()));
    if (fRightAutoCharsMode == 10)
        XmlAppendText(Out, u"rightchars", EncodeDelimiterChars(OwnRightChars()));
    const QString allowed = AllowedApps();
    if (!allowed.isEmpty())
        XmlAppendText(Out, u"allowedapps", allowed);
    const QString declined = DeclinedApps();
    if (!declined.isEmpty())
        XmlAppendText(Out, u"declineapps", declined);
    if (!fAppsEnabled)
        XmlAppendBool(Out, u"appen", false);
    XmlAppendInt(Out, u"timingtype", fTimingType);
    if (fTimingEnabled)
        XmlAppendBool(Out, u"timingen", true);
}

bool TVekData::ReadOptionTag(const QString& TagName, const QString& TagText)
{
    const EXMLName n = XMLNameOf(TagName);
    switch (n) {
    case EXMLName::Shortcut: {
        int v;
        if (XmlReadInt(TagText, v) && v >= 0 && v <= 65535) {
            if (fHotkeyRegistered && fParentMainFile) {
                fParentMainFile->UnRegisterHotkey(fHotkey, this);
                fHotkeyRegistered = false;
            }
            fHotkey = TExShortcut(v);
        }
        break;
    }
    case EXMLName::Autotext:
        UnregisterTriggers();
        fAutotext = XmlDecodeItemText(TagText, ReadingFileVersion());
        break;
    case EXMLName::Regex: {
        UnregisterTriggers();
        const QString v = DecodeText(TagText);
        if (!v.isEmpty() || fExtra)
            Extra().RegEx = v;
        break;
    }
    case EXMLName::Autopaste:
        fAutoPaste = XmlReadBool(TagText, true);
        break;
    case EXMLName::Replace:
        fDoReplace = XmlReadBool(TagText, true);
        break;
    case EXMLName::Remchar:
        fRemoveChar = XmlReadBool(TagText, false);
        break;
    case EXMLName::Case:
        fCaseSensitive = XmlReadBool(TagText, false);
        break;
    case EXMLName::Amodeleft:
    case EXMLName::Amoderight: {
        int v;
        if (XmlReadInt(TagText, v) && v >= 0 && v <= 12) {
            if (n == EXMLName::Amodeleft) {
                if ((v == 12) != (fLeftAutoCharsMode == 12))
                    UnregisterTriggers();
                fLeftAutoCharsMode = std::uint8_t(v);
            } else {
                if ((v == AutotextCharsModes::Refine) != Refine())
                    UnregisterTriggers();
                fRightAutoCharsMode = std::uint8_t(v);
            }
        }
        break;
    }
    case EXMLName::Leftchars:
        StoreOwnChars(true, DecodeDelimiterChars(DecodeText(TagText)));
        break;
    case EXMLName::Rightchars:
        StoreOwnChars(false, DecodeDelimiterChars(DecodeText(TagText)));
        break;
    case EXMLName::Allowedapps:
        SetAllowedApps(DecodeText(TagText));
        break;
    case EXMLName::Declineapps:
        SetDeclinedApps(DecodeText(TagText));
        break;
    case EXMLName::Appen:
        fAppsEnabled = XmlReadBool(TagText, true);
        break;
    case EXMLName::Timingtype: {
        int v;
        if (!XmlReadInt(TagText, v))
            fTimingType = 0;
        else if (v >= 0 && v <= 1)
            fTimingType = std::uint8_t(v);
        break;
    }
    case EXMLName::Timingen:
        fTimingEnabled = XmlReadBool(TagText, true);
        break;
    case EXMLName::Timing: {
        int v;
        v = XmlReadInt(TagText, v) ? v : 0;
        if (v != 0 || fExtra)
            Extra().TimingInterval = v;
        break;
    }
    default:
        return false;
    }
    return true;
}

namespace {
bool IsItemElement(const QString& TagName)
{
    switch (XMLNameOf(TagName)) {
    case EXMLName::Phrases:
    case EXMLName::File:
    case EXMLName::Folder:
    case EXMLName::Phrase:
    case EXMLName::Variable:
    case EXMLName::Clipboard:
    case EXMLName::Autolearn:
    case EXMLName::Lastused:
    case EXMLName::Lastsentence:
        return true;
    default:
        return false;
    }
}
}

void TVekData::ItemElementClosed()
{
    UpdateAutotext();
    UpdateHotkey();
    UpdateVisuals();
    if (BulkInsert.load()) {
        DataModified = true;
        SaveAllSQL();
    }
}

void TVekData::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (ReadOptionTag(TagName, TagText) || ReadBaseTag(TagName, TagText))
        return;
    if (IsItemElement(TagName))
        ItemElementClosed();
}
