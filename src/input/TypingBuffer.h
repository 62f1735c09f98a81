#pragma once
// Typing buffers: for every top-level window the user types into, the characters
// typed there and the caret among them. Matching runs on the text up to the caret.

#include "platform/Desktop.h"

#include <QString>
#include <memory>
#include <vector>

struct AutoWordRec {
    HWND MainWindow = 0;  // the top-level window the buffer belongs to; the lookup key
    HWND EditControl = 0; // the edit control inside it; 0 when made by the input side
    QString Text;         // the typed characters
    QString AppExe;       // program file name of the window, taken at creation
    int Pos = 0;          // characters before the caret
    int SelStart = 0;
    int SelCount = 0;
    int SentenceStart = 0;
    bool Corrected = false;      // a character was typed while the caret was not at the end
    bool HasManualInput = false; // a character other than Backspace was added

    // Copy(Text, 1, Pos): the text up to the caret.
    QString TextToCaret() const { return Text.left(Pos); }
    // Empties text, caret and selection.
    void Clear()
    {
        Text.clear();
        Pos = SelStart = SelCount = 0;
    }
};

// The buffers of all windows, in creation order. Records keep their address for
// their whole life (they are removed only by Purge and Remove).
class TAutoWordRecs {
public:
    AutoWordRec* Find(HWND wnd) const;
    // Appends a record for the window: empty text, AppExe from the window's program.
    AutoWordRec* Add(HWND wnd, HWND editControl = 0);
    AutoWordRec* FindOrAdd(HWND wnd);
    // Removes every record whose window no longer exists; answers how many went.
    int Purge(const IWindowSystem& windows);
    bool Remove(HWND wnd);
    int Count() const { return int(fRecs.size()); }
    void Clear() { fRecs.clear(); }

private:
    std::vector<std::unique_ptr<AutoWordRec>> fRecs;
};
