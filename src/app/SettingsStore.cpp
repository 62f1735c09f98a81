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

TStoredSetting Bool(const char* Key, bool TMainSettings::*Field, void (TWindowSettings::*Setter)(bool) = nullptr)
{
    return {Key, [Field](const TvekMWnd4& W) { return QString::number(W.Settings.*Field ? 1 : 0); },
            [Field, Setter](TvekMWnd4& W, const QString& Text) {
                bool ok = false;
                const int v = Text.trimmed().toInt(&ok);
                if (!ok)
                    return;
                if (Setter)
                    (W.Settings.*Setter)(v != 0);
                else
                    W.Settings.*Field = v != 0;
            }};
}

// A hotkey word; the stored value is set as it is, and registered once the hook runs.
// An on/off switch that the window's settings keep behind a getter and a setter.
TStoredSetting Switch(const char* Key, bool (TWindowSettings::*Getter)() const, void (TWindowSettings::*Setter)(bool))
{
    return {Key, [Getter](const TvekMWnd4& W) { return QString::number((W.Settings.*Getter)() ? 1 : 0); },
            [Setter](TvekMWnd4& W, const QString& Text) {
                bool ok = false;
                const int v = Text.trimmed().toInt(&ok);
                if (ok)
                    (W.Settings.*Setter)(v != 0);
            }};
}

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
        // -1: no search, a letter jumps to the next entry starting with it; N: menus of
        // at least N entries are searched.
        Int("PopupSearchCount", &S::PopupSearchCount, -1, 100000),
        Bool("PopupSearchCase", &S::PopupSearchCase),
        Bool("PopupSearchExtended", &S::PopupSearchExtended),
        Bool("PopupSearchInline", &S::PopupSearchInline),
        Bool("PopupSearchInlineExt", &S::PopupSearchInlineExt),
        Bool("PopupSearchRecurse", &S::PopupSearchRecurse),
        Bool("PopupSearchText", &S::PopupSearchText),
        // One switch under two names, both written from DoPopupHints; where a hand edit
        // makes them differ, ShowPopupHints (read last) decides.
        Bool("DoPopupHints", &S::DoPopupHints, &TWindowSettings::SetDoPopupHints),
        Bool("ShowPopupHints", &S::DoPopupHints, &TWindowSettings::SetShowPopupHints),
        Bool("DoFloatingHints", &S::DoFloatingHints),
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
// file: they are read once its files are open (ReadListSwitches), and written back
// only after that, so that a start that never opened the files cannot switch them off.
const QList<TStoredSetting>& ListSwitches()
{
    static const QList<TStoredSetting> table = {
        Switch("doClipCache", &TWindowSettings::DoClipCache, &TWindowSettings::SetDoClipCache),
        Switch("DoCorrectFolder", &TWindowSettings::DoCorrectFolder, &TWindowSettings::SetDoCorrectFolder),
    };
    return table;
}

// Writes the setting when the program changed it since Known or the file lacks it.
void WriteChanged(TIniText& Ini, const TvekMWnd4& W, const TStoredSetting& S, TSettingsSnapshot& Known)
{
    const QString key = QLatin1String(S.Key);
    const QString now = S.Get(W);
    const auto known = Known.constFind(key);
    if (!Ini.HasKey(kSection, key) || known == Known.constEnd() || *known != now)
        Ini.SetValue(kSection, key, now);
    Known.insert(key, now);
}

} // namespace

void ReadListSwitches(const TIniText& Ini, TvekMWnd4& W, TSettingsSnapshot& Known)
{
    for (const TStoredSetting& s : ListSwitches()) {
        const QString key = QLatin1String(s.Key);
        if (Ini.HasKey(kSection, key))
            s.Set(W, Ini.Value(kSection, key));
        Known.insert(key, s.Get(W));
    }
}

bool ListSwitchesChanged(const TvekMWnd4& W, const TSettingsSnapshot& Known)
{
    if (!W.PhraseData)
        return false;
    for (const TStoredSetting& s : ListSwitches()) {
        const auto known = Known.constFind(QLatin1String(s.Key));
        if (known != Known.constEnd() && *known != s.Get(W))
            return true;
    }
    return false;
}

void ReadMainSettings(const TIniText& Ini, TvekMWnd4& W)
{
    for (const TStoredSetting& s : StoredSettings()) {
        const QString key = QLatin1String(s.Key);
        if (Ini.HasKey(kSection, key))
            s.Set(W, Ini.Value(kSection, key));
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
    for (const TStoredSetting& s : StoredSettings())
        WriteChanged(Ini, W, s, Known);
    if (!W.PhraseData)
        return;
    for (const TStoredSetting& s : ListSwitches())
        if (Known.contains(QLatin1String(s.Key)))
            WriteChanged(Ini, W, s, Known);
}
