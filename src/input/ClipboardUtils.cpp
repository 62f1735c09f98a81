#include "input/ClipboardUtils.h"

#include "core/Logger.h"
#include "platform/Desktop.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QTimer>
#include <exception>

const QString MimeRichText = QStringLiteral("text/rtf");
const QString MimeHTML = QStringLiteral("text/html");
const QString MimePNG = QStringLiteral("image/png");
const QString MimeXMLFormat = QStringLiteral("application/x-quillet-xml");

namespace {

void LogFailure(const char* label, const char* message, int code)
{
    Logger().Add(QString::fromLatin1(label) + QString::fromUtf8(message) + QStringLiteral("\r\nErrorCode: #")
                     + QString::number(code),
                 true, 0);
}

bool gSaveSwitch = false;

// The clipboard (0) and the primary selection (1), each saved before a paste.
struct TSavedBoard {
    std::unique_ptr<QMimeData> Saved;    // the user's contents
    std::unique_ptr<QMimeData> Expected; // what the paste left there, while a restore waits
};
TSavedBoard gBoards[2];
bool gRestorePending = false;
int gRestoreGeneration = 0; // a scheduled restore runs only while this is unchanged

// A read of the clipboard that took this long and brought nothing: the owner is silent.
constexpr int SilentOwnerMs = 1000;
// How often a wait for the fetch of a paste asks whether the contents are still ours.
constexpr int OwnerCheckMs = 20;

std::unique_ptr<QMimeData> ReadBoard(int board)
{
    IClipboardService& clip = Desktop().Clipboard();
    return board == 0 ? clip.MimeData() : clip.SelectionData();
}

bool PutBoard(int board, QMimeData* data)
{
    IClipboardService& clip = Desktop().Clipboard();
    return board == 0 ? clip.SetMimeData(data) : clip.SetSelectionData(data);
}

bool SameContents(const QMimeData& a, const QMimeData& b)
{
    QStringList fa = a.formats(), fb = b.formats();
    fa.sort();
    fb.sort();
    if (fa != fb)
        return false;
    for (const QString& f : fa)
        if (a.data(f) != b.data(f))
            return false;
    return true;
}

void SaveBoard(int board)
{
    TSavedBoard& b = gBoards[board];
    // A restore was waiting: the board holds the program's own paste, not the user's.
    gRestorePending = false;
    ++gRestoreGeneration;
    b.Expected.reset();
    if (b.Saved)
        return;
    IClock& clock = Desktop().Clock();
    const qint64 start = clock.TickCount();
    b.Saved = ReadBoard(board);
    if (b.Saved->formats().isEmpty() && clock.TickCount() - start >= SilentOwnerMs)
        Logger().Add(QStringLiteral("SaveClipboard: the owner of the %1 did not answer; its contents are not kept")
                         .arg(board == 0 ? QStringLiteral("clipboard") : QStringLiteral("selection")),
                     true, lmClipboard);
}

QByteArray Number8(const char* label, int n)
{
    return QByteArray(label) + QByteArray::number(n).rightJustified(8, '0') + "\r\n";
}

} // namespace

bool WaitForClipboard()
{
    IClipboardService& clip = Desktop().Clipboard();
    IClock& clock = Desktop().Clock();
    const qint64 start = clock.TickCount();
    // The target asks the X server a good many things before it fetches: the wait
    // does not ask it anything meanwhile, but for now and then whether the contents
    // are still the program's (Qt does not always let go of contents that another
    // program took).
    qint64 asked = start;
    int count = clip.FetchCount();
    while (count == 0) {
        const qint64 now = clock.TickCount();
        if (now - start >= ClipboardWaitMs)
            return false;
        // The other program's requests arrive as events: each is answered at once.
        WaitForMessages(clock, 1);
        ProcessPendingMessages();
        if (now - asked >= OwnerCheckMs) {
            asked = now;
            count = clip.FetchCount();
        } else {
            count = clip.KnownFetchCount();
        }
    }
    return true;
}

bool SetDataToClipboard(const QString& Text, const QByteArray& RTF, const QByteArray& HTML, const QImage& Picture)
{
    try {
        auto data = std::make_unique<QMimeData>();
        bool put = false;
        if (!Picture.isNull()) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            if (Picture.save(&buffer, "PNG")) {
                data->setData(MimePNG, png);
                put = true;
            }
        }
        if (!RTF.isEmpty()) {
            data->setData(MimeRichText, RTF);
            put = true;
        }
        if (!HTML.isEmpty()) {
            // On this desktop programs exchange the fragment itself.
            data->setData(MimeHTML, HTML);
            put = true;
        }
        if (!Text.isEmpty()) {
            data->setText(Text);
            put = true;
        }
        if (!Desktop().Clipboard().SetMimeData(data.release())) {
            LogFailure("SetDataToClipboard: ", "the desktop refused the clipboard data", 34);
            return false;
        }
        return put;
    } catch (const std::exception& e) {
        LogFailure("SetDataToClipboard: ", e.what(), 34);
        return false;
    }
}

namespace {

QByteArray ReadHTML(const QMimeData& data)
{
    if (!data.hasFormat(MimeHTML))
        return {};
    const QByteArray html = data.data(MimeHTML);
    // CF_HTML text from a program that publishes it whole.
    if (html.startsWith("Version:"))
        return ExtractHTMLFragment(html);
    return html;
}

} // namespace

TClipboardContent GetDataFromClipboard(bool WithPicture, bool WithFormats)
{
    TClipboardContent c;
    try {
        const std::unique_ptr<QMimeData> data = Desktop().Clipboard().MimeData();
        if (data->hasText())
            c.Text = data->text();
        if (WithFormats) {
            if (!c.Text.isEmpty() && data->hasFormat(MimeRichText))
                c.RTF = data->data(MimeRichText);
            c.HTML = ReadHTML(*data);
        }
        if (WithPicture && (WithFormats || c.Text.isEmpty()) && data->hasFormat(MimePNG)) {
            c.Picture = data->data(MimePNG);
            c.PictureExt = QStringLiteral(".png");
        }
    } catch (const std::exception& e) {
        LogFailure("GetDataFromClipboard: ", e.what(), 19);
        c = TClipboardContent();
    }
    return c;
}

TClipboardContent GetDataFromDataObject(const QMimeData& Data)
{
    TClipboardContent c;
    if (Data.hasText())
        c.Text = Data.text();
    if (Data.hasFormat(MimeRichText))
        c.RTF = Data.data(MimeRichText);
    c.HTML = ReadHTML(Data);
    return c;
}

QByteArray MakeHTMLClipboardText(const QByteArray& Fragment)
{
    const int n = int(Fragment.size());
    QByteArray out;
    out.reserve(301 + n);
    out += "Version:1.0\r\n";
    out += Number8("StartHTML:", 97);
    out += Number8("EndHTML:", 301 + n);
    out += Number8("StartFragment:", 269);
    out += Number8("EndFragment:", 269 + n);
    out += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    out += "<html><head><META http-equiv=Content-Type content=\"text/html; charset=utf-8\"></head><body>"
           "<!--StartFragment-->";
    out += Fragment;
    out += "<!--EndFragment--></body></html>";
    return out;
}

QByteArray ExtractHTMLFragment(const QByteArray& CFHtml)
{
    const QByteArray lower = CFHtml.toLower();
    const qsizetype end = lower.indexOf("<!--endfragment-->");
    if (lower.contains("content=word.document")) {
        const qsizetype html = lower.indexOf("<html");
        if (html < 0)
            return {};
        QByteArray doc = end >= html ? CFHtml.mid(html, end - html) : CFHtml.mid(html);
        const qsizetype start = doc.toLower().indexOf("<!--startfragment-->");
        if (start >= 0)
            doc.remove(start, 20);
        return doc;
    }
    const qsizetype start = lower.indexOf("<!--startfragment-->");
    if (start < 0 || end < 0 || end < start + 20)
        return {};
    return CFHtml.mid(start + 20, end - start - 20);
}

QString ExtractHTMLBody(const QByteArray& HTML)
{
    QByteArray html = HTML;
    qsizetype at = html.indexOf("<BODY>");
    if (at < 0)
        at = html.indexOf("<body>");
    if (at >= 0)
        html.remove(0, at + 6);
    at = html.indexOf("</BODY");
    if (at < 0)
        at = html.indexOf("</body");
    if (at >= 0)
        html.truncate(at);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(html);
    if (!utf8.hasError() && !decoded.isEmpty())
        return decoded;
    return QString::fromLatin1(html);
}

void SetClipboardSaveSwitch(bool Value)
{
    gSaveSwitch = Value;
}

bool ClipboardSaveSwitch()
{
    return gSaveSwitch;
}

void SaveClipboard(bool Force)
{
    if (!gSaveSwitch && !Force)
        return;
    try {
        SaveBoard(0);
    } catch (const std::exception& e) {
        LogFailure("SaveClipboard: ", e.what(), 32);
        gBoards[0].Saved.reset();
    }
}

void SaveSelection()
{
    try {
        SaveBoard(1);
    } catch (const std::exception& e) {
        LogFailure("SaveClipboard: ", e.what(), 32);
        gBoards[1].Saved.reset();
    }
}

bool SetTextToSelection(const QString& Text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(Text);
    return Desktop().Clipboard().SetSelectionData(data.release());
}

void RestoreClipboard(bool Force)
{
    if (!gSaveSwitch && !Force)
        return;
    if (!gBoards[0].Saved && !gBoards[1].Saved)
        return;
    try {
        for (int board = 0; board < 2; ++board)
            if (gBoards[board].Saved)
                gBoards[board].Expected = ReadBoard(board);
    } catch (const std::exception& e) {
        LogFailure("RestoreClipboard: ", e.what(), 31);
    }
    gRestorePending = true;
    const int generation = ++gRestoreGeneration;
    if (!QCoreApplication::instance()) {
        FinishClipboardRestore();
        return;
    }
    QTimer::singleShot(RestoreDelayMs, QCoreApplication::instance(), [generation] {
        if (generation == gRestoreGeneration)
            FinishClipboardRestore();
    });
}

bool ClipboardRestorePending()
{
    return gRestorePending;
}

bool ClipboardSaveHeld()
{
    return gRestorePending || gBoards[0].Saved;
}

void FinishClipboardRestore()
{
    if (!gRestorePending)
        return;
    gRestorePending = false;
    ++gRestoreGeneration;
    for (int board = 0; board < 2; ++board) {
        std::unique_ptr<QMimeData> saved = std::move(gBoards[board].Saved);
        const std::unique_ptr<QMimeData> expected = std::move(gBoards[board].Expected);
        if (!saved)
            continue;
        try {
            if (expected && !SameContents(*ReadBoard(board), *expected)) {
                Logger().Add(QStringLiteral("RestoreClipboard: it changed after the paste; left as it is"), true, lmClipboard);
                continue;
            }
            if (!PutBoard(board, saved.release()))
                LogFailure("RestoreClipboard: ", "the desktop refused the clipboard data", 31);
        } catch (const std::exception& e) {
            LogFailure("RestoreClipboard: ", e.what(), 31);
        }
    }
}

// ---- Viewer ----------------------------------------------------------------------------------

TClipboardViewer::TClipboardViewer()
{
    fDrawTimer.setSingleShot(true);
    fDrawTimer.setInterval(DrawDelayMs);
    QObject::connect(&fDrawTimer, &QTimer::timeout, this, [this] { DrawTimerTick(); });
}

TClipboardViewer::~TClipboardViewer()
{
    SetConnected(false);
}

void TClipboardViewer::SetConnected(bool Value)
{
    if (Value == fClbConnected)
        return;
    fDrawTimer.stop();
    fClbConnected = Value;
    if (Value)
        Desktop().Clipboard().SetChangedHandler([this] { clipboardChanged(); });
    else
        Desktop().Clipboard().SetChangedHandler({});
}

void TClipboardViewer::Reconnect()
{
    SetConnected(false);
    SetConnected(true);
}

void TClipboardViewer::clipboardChanged()
{
    // A burst of changes is reported once, after the last.
    fDrawTimer.start();
}

void TClipboardViewer::DrawTimerTick()
{
    fDrawTimer.stop();
    try {
        if (OnClipboardChanged)
            OnClipboardChanged(this);
    } catch (const std::exception& e) {
        Logger().Add(QStringLiteral("OnClipboardChanged: ") + QString::fromUtf8(e.what()), true, 0);
    }
}

TClipboardViewer& ClipboardViewer()
{
    static TClipboardViewer viewer;
    return viewer;
}
