// Output of an expanded phrase into the target window: clipboard paste and
// key-by-key typing.

#include "core/Logger.h"
#include "input/ClipboardUtils.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "platform/VirtualKeys.h"

#include <QCoreApplication>

namespace {

// The macro language's escapes of braces, undone in text that is delivered.
QString UndoMacroEscapes(QString text)
{
    text.replace(QStringLiteral("\\\\\\}"), QStringLiteral("}"));
    text.replace(QStringLiteral("\\\\\\{#"), QStringLiteral("{#"));
    return text;
}

// Characters written count for the caret correction after the paste.
void CountWritten(TDeliveryCounters& state, int length, int markerLength)
{
    state.PasteCounter += length;
    if (state.CursorMarker >= 0)
        state.CursorMarker += markerLength;
}

} // namespace

bool TInputRoad::PasteByClipboard(const QString& Text, std::uint8_t PasteFlag)
{
    Q_UNUSED(PasteFlag); // carried by the interpreter for its nested insertions
    TPasteData data;
    data.Plain = Text;
    return PasteByClipboard(data);
}

bool TInputRoad::PasteByClipboard(const TPasteData& Data)
{
    Wnd.DoLog(QStringLiteral("Pasting with Clipboard paste"), lmClipboard);
    // Terminals take Ctrl+V as a key of their own: they paste the primary selection
    // with Shift+Insert, so the phrase goes there too.
    const bool terminal = IsWindowOfClass(Desktop().Windows().ForegroundWindow(), Wnd.Settings.TerminalClasses);
    TDeliveryCounters& state = DeliveryCounters();
    if (ClipboardSaveSwitch() && !state.ClipboardSaved) {
        SaveClipboard(false);
        state.ClipboardSaved = true;
    }
    if (Data.IsEmpty())
        return true;
    if (terminal && ClipboardSaveSwitch())
        SaveSelection();
    IClock& clock = Desktop().Clock();
    const int delay = Data.Format != 0 ? Wnd.Settings.RichClbDelay : Wnd.Settings.ClbDelay;
    // The target reads the phrase when it asks the clipboard's owner for it, and the
    // clipboard is ours once it is set (the desktop confirms the ownership before it
    // answers): only the user's own share of the pause before it remains.
    clock.Sleep(delay / 10);
    QString plain = Data.Format == 0 ? UndoMacroEscapes(Data.Plain) : Data.Plain;
    // The Enter or Tab that ended the abbreviation follows the phrase as the key it
    // was: pasted as text it would not do what the key does (a one-line field would
    // not hand its text on).
    char16_t endingKey = 0;
    if (HeldEndingKey == u'\t' && plain.endsWith(u'\t')) {
        plain.chop(1);
        endingKey = u'\t';
    } else if (HeldEndingKey == u'\r' && (plain.endsWith(u'\r') || plain.endsWith(u'\n'))) {
        plain.chop(plain.endsWith(QLatin1String("\r\n")) ? 2 : 1);
        endingKey = u'\r';
    }
    if (endingKey != 0)
        HeldEndingKey = 0;
    // A line break is one caret step: LF alone (our line end), or CR LF as one.
    CountWritten(state, int(plain.size()), int(plain.size() - plain.count(QLatin1String("\r\n"))));
    bool put = SetDataToClipboard(plain, Data.RTF.toUtf8(), Data.HTML.toUtf8(), Data.Picture);
    if (put && terminal && !SetTextToSelection(plain)) {
        Wnd.DoLog(QStringLiteral("Clipboard paste skipped: the selection could not be set\r\nErrorCode: #34"),
              lmExceptions);
        put = false;
    }
    clock.Sleep(delay);
    if (!put) {
        // Ctrl+V now would paste whatever the clipboard held before (perhaps a password).
        Wnd.DoLog(QStringLiteral("Clipboard paste skipped: the clipboard could not be set\r\nErrorCode: #34"),
              lmExceptions);
        return false;
    }
    // The four key events go as one piece.
    if (terminal)
        SendScanChord(42, 82, InjectedInputMarker, vk::LShift, vk::Insert);
    else
        SendScanChord(29, 47, InjectedInputMarker);
    if (!WaitForClipboard())
        Wnd.DoLog(QStringLiteral("CLIPBOARD WAIT TIMEOUT"), lmClipboard);
    // Asks the server on the clipboard's own connection: the answer that gave the target
    // the phrase is with the server before any key the program sends next (the ending
    // key after the phrase would otherwise overtake it).
    if (Desktop().Clipboard().FetchCount() <= 0)
        DeliveryArrived = false;
    ProcessPendingMessages();
    clock.Sleep(delay);
    if (endingKey != 0)
        SendKeyPress(endingKey, false);
    return true;
}

bool TInputRoad::PasteKeyByKey(const QString& Text, std::uint8_t PasteFlag, bool ExtraInfo)
{
    Q_UNUSED(PasteFlag); // carried by the interpreter for its nested insertions
    if (Text.isEmpty())
        return true;
    Wnd.DoLog(QStringLiteral("Pasting with Key By Key paste, mode %1").arg(Wnd.Settings.KeyMode));
    QString text = UndoMacroEscapes(Text);
    text.remove(QLatin1Char('\n'));
    const std::uint32_t marker = ExtraInfo ? InjectedInputMarker : 0;
    switch (Wnd.Settings.KeyMode) {
    case KeyModeLayout:
        TypeTextByKeys(text, GetWindowKeyboardLayout(GetWndBeforePopup()), Wnd.Settings.KeyDelay, marker,
                       Wnd.Settings.doRndDelay);
        break;
    case KeyModePost:
        Desktop().Clock().Sleep(20);
        PostTextToWindow(text, GetFocusedControl(FindTargetWindow(0)), Wnd.Settings.KeyDelay, Wnd.Settings.doRndDelay);
        break;
    default:
        TypeTextUnicodeDelayed(text, Wnd.Settings.KeyDelay, Wnd.Settings.doRndDelay, marker);
        break;
    }
    TDeliveryCounters& counters = DeliveryCounters();
    counters.TypedCharCount += int(text.size());
    CountWritten(counters, int(text.size()), int(text.size()));
    return !TypingAborted();
}
