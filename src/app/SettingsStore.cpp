#include "app/SettingsStore.h"

#include "app/ConfigXml.h"
#include "input/MainWnd.h"

#include <functional>

namespace {

const QString kSection = QLatin1String(SettingsSection);

// One stored setting: its key, how it is read from and written into the window.
struct TStoredSetting {
    const char* Key;
    std::function<QString(const TvekMWnd4&)> Get;
    std::function<void(TvekMWnd4&, const QString&)> Set;
};

// An integer setting in [Min, Max]; other text keeps the value.
TStoredSetting Int(const char* Key, int TMainSettings::*Field, int Min, int Max,
                   void (TWindowSettings::*Setter)(int) = nullptr)
{
    return {Key, [Field](const TvekMWnd4& W) { return QString::number(W.Settings.*Field); },
            [Field, Min, Max, Setter](TvekMWnd4& W, const QString& Text) {
                bool ok = false;
                const int v = Text.trimmed().toInt(&ok);
                if (!ok || v < Min || v > Max)
                    return;
                if (Setter)
                    (W.Settings.*Setter)(v);
                else
                    W.Settings.*Field = v;
            }};
}

TStoredSetting Bool(const char* Key, bool TMainSettings::*Field)
{
    return {Key, [Field](const TvekMWnd4& W) { return QString::number(W.Settings.*Field ? 1 : 0); },
            [Field](TvekMWnd4& W, const QString& Text) {
                bool ok = false;
                const int v = Text.trimmed().toInt(&ok);
                if (ok)
                    W.Settings.*Field = v != 0;
            }};
}

// A hotkey word; the stored value is set as it is, and registered once the hook runs.
TStoredSetting Hotkey(const char* Key, std::uint16_t TMainSettings::*Field)
{
    return {Key, [Field](const TvekMWnd4& W) { return QString::number(W.Settings.*Field); },
            [Field](TvekMWnd4& W, const QString& Text) {
                bool ok = false;
                const int v = Text.trimmed().toInt(&ok);
                if (ok && v >= 0 && v <= 0xFFFF)
                    W.Settings.*Field = std::uint16_t(v);
            }};
}

TStoredSetting Text(const char* Key, std::function<QString(const TvekMWnd4&)> Get,
                    std::function<void(TvekMWnd4&, const QString&)> Set)
{
    return {Key, std::move(Get), std::move(Set)};
}

// The sound file of an event (empty: the event's sound is off).
TStoredSetting Sound(const char* Key, std::uint8_t Event)
{
    return {Key, [Event](const TvekMWnd4& W) { return W.Settings.SoundFile.value(Event); },
            [Event](TvekMWnd4& W, const QString& Text) {
                if (Text.trimmed().isEmpty())
                    W.Settings.SoundFile.remove(Event);
                else
                    W.Settings.SoundFile.insert(Event, Text.trimmed());
            }};
}

const QList<TStoredSetting>& StoredSettings()
{
    using S = TMainSettings;
    static const QList<TStoredSetting> table = {
        Hotkey("NewPhraseHotkey", &S::NewPhraseHotkey),
        Hotkey("OpenSetHotkey", &S::OpenSetHotkey),
        Hotkey("EnDisHotkey", &S::EnDisHotkey),
        Hotkey("TrayPopupHotkey", &S::TrayPopupHotkey),
        Hotkey("LastPhraseHotkey", &S::LastPhraseHotkey),
        Hotkey("ExecKey", &S::ExecKey),
        Int("PopupModifier", &S::PopupModifier, 0, 7),
        Int("PopupShortcutType", &S::PopupShortcutType, 0, 9),
        Int("PopupHintLength", &S::PopupHintLength, 0, 100000, &TWindowSettings::SetPopupHintLength),
        Int("MaxPopupItems", &S::MaxPopupItems, 0, 10000, &TWindowSettings::SetMaxPopupItems),
        Int("PopupPositionMode", &S::PopupPositionMode, 0, 4),
        Int("PopupFixedX", &S::PopupFixedX, -1000000, 1000000),
        Int("PopupFixedY", &S::PopupFixedY, -1000000, 1000000),
        Int("maxPopupDescLength", &S::maxPopupDescLength, 1, 100000, &TWindowSettings::SetMaxPopupDescLength),
        Bool("PopupSearchCase", &S::PopupSearchCase),
        Bool("PopupSearchExtended", &S::PopupSearchExtended),
        Bool("PopupSearchInline", &S::PopupSearchInline),
        Bool("PopupSearchInlineExt", &S::PopupSearchInlineExt),
        Bool("PopupSearchRecurse", &S::PopupSearchRecurse),
        Bool("PopupSearchText", &S::PopupSearchText),
        Bool("DoPopupHints", &S::DoPopupHints),
        Text("PopupFont", [](const TvekMWnd4& W) { return PopupFontText(W.Settings.PopupFont); },
             [](TvekMWnd4& W, const QString& T) {
                 TPopupFontSpec font = W.Settings.PopupFont;
                 ApplyPopupFontText(font, T.trimmed());
                 W.Settings.SetPopupFont(font);
             }),
        Text("AllowedGlobalApps", [](const TvekMWnd4& W) { return W.Settings.AllowedGlobalApps; },
             [](TvekMWnd4& W, const QString& T) { W.Settings.SetAllowedGlobalApps(T); }),
        Text("DeclinedGlobalApps", [](const TvekMWnd4& W) { return W.Settings.DeclinedGlobalApps; },
             [](TvekMWnd4& W, const QString& T) { W.Settings.SetDeclinedGlobalApps(T); }),
        Text("CharsBefore", [](const TvekMWnd4& W) { return W.Settings.GetCharsBefore(); },
             [](TvekMWnd4& W, const QString& T) { W.Settings.SetCharsBefore(T); }),
        Text("CharsAfter", [](const TvekMWnd4& W) { return W.Settings.GetCharsAfter(); },
             [](TvekMWnd4& W, const QString& T) { W.Settings.SetCharsAfter(T); }),
        Int("GlobalTimingInterval", &S::GlobalTimingInterval, 0, 600000, &TWindowSettings::SetGlobalTimingInterval),
        Bool("ForceFocus", &S::ForceFocus),
        Bool("doCancelOnEsc", &S::doCancelOnEsc),
        Bool("doMinOnClose", &S::doMinOnClose),
        Bool("doWrap", &S::doWrap),
        Bool("ClipPlain", &S::ClipPlain),
        Bool("ClipTrim", &S::ClipTrim),
        Sound("SoundFile0", 0),
        Sound("SoundFile1", 1),
        Sound("SoundFile3", 3),
    };
    return table;
}

// The switches of the clipboard history and the autocorrect list live in the main
// file: they are read once its files are open (ReadListSwitches).
const char* const ListSwitchKeys[] = {"doClipCache", "DoCorrectFolder"};

} // namespace

void ReadListSwitches(const TIniText& Ini, TvekMWnd4& W)
{
    for (const char* key : ListSwitchKeys) {
        if (!Ini.HasKey(kSection, QLatin1String(key)))
            continue;
        bool ok = false;
        const int v = Ini.Value(kSection, QLatin1String(key)).trimmed().toInt(&ok);
        if (!ok)
            continue;
        if (key == ListSwitchKeys[0])
            W.Settings.SetDoClipCache(v != 0);
        else
            W.Settings.SetDoCorrectFolder(v != 0);
    }
}

void ReadMainSettings(const TIniText& Ini, TvekMWnd4& W)
{
    for (const TStoredSetting& s : StoredSettings()) {
        const QString key = QLatin1String(s.Key);
        if (Ini.HasKey(kSection, key))
            s.Set(W, Ini.Value(kSection, key));
    }
}

void WriteMainSettings(TIniText& Ini, const TvekMWnd4& W)
{
    for (const TStoredSetting& s : StoredSettings())
        Ini.SetValue(kSection, QLatin1String(s.Key), s.Get(W));
    if (W.PhraseData) {
        Ini.SetValue(kSection, QLatin1String(ListSwitchKeys[0]), QString::number(W.Settings.DoClipCache() ? 1 : 0));
        Ini.SetValue(kSection, QLatin1String(ListSwitchKeys[1]), QString::number(W.Settings.DoCorrectFolder() ? 1 : 0));
    }
}

TSettingsSnapshot MainSettingsSnapshot(const TvekMWnd4& W)
{
    TSettingsSnapshot snapshot;
    for (const TStoredSetting& s : StoredSettings())
        snapshot.insert(QLatin1String(s.Key), s.Get(W));
    return snapshot;
}

void WriteChangedMainSettings(TIniText& Ini, const TvekMWnd4& W, TSettingsSnapshot& Known)
{
    for (const TStoredSetting& s : StoredSettings()) {
        const QString key = QLatin1String(s.Key);
        const QString now = s.Get(W);
        const auto known = Known.constFind(key);
        if (!Ini.HasKey(kSection, key) || known == Known.constEnd() || *known != now)
            Ini.SetValue(kSection, key, now);
        Known.insert(key, now);
    }
}
