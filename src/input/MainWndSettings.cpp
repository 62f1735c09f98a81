// The setters of the main window's settings that do more than store the value:
// system hotkeys, the message to the hook, the parsed application lists and the
// process-wide copies that the data model reads.

#include "core/RunSwitches.h"
#include "input/MainWnd.h"

#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "input/ExShortcuts.h"
#include "input/KeyBd.h"
#include "model/ExtendedFile.h"
#include "model/VekData.h"
#include "model/VekMainFile.h"
#include "model/VekTypes.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <cmath>
#include <QEvent>
#include <QMetaObject>

namespace {

// Unregisters the old word, stores the new one and registers it. A word another
// program holds is kept all the same; the failure only goes to the log.
void ReplaceHotkey(TvekMWnd4* wnd, std::uint16_t& field, std::uint16_t word)
{
    if (field != 0)
        UnregisterExHotkey(wnd, field);
    field = word;
    if (word != 0 && !RegisterExHotkey(wnd, word))
        wnd->DoLog(QStringLiteral("Hotkey not registered: ") + HotkeyToText(word), lmGeneral, true);
}

} // namespace

int TPopupFontSpec::PointSize() const
{
    return std::max(1, int(std::lround(std::abs(Height) * 72.0 / 96.0)));
}

void TPopupFontSpec::SetPointSize(int Points)
{
    Height = -int(std::lround(Points * 96.0 / 72.0));
}

QString PopupFontText(const TPopupFontSpec& Font)
{
    return Font.Name + u'|' + QString::number(Font.PointSize()) + u'|' + QChar(Font.Bold ? u'1' : u'0') +
           QChar(Font.Italic ? u'1' : u'0') + QChar(Font.Underline ? u'1' : u'0');
}

bool ApplyPopupFontText(TPopupFontSpec& Font, const QString& Text)
{
    const QStringList parts = Text.split(u'|');
    if (parts.size() < 3 || parts.at(2).size() < 3)
        return false;
    Font.Name = parts.at(0);
    bool ok = false;
    const int size = parts.at(1).trimmed().toInt(&ok);
    if (ok && size > 0)
        Font.SetPointSize(size);
    Font.Bold = parts.at(2).at(0) == u'1';
    Font.Italic = parts.at(2).at(1) == u'1';
    Font.Underline = parts.at(2).at(2) == u'1';
    return true;
}

void TWindowSettings::SetPopupFont(const TPopupFontSpec& Value)
{
    PopupFont = Value;
}

void TWindowSettings::SetPopupHintLength(int Value)
{
    TSharedDataModelSettings& shared = SharedDataModelSettings();
    if (shared.PopupHintLength == Value)
        return;
    PopupHintLength = Value;
    shared.PopupHintLength = Value;
}

void TWindowSettings::SetDoPopupHints(bool Value)
{
    DoPopupHints = Value;
    ShowPopupHints = Value;
}

void TWindowSettings::SetShowPopupHints(bool Value)
{
    if (ShowPopupHints == Value)
        return;
    ShowPopupHints = Value;
    DoPopupHints = Value;
}

void TWindowSettings::SetMaxPopupDescLength(int Value)
{
    maxPopupDescLength = Value;
    FloatCaptionLength = Value;
    maxDescLength = 128;
}

void TWindowSettings::SetMaxPopupItems(int Value)
{
    MaxPopupItems = Value;
    FloatRowCount = Value;
}

void TWindowSettings::SetNewPhraseHotkey(std::uint16_t Word)
{
    ReplaceHotkey(&Wnd, NewPhraseHotkey, Word);
}

void TWindowSettings::SetOpenSetHotkey(std::uint16_t Word)
{
    ReplaceHotkey(&Wnd, OpenSetHotkey, Word);
}

void TWindowSettings::SetEnDisHotkey(std::uint16_t Word)
{
    ReplaceHotkey(&Wnd, EnDisHotkey, Word);
}

void TWindowSettings::SetTrayPopupHotkey(std::uint16_t Word)
{
    ReplaceHotkey(&Wnd, TrayPopupHotkey, Word);
}

void TWindowSettings::SetLastPhraseHotkey(std::uint16_t Word)
{
    ReplaceHotkey(&Wnd, LastPhraseHotkey, Word);
}

void TWindowSettings::SetAllowedGlobalApps(const QString& Text)
{
    const QString lower = Text.toLower();
    if (lower == AllowedGlobalApps)
        return;
    AllowedGlobalApps = lower;
    ClearAppList(GlobalAllowedAppList);
    ParseAppList(AllowedGlobalApps, GlobalAllowedAppList);
}

void TWindowSettings::SetDeclinedGlobalApps(const QString& Text)
{
    if (Text == DeclinedGlobalApps)
        return;
    DeclinedGlobalApps = Text;
    ClearAppList(GlobalDeclinedAppList);
    ParseAppList(DeclinedGlobalApps, GlobalDeclinedAppList);
}

QString TWindowSettings::GetCharsBefore() const
{
    return EncodeDelimiterChars(CharsBefore);
}

void TWindowSettings::SetCharsBefore(const QString& Text)
{
    CharsBefore = DecodeDelimiterChars(Text);
    SharedDataModelSettings().CharsBefore = CharsBefore;
}

QString TWindowSettings::GetCharsAfter() const
{
    return EncodeDelimiterChars(CharsAfter);
}

void TWindowSettings::SetCharsAfter(const QString& Text)
{
    CharsAfter = DecodeDelimiterChars(Text);
    SharedDataModelSettings().CharsAfter = CharsAfter;
}

void TWindowSettings::SetGlobalTimingInterval(int Value)
{
    GlobalTimingInterval = Value;
    SharedDataModelSettings().GlobalTimingInterval = Value;
}

void TWindowSettings::SetDoIgnoreCaps(bool Value)
{
    doIgnoreCaps = Value;
    // Without a hook the value waits for the hook's ready message, which sends it.
    if (HookThreadId() != 0)
        PostHookMessage(WM_IGNORECAPS, Value ? 1 : 0);
}

void TWindowSettings::SetDoPortable(bool Value)
{
    DoPortable = Value;
    SharedDataModelSettings().DoPortable = Value;
}

namespace {

// "-nohints": takes every tooltip event before a window of the program sees it.
class TNoHintsFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* Event) override { return Event->type() == QEvent::ToolTip; }
};

void ApplyHintSwitch(bool Shown)
{
    static TNoHintsFilter* filter = nullptr;
    SetHintsShown(Shown);
    QCoreApplication* app = QCoreApplication::instance();
    if (!Shown && !filter && app) {
        filter = new TNoHintsFilter(app);
        app->installEventFilter(filter);
    } else if (Shown && filter) {
        if (app)
            app->removeEventFilter(filter);
        delete filter;
        filter = nullptr;
    }
}

} // namespace

void TWindowSettings::ApplyProcessWideSettings()
{
    TSharedDataModelSettings& shared = SharedDataModelSettings();
    shared.CharsBefore = CharsBefore;
    shared.CharsAfter = CharsAfter;
    shared.GlobalTimingInterval = GlobalTimingInterval;
    shared.PopupHintLength = PopupHintLength;
    shared.DoPortable = DoPortable;
    shared.CleanExport = CleanExport;
    if (RootUserMode)
        shared.RootUserName = GetWindowsUserName();
    ApplyHintSwitch(doHints);
    SetFeatureMarkerShown(FeatureMarker);
}

void TWindowSettings::RegisterProgramHotkeys()
{
    // The words read from config.xml and the command line are stored only: each goes
    // through its setter now that the hook runs, as a change at run time would.
    using TSetter = void (TWindowSettings::*)(std::uint16_t);
    const std::pair<std::uint16_t*, TSetter> hotkeys[] = {
        {&NewPhraseHotkey, &TWindowSettings::SetNewPhraseHotkey}, {&OpenSetHotkey, &TWindowSettings::SetOpenSetHotkey},
        {&EnDisHotkey, &TWindowSettings::SetEnDisHotkey},         {&TrayPopupHotkey, &TWindowSettings::SetTrayPopupHotkey},
        {&LastPhraseHotkey, &TWindowSettings::SetLastPhraseHotkey}};
    for (const auto& [field, setter] : hotkeys)
        (this->*setter)(std::exchange(*field, std::uint16_t(0)));
}

void TWindowSettings::SetIsLoading(bool Value)
{
    if (fIsLoading == Value)
        return;
    ViewMode = tvmNormal;
    fIsLoading = Value;
    SaveProgressStep = 1;
}

void TWindowSettings::SetIsSaving(bool Value)
{
    if (fIsSaving == Value)
        return;
    fIsSaving = Value;
    SaveProgressStep = 1;
}

namespace {

// Loading and saving run on the main thread: what the user types meanwhile waits in the
// hook and in the queue and would otherwise be matched once they end. Everything the
// hook took until now is queued, and the loading state holds until the queue reaches it.
void SetLoadSaveCount(TvekMWnd4& W, int Count)
{
    if (Count == 0 && W.Input.LoadSaveCount > 0 && HookThreadId() != 0) {
        Desktop().Hook().DeliverPending();
        ++W.Input.LoadSaveTypingBehind;
        QMetaObject::invokeMethod(
            &W, [&W] { --W.Input.LoadSaveTypingBehind; }, Qt::QueuedConnection);
    }
    W.Input.LoadSaveCount = Count;
}

} // namespace

void TWindowSettings::SetLoadCount(unsigned Value)
{
    LoadCount = Value;
    SetIsLoading(Value != 0);
    SetLoadSaveCount(Wnd, int(LoadCount + SaveCount));
    Wnd.DoLog(QStringLiteral("LoadCount = ") + QString::number(Value), lmData, true);
    if (Wnd.OnWindowStateChanged)
        Wnd.OnWindowStateChanged();
}

void TWindowSettings::SetSaveCount(unsigned Value)
{
    SaveCount = Value;
    SetIsSaving(Value != 0);
    SetLoadSaveCount(Wnd, int(LoadCount + SaveCount));
    Wnd.DoLog(QStringLiteral("SaveCount = ") + QString::number(Value), lmData, true);
    if (Wnd.OnWindowStateChanged)
        Wnd.OnWindowStateChanged();
}

void TWindowSettings::SetBusyCount(unsigned Value)
{
    BusyCount = Value;
    if (Wnd.OnWindowStateChanged)
        Wnd.OnWindowStateChanged();
}

bool TWindowSettings::DoClipCache() const
{
    return Wnd.PhraseData && Wnd.PhraseData->ClipboardCacheActive();
}

void TWindowSettings::SetDoClipCache(bool Value)
{
    if (Wnd.PhraseData)
        Wnd.PhraseData->SetClipboardCacheActive(Value);
}

bool TWindowSettings::DoCorrectFolder() const
{
    return Wnd.PhraseData && Wnd.PhraseData->AutoCorrectFolderActive();
}

void TWindowSettings::SetDoCorrectFolder(bool Value)
{
    if (Wnd.PhraseData)
        Wnd.PhraseData->SetAutoCorrectFolderActive(Value);
}

bool TWindowSettings::AutoCorrectHasEntries() const
{
    if (!DoCorrectFolder())
        return false;
    const TExtendedFile* list = Wnd.PhraseData->AutoCorrectFolder();
    return list && list->Count() > 0;
}

bool TWindowSettings::CanConfigGlobal() const
{
    return !Wnd.PhraseData || Wnd.PhraseData->CanConfig();
}
