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

void TvekMWnd4::SetPopupHintLength(int Value)
{
    TSharedDataModelSettings& shared = SharedDataModelSettings();
    if (shared.PopupHintLength == Value)
        return;
    Settings.PopupHintLength = Value;
    shared.PopupHintLength = Value;
}

void TvekMWnd4::SetMaxPopupDescLength(int Value)
{
    Settings.maxPopupDescLength = Value;
    Settings.FloatCaptionLength = Value;
    Settings.maxDescLength = 128;
}

void TvekMWnd4::SetMaxPopupItems(int Value)
{
    Settings.MaxPopupItems = Value;
    Settings.FloatRowCount = Value;
}

void TvekMWnd4::SetNewPhraseHotkey(std::uint16_t Word)
{
    ReplaceHotkey(this, Settings.NewPhraseHotkey, Word);
}

void TvekMWnd4::SetOpenSetHotkey(std::uint16_t Word)
{
    ReplaceHotkey(this, Settings.OpenSetHotkey, Word);
}

void TvekMWnd4::SetEnDisHotkey(std::uint16_t Word)
{
    ReplaceHotkey(this, Settings.EnDisHotkey, Word);
}

void TvekMWnd4::SetTrayPopupHotkey(std::uint16_t Word)
{
    ReplaceHotkey(this, Settings.TrayPopupHotkey, Word);
}

void TvekMWnd4::SetLastPhraseHotkey(std::uint16_t Word)
{
    ReplaceHotkey(this, Settings.LastPhraseHotkey, Word);
}

void TvekMWnd4::SetAllowedGlobalApps(const QString& Text)
{
    const QString lower = Text.toLower();
    if (lower == Settings.AllowedGlobalApps)
        return;
    Settings.AllowedGlobalApps = lower;
    ClearAppList(Settings.GlobalAllowedAppList);
    ParseAppList(Settings.AllowedGlobalApps, Settings.GlobalAllowedAppList);
}

void TvekMWnd4::SetDeclinedGlobalApps(const QString& Text)
{
    if (Text == Settings.DeclinedGlobalApps)
        return;
    Settings.DeclinedGlobalApps = Text;
    ClearAppList(Settings.GlobalDeclinedAppList);
    ParseAppList(Settings.DeclinedGlobalApps, Settings.GlobalDeclinedAppList);
}

QString TvekMWnd4::GetCharsBefore() const
{
    return EncodeDelimiterChars(Settings.CharsBefore);
}

void TvekMWnd4::SetCharsBefore(const QString& Text)
{
    Settings.CharsBefore = DecodeDelimiterChars(Text);
    SharedDataModelSettings().CharsBefore = Settings.CharsBefore;
}

QString TvekMWnd4::GetCharsAfter() const
{
    return EncodeDelimiterChars(Settings.CharsAfter);
}

void TvekMWnd4::SetCharsAfter(const QString& Text)
{
    Settings.CharsAfter = DecodeDelimiterChars(Text);
    SharedDataModelSettings().CharsAfter = Settings.CharsAfter;
}

void TvekMWnd4::SetGlobalTimingInterval(int Value)
{
    Settings.GlobalTimingInterval = Value;
    SharedDataModelSettings().GlobalTimingInterval = Value;
}

void TvekMWnd4::SetDoIgnoreCaps(bool Value)
{
    Settings.doIgnoreCaps = Value;
    // Without a hook the value waits for the hook's ready message, which sends it.
    if (HookThreadId() != 0)
        PostHookMessage(WM_IGNORECAPS, Value ? 1 : 0);
}

void TvekMWnd4::SetDoPortable(bool Value)
{
    Settings.DoPortable = Value;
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

void TvekMWnd4::ApplyProcessWideSettings()
{
    TSharedDataModelSettings& shared = SharedDataModelSettings();
    shared.CharsBefore = Settings.CharsBefore;
    shared.CharsAfter = Settings.CharsAfter;
    shared.GlobalTimingInterval = Settings.GlobalTimingInterval;
    shared.PopupHintLength = Settings.PopupHintLength;
    shared.DoPortable = Settings.DoPortable;
    shared.CleanExport = Settings.CleanExport;
    if (Settings.RootUserMode)
        shared.RootUserName = GetWindowsUserName();
    ApplyHintSwitch(Settings.doHints);
    SetFeatureMarkerShown(Settings.FeatureMarker);
}

void TvekMWnd4::RegisterProgramHotkeys()
{
    for (std::uint16_t word :
         {Settings.NewPhraseHotkey, Settings.OpenSetHotkey, Settings.EnDisHotkey, Settings.LastPhraseHotkey})
        if (word != 0 && !RegisterExHotkey(this, word))
            DoLog(QStringLiteral("Hotkey not registered: ") + HotkeyToText(word), lmGeneral, true);
}

void TvekMWnd4::SetIsLoading(bool Value)
{
    if (Settings.fIsLoading == Value)
        return;
    Settings.ViewMode = tvmNormal;
    Settings.fIsLoading = Value;
    Settings.SaveProgressStep = 1;
}

void TvekMWnd4::SetIsSaving(bool Value)
{
    if (Settings.fIsSaving == Value)
        return;
    Settings.fIsSaving = Value;
    Settings.SaveProgressStep = 1;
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

void TvekMWnd4::SetLoadCount(unsigned Value)
{
    Settings.LoadCount = Value;
    SetIsLoading(Value != 0);
    SetLoadSaveCount(*this, int(Settings.LoadCount + Settings.SaveCount));
    DoLog(QStringLiteral("LoadCount = ") + QString::number(Value), lmData, true);
    if (OnWindowStateChanged)
        OnWindowStateChanged();
}

void TvekMWnd4::SetSaveCount(unsigned Value)
{
    Settings.SaveCount = Value;
    SetIsSaving(Value != 0);
    SetLoadSaveCount(*this, int(Settings.LoadCount + Settings.SaveCount));
    DoLog(QStringLiteral("SaveCount = ") + QString::number(Value), lmData, true);
    if (OnWindowStateChanged)
        OnWindowStateChanged();
}

void TvekMWnd4::SetBusyCount(unsigned Value)
{
    Settings.BusyCount = Value;
    if (OnWindowStateChanged)
        OnWindowStateChanged();
}

bool TvekMWnd4::DoClipCache() const
{
    return PhraseData && PhraseData->ClipboardCacheActive();
}

void TvekMWnd4::SetDoClipCache(bool Value)
{
    if (PhraseData)
        PhraseData->SetClipboardCacheActive(Value);
}

bool TvekMWnd4::DoCorrectFolder() const
{
    return PhraseData && PhraseData->AutoCorrectFolderActive();
}

void TvekMWnd4::SetDoCorrectFolder(bool Value)
{
    if (PhraseData)
        PhraseData->SetAutoCorrectFolderActive(Value);
}

bool TvekMWnd4::AutoCorrectHasEntries() const
{
    if (!DoCorrectFolder())
        return false;
    const TExtendedFile* list = PhraseData->AutoCorrectFolder();
    return list && list->Count() > 0;
}

bool TvekMWnd4::CanConfigGlobal() const
{
    return !PhraseData || PhraseData->CanConfig();
}
