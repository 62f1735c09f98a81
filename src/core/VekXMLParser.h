#pragma once
// The phrase XML reader and writer. Phrase documents are a simple line-oriented
// XML: every value is the text of a child element (no attributes), nested items
// are nested elements. The writer builds one element per line; the reader walks
// the text tag by tag and reports each opening tag to a tag event (which may
// redirect the events of the element's content) and each closed element with
// its name and text to a data event. No document tree is built.

#include "core/StrParseU.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <utility>

class QIODevice;

struct TXMLTag;
using PXMLTag = TXMLTag*;
struct TXMLDetachedElement;
// Called when a child element opens; may replace the child's two events.
using TXMLTagEvent = std::function<void(PXMLTag Tag)>;
// Called when an element closes, innermost first, with its name and text.
using TXMLDataEvent = std::function<void(const QString& TagName, const QString& TagText)>;
// Takes an element a tag event gave away (see TXMLTag::Detach); null when the element
// is read in place after all (called before any of its events).
using TXMLDetachEvent = std::function<void(TXMLDetachedElement* Element)>;

// An element name to compare tag names with: its length is known when compiled, so a
// comparison checks the length first and never scans the literal for its end.
constexpr QStringView operator""_tag(const char16_t* Name, std::size_t Size)
{
    return QStringView(Name, qsizetype(Size));
}

// One of an element's two events: the handler a tag event set for the element, or else
// the one its parent element uses. Set it to a handler or to nullptr (no events for the
// element's content); reading it gives the handler that is in use.
template <class F>
class TXMLEvent {
public:
    TXMLEvent() = default;
    TXMLEvent(const TXMLEvent&) = delete;
    TXMLEvent& operator=(const TXMLEvent&) = delete;

    template <class G>
    TXMLEvent& operator=(G&& Handler)
    {
        fOwn = std::forward<G>(Handler);
        fUse = &fOwn;
        return *this;
    }
    explicit operator bool() const { return bool(*fUse); }
    template <class... A>
    void operator()(A&&... Args) const
    {
        (*fUse)(std::forward<A>(Args)...);
    }

    // The reader's side: an element starts with its parent's handler (no copy of it),
    // and drops a handler of its own when it closes.
    void Inherit(const TXMLEvent& Parent) { fUse = Parent.fUse; }
    void Reset()
    {
        if (fUse == &fOwn)
            fOwn = nullptr;
        fUse = &fOwn;
    }

private:
    F fOwn;
    const F* fUse = &fOwn;
};

// One open element while reading. Name is one of the reader's shared strings: a handler
// may keep it.
//
// Detach, set by the tag event of an element of a document read piece by piece, asks the
// reader to give the whole element away instead of reading it: to be read elsewhere (on
// another thread) by ParseXMLDetached. The reader looks ahead for the element's end, and
// gives it away only when that reader will read it exactly as this one would: its name
// stands only in the exact tags "<name>" and "</name>" inside it, it holds no comment,
// declaration or processing instruction, no run of text longer than the limits allow,
// and at most MaxDetachedChars characters. Then Detach receives the element, none of the
// element's events are called here (not even its data event) and the reader goes on after
// its closing tag. Otherwise Detach receives null, and the element is read here as any
// other. The reader clears Detach either way.
struct TXMLTag {
    QString Name;
    QString Text;
    TXMLEvent<TXMLTagEvent> TagEvent;
    TXMLEvent<TXMLDataEvent> DataEvent;
    TXMLDetachEvent Detach;
};

// A malformed document; Message() holds the reader's error text.
class EVekXMLError : public EVekError {
public:
    using EVekError::EVekError;
};

// The deepest nesting of elements a document may have. Real documents nest a few
// levels per folder; a thousand is far beyond any library and keeps a hostile one
// from costing time and memory without end.
constexpr int MaxXMLDepth = 1000;

// A document whose elements (or the folders they hold) nest deeper than a reader
// takes: refused whole, before it can exhaust time or stack.
class EVekXMLNestingError : public EVekXMLError {
public:
    using EVekXMLError::EVekXMLError;
};

// An element given away by a document's reader (see TXMLTag::Detach): its name, its text
// after its opening tag up to its closing tag's end, and the deepest nesting a reader of
// it may take so that it refuses just what the document's reader would have refused.
struct TXMLDetachedElement {
    QString Name;
    // The element's content and closing tag: Text from From to To (the text before and
    // after belongs to the document's reader).
    QString Text;
    qsizetype From = 0;
    qsizetype To = 0;
    int DepthLimit = MaxXMLDepth;
    // The values one element may hold (see TXMLStreamLimits::MaxValues).
    qsizetype MaxValues = std::numeric_limits<qsizetype>::max();
    // Set by the receiver: a string whose room the giving reader goes on in (one given
    // away before and read: its pages are already the program's).
    QString Spare;
};

// The longest element a reader gives away: a larger one is read where it stands, so that
// the text held beside the reader's own stays bounded.
constexpr qsizetype MaxDetachedChars = qsizetype(8) * 1024 * 1024;

// Thrown by a handler to end a parse at once: not counted as a failed handler, it
// reaches the reader's caller.
class EXMLParseAbandoned {};

// Set by any handler to abandon the current parse (no error); cleared at the
// start of every parse.
extern std::atomic<bool> XMLParseStop;
// While set, values written with encoding come out entity-escaped instead of base64.
extern std::atomic<bool> XMLPlainExport;

// ---- Writer ----

// One element as text: with Open "<Tag>" and the value (raw, or base64 of its
// UTF-8 bytes when Encode, or escaped while XMLPlainExport is set); an empty
// value with Open alone ends the line; with Close "</Tag>" and CR LF.
QString GenXMLTag(const QString& Tag, const QString& Value, bool Open, bool Close, bool Encode);
// The same, appended to Out (the fast path for writing whole documents).
void AppendXMLTag(QString& Out, QStringView Tag, QStringView Value, bool Open, bool Close,
                  bool Encode);

// Standard base64 in lines of 76 characters, each full line followed by CR LF.
QString Base64EncodeBytes(const QByteArray& Bytes);
void AppendBase64(QString& Out, const char* Data, qsizetype Size);
// Decodes base64, skipping every character outside the alphabet and "=".
QByteArray Base64DecodeBytes(QStringView Text);
QString Base64DecodeUTF8(QStringView Text);

// The five characters & < > " ' as entities; characters that XML 1.0 forbids (control
// characters, U+FFFE, U+FFFF, unpaired surrogates) are dropped.
QString XMLEscapeText(QStringView Text);
// The five entities back to their characters; numeric references (&#n; &#xh;)
// decoded; any other entity kept as it stands.
QString XMLUnescapeText(QStringView Text);

// ---- Reader ----
// Each returns how many data-event handlers raised (each one is logged and the
// parse goes on), so that a caller can report a partial load; 0 means clean.
// Malformed input raises EVekXMLError; an exception from a tag event ends the
// parse and reaches the caller.

// Parses text whose lines end in CR LF, CR or LF.
int ParseXMLText(QStringView Text, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent);
// Parses a whole byte document; the encoding comes from its byte-order mark
// (UTF-8, UTF-16 LE/BE); without one UTF-8 when the bytes are valid UTF-8, else
// the Windows-1252 code page of older files.
int ParseXMLBytes(const QByteArray& Data, const TXMLTagEvent& TagEvent,
                  const TXMLDataEvent& DataEvent);
// Reads up to Max bytes into Data: the count, 0 at the end, -1 on a failure (or raises).
using TXMLByteSource = std::function<qint64(char* Data, qint64 Max)>;

// What a document read piece by piece may hold before it is refused as no document of
// its kind. Each rule is checked as the text arrives, so that a document that breaks
// one is refused after reading little more than its bound, never held whole.
struct TXMLStreamLimits {
    // The name the outermost element must have (empty: any name). Before it only the
    // declaration and comments may stand.
    QString Root;
    // Characters before the outermost element opens, and after it closed.
    qsizetype MaxOuterText = 64 * 1024;
    // Characters one element's text may gather between two tags (its line breaks
    // included).
    qsizetype MaxTextRun = qsizetype(40) * 1024 * 1024;
    // Values (elements holding no element of their own) one element may hold: a phrase
    // document's elements hold tens of them, so a document of endless values is refused
    // after the first few megabytes instead of being read to its end.
    qsizetype MaxValues = 65536;
};

// The limits of a phrase document: its root "phrases", and no value longer than the
// longest a phrase file holds (the writer refuses longer ones: see TXMLTextRunGuard).
const TXMLStreamLimits& PhraseDocumentLimits();
// Tests set a shorter longest value (0 returns to the usual one).
void SetPhraseDocumentMaxTextRun(qsizetype Chars);

// Parses a document read piece by piece, as ParseXMLBytes would parse all of its bytes.
// Only the text of the element being read stays in memory. (Without a byte-order mark
// the encoding is decided by the first MarklessWholeBytes: UTF-8 when they are valid
// UTF-8, else the old code page; a shorter document is decided by all of its bytes.)
// Limits, when given, refuse a document that breaks them with EVekXMLError as soon as
// it does. Exceptions of Read reach the caller.
constexpr qint64 MarklessWholeBytes = qint64(4) * 1024 * 1024;
int ParseXMLChunks(const TXMLByteSource& Read, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent,
                   const TXMLStreamLimits* Limits = nullptr);

// Counts, as a document is written, the characters between two tags ("<" and ">"), so
// that a writer can refuse a text longer than its reader takes. Feed it every character
// written, in order: False once a run is longer than MaxRun.
class TXMLTextRunGuard {
public:
    explicit TXMLTextRunGuard(qsizetype MaxRun) : fMax(MaxRun) {}
    bool Feed(QStringView Text);
    qsizetype LongestRun() const { return fLongest; }

private:
    qsizetype fMax;
    qsizetype fRun = 0;
    qsizetype fLongest = 0;
};
// Calls a data event's handler as the reader does: a failure (an exception) is logged
// with the element's name, and False returned.
bool CallXMLDataHandler(const std::function<void()>& Handler, const QString& TagName);

// Reads an element given away by a document's reader as that reader would have read it
// in its place: TagEvent receives the element's own opening (as the first tag), then the
// reader reads its content. (XMLParseStop is not cleared: the document's reader may be
// abandoned meanwhile.)
int ParseXMLDetached(const TXMLDetachedElement& Element, const TXMLTagEvent& TagEvent,
                     const TXMLDataEvent& DataEvent);

// Reads the stream from its beginning and parses it as ParseXMLChunks.
int ParseXMLStream(QIODevice* Stream, const TXMLTagEvent& TagEvent,
                   const TXMLDataEvent& DataEvent);
