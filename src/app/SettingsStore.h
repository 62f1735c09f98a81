#pragma once
// The main window's behaviour settings kept across starts in config.xml, section
// [Settings], one key per setting under the setting's own name. Values are read
// through the settings' setters (so hotkeys register and lists are parsed again); a
// key that is missing or unreadable keeps the default.

#include <QHash>
#include <QString>

class TIniText;
class TvekMWnd4;

// The stored text of each setting as the program last read or wrote it (key to value).
using TSettingsSnapshot = QHash<QString, QString>;

// The section's name.
inline constexpr const char* SettingsSection = "Settings";

// Gives W's settings the stored values.
void ReadMainSettings(const TIniText& Ini, TvekMWnd4& W);
// Switches the clipboard history and the autocorrect list on or off as stored
// ("doClipCache", "DoCorrectFolder"); called once the phrase files are open, since
// the switches belong to the main file. A missing key leaves the list as it came.
// Known takes the switches as they then stand: from now on a save writes them back.
void ReadListSwitches(const TIniText& Ini, TvekMWnd4& W, TSettingsSnapshot& Known);
// Whether a list switch that ReadListSwitches put into Known stands otherwise now.
bool ListSwitchesChanged(const TvekMWnd4& W, const TSettingsSnapshot& Known);

// W's settings as they stand, in their stored form.
TSettingsSnapshot MainSettingsSnapshot(const TvekMWnd4& W);
// Writes the settings that changed since Known (the values last read or written) and
// those the file lacks; a key that the user edited by hand in the file while the
// program ran keeps the hand-made value unless the program changed that setting too.
// Known becomes the settings as they stand now. The list switches are written only
// once ReadListSwitches put them into Known (an empty Known writes every other key).
void WriteChangedMainSettings(TIniText& Ini, const TvekMWnd4& W, TSettingsSnapshot& Known);
