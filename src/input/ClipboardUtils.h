#pragma once
// The program's one road to the clipboard: puts a phrase on it in all its formats
// before the paste keystroke, reads it back, builds and parses the CF_HTML text, saves
// and restores the clipboard on request, and reports clipboard changes.
//
// Formats travel as MIME types: plain text, "text/rtf" (the "Rich Text Format"),
// "text/html" (the fragment as UTF-8; CF_HTML is built and parsed by the pure functions
// below), "image/png", and the phrase manager's private "XML Format".

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QMimeData;

extern const QString MimeRichText;  // "Rich Text Format"
extern const QString MimeHTML;      // the HTML fragment
extern const QString MimePNG;       // pictures
extern const QString MimeXMLFormat; // "XML Format": copied tree items

// Longest wait for the paste target to fetch the clipboard.
constexpr int ClipboardWaitMs = 4000;

// Waits (processing messages) until another program fetched the clipboard's current
// contents, at most 4000 ms. True when it did, or when the desktop cannot tell.
bool WaitForClipboard();

// Empties the clipboard and puts every part that is given. True when at least one
// part is on the clipboard; False when nothing was given or the desktop refused the
// data (the clipboard then keeps what it held).
bool SetDataToClipboard(const QString& Text, const QByteArray& RTF, const QByteArray& HTML, const QImage& Picture);

struct TClipboardContent {
    QString Text;
    QByteArray RTF;
    QByteArray HTML;       // the fragment (UTF-8)
    QByteArray Picture;    // the picture file's bytes
    QString PictureExt;    // ".png" when a picture was read
};

// Reads the clipboard. RTF only when there is text; the picture only when asked for
// and either WithFormats is set or there is no text.
TClipboardContent GetDataFromClipboard(bool WithPicture, bool WithFormats);
// Reads dropped data: text, RTF (also without text) and HTML.
TClipboardContent GetDataFromDataObject(const QMimeData& Data);

// CF_HTML: the fragment wrapped with its header of byte offsets.
QByteArray MakeHTMLClipboardText(const QByteArray& Fragment);
// The fragment of CF_HTML text (the word processor's document keeps its head); empty
// when there are no markers.
QByteArray ExtractHTMLFragment(const QByteArray& CFHtml);
// The part between the body tags, decoded from UTF-8; the text as it is when that
// gives nothing.
QString ExtractHTMLBody(const QByteArray& HTML);

// Saving the clipboard around a paste: only while the save switch is on or Force is
// set. The main window turns the switch on, so that a paste never costs the user what
// was copied.
void SetClipboardSaveSwitch(bool Value);
bool ClipboardSaveSwitch();
// Saves every format of the clipboard. While an earlier save waits to be put back the
// clipboard holds a paste of the program's own, and the earlier save is kept.
void SaveClipboard(bool Force);
// The same for the primary selection, which a paste into a terminal uses as well.
void SaveSelection();
// Puts the plain text on the primary selection; false when the desktop refused it.
bool SetTextToSelection(const QString& Text);
// Puts what was saved back RestoreDelayMs later, without holding up the program: the
// paste's target meanwhile fetches what it still asks for. What another program put
// there after this call is left alone.
constexpr int RestoreDelayMs = 500;
void RestoreClipboard(bool Force);
bool ClipboardRestorePending();
// A save waits to be put back: the clipboard holds a paste of the program's own for the
// moment, and what the user had there comes back.
bool ClipboardSaveHeld();
// Puts back at once what waits to be put back (the program's end).
void FinishClipboardRestore();

// Reports clipboard changes (by any program) 250 ms after the last of a burst, while
// connected.
class TClipboardViewer : public QObject {
public:
    static constexpr int DrawDelayMs = 250;
    TClipboardViewer();
    ~TClipboardViewer() override;

    bool Connected() const { return fClbConnected; }
    void SetConnected(bool Value);
    void Reconnect();
    std::function<void(TClipboardViewer*)> OnClipboardChanged;

    // A change waits for its report.
    bool ChangePending() const { return fDrawTimer.isActive(); }
    // The report of a change (the delay's end).
    void DrawTimerTick();

private:
    void clipboardChanged();

    bool fClbConnected = false;
    QTimer fDrawTimer;
};

// The one viewer of the program.
TClipboardViewer& ClipboardViewer();
