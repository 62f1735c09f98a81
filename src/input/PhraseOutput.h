#pragma once
// What the phrase road writes into the target window. Plain text goes through
// TvekMWnd4::PasteByClipboard(Text, PasteFlag) or TvekMWnd4::PasteKeyByKey(Text,
// PasteFlag, ExtraInfo) (the macro interpreter's two delivery routes); formatted
// phrases go as a TPasteData through TvekMWnd4::PasteByClipboard(Data).
//
// The output routines only deliver: the characters typed around an abbreviation and
// the capitalisation are put into the text by the interpreter before it delivers.
// Both answer false when nothing reached the target (the clipboard could not be set,
// no desktop, the paste was cancelled); the reason is logged.

#include <QImage>
#include <QString>

struct TPasteData {
    QString Plain;
    QString RTF;   // "text/rtf"
    QString HTML;  // the HTML fragment
    QImage Picture;
    int Format = 0; // TPhraseViewMode: 0 plain, 1 RTF, 2 picture, 3 HTML

    bool IsEmpty() const { return Plain.isEmpty() && RTF.isEmpty() && HTML.isEmpty() && Picture.isNull(); }
};

// Key modes of key-by-key output (setting KeyMode).
constexpr int KeyModeUnicode = 0; // Unicode key events per character
constexpr int KeyModeLayout = 1;  // the keys of the target window's keyboard layout
constexpr int KeyModePost = 2;    // characters posted to the focused control
