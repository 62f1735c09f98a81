#pragma once
// TWindowSettings: the settings of the main window (its base TMainSettings) with the
// setters that do more than store the value (MainWndSettings.cpp): system hotkeys, the
// message to the hook, the parsed application lists, the process-wide copies that the
// data model reads, the loading and saving counters, and the switches that the main
// file keeps. One instance, held by the main window TvekMWnd4 as `Settings`; it
// reaches the window (the hotkeys' owner, the log, the road, the data model's root)
// through Wnd.

#include "input/MainSettings.h"

#include <QString>
#include <cstdint>

class TvekMWnd4;

class TWindowSettings : public TMainSettings {
public:
    explicit TWindowSettings(TvekMWnd4& W) : Wnd(W) {}
    TWindowSettings(const TWindowSettings&) = delete;
    TWindowSettings& operator=(const TWindowSettings&) = delete;

    // The window whose services the setters use.
    TvekMWnd4& Wnd;

    void SetPopupHintLength(int Value);
    // A font of the user's for every phrase popup (the cursor popup, the tray menu, the
    // choice menu and the floating toolbars take it when they are next shown); the
    // default font leaves the desktop's menu font.
    void SetPopupFont(const TPopupFontSpec& Value);
    bool HasCustomPopupFont() const { return !(PopupFont == TPopupFontSpec{}); }
    // The item hints of the phrase popups: DoPopupHints and its copy ShowPopupHints are
    // one switch under two names; each setter sets both (ShowPopupHints only when it
    // changes). DoFloatingHints shows the floating toolbars' info line.
    void SetDoPopupHints(bool Value);
    void SetShowPopupHints(bool Value);
    void SetMaxPopupDescLength(int Value);
    void SetMaxPopupItems(int Value);
    void SetNewPhraseHotkey(std::uint16_t Word);
    void SetOpenSetHotkey(std::uint16_t Word);
    void SetEnDisHotkey(std::uint16_t Word);
    void SetTrayPopupHotkey(std::uint16_t Word);
    void SetLastPhraseHotkey(std::uint16_t Word);
    void SetAllowedGlobalApps(const QString& Text);
    void SetDeclinedGlobalApps(const QString& Text);
    // The delimiter sets in their text form ("#0", "#9", "#10", "#13" for NUL, TAB, LF, CR).
    QString GetCharsBefore() const;
    void SetCharsBefore(const QString& Text);
    QString GetCharsAfter() const;
    void SetCharsAfter(const QString& Text);
    void SetGlobalTimingInterval(int Value);
    void SetDoIgnoreCaps(bool Value);
    void SetDoPortable(bool Value);
    // Gives the process-wide copies of the settings their values (after the command line).
    void ApplyProcessWideSettings();
    // Registers the program hotkeys of start-up (new phrase, open settings, enable/disable,
    // tray popup, last phrase).
    void RegisterProgramHotkeys();
    // Loading and saving counters: the loading and saving states follow them.
    void SetLoadCount(unsigned Value);
    void SetSaveCount(unsigned Value);
    void SetBusyCount(unsigned Value);
    void SetIsLoading(bool Value);
    void SetIsSaving(bool Value);
    // Switches of the main file (False without phrase data); set only when it exists.
    bool DoClipCache() const;
    void SetDoClipCache(bool Value);
    bool DoCorrectFolder() const;
    void SetDoCorrectFolder(bool Value);
    // The autocorrect list is on and holds at least one item.
    bool AutoCorrectHasEntries() const;
    // The main file's may-configure answer; True without phrase data.
    bool CanConfigGlobal() const;
};
