#pragma once
// Key and mouse-button commands of the macro language ({#ENTER}, {#CTRL -chars v},
// {#LEFTMOUSEBUTTON}): the key record, its parser and its player. The player sends
// its events through the desktop layer (input/KeyBd), each marked as the program's
// own.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class TMacroContext;

// One simulated key or mouse action with the chain of records played while it is
// held.
struct TSimRec {
    bool IsMouse = false;       // KeyScan is a mouse button
    std::uint16_t vKey = 0;     // virtual key where one is needed (keypad digits), else 0
    std::uint16_t KeyScan = 0;  // scan code, or the button (1 left, 4 middle, 2 right); 0: no key
    QString Chars;              // typed while the key is held (expanded first)
    std::int32_t Count = 1;     // repetitions; 0 or less plays nothing
    std::unique_ptr<TSimRec> Child; // played while this key is held

    TSimRec() = default;
    TSimRec(const TSimRec&) = delete;
    TSimRec& operator=(const TSimRec&) = delete;
    ~TSimRec();
};
using SimRec = TSimRec;
using PSimRec = TSimRec*;

// Fills Record from Text: a key or button name, optionally a blank and arguments
// ("-chars", "-count", or characters written as they stand). Options inside nested
// commands are not the record's. A missing record is ignored.
void ParseSimKey(const QString& text, TSimRec* record);
// Frees a record and its Child chain.
void FreeSimRec(std::unique_ptr<TSimRec>& record);

// How the player gets the characters to type from a record's Chars, and whether
// playing must stop.
struct TSimKeyPlayback {
    std::uint32_t Layout = 0;                            // keyboard layout of the target
    std::function<QString(const QString&)> ExpandChars; // none: typed as written
    std::function<bool()> Canceled;                      // none: never
};

// Plays a record chain: Count times the key goes down, the Child chain plays, the
// characters are typed, the key goes up. A record that presses a key types its
// characters as bare keys (so {#CTRL -chars v} is Ctrl+V); a record without a key
// types them as text, with the modifiers each character needs.
void PlaySimRec(const TSimRec& record, const TSimKeyPlayback& playback);

// The interpreter's step for key and mouse-button commands.
void MacroSimKeyStep(TMacroContext& ctx, const QString& keyword, const QString& arguments);
void RegisterKeyMacroSteps();
