// Reading XML: the reader that walks a document once and calls the handlers of its
// elements, and the ways a document reaches it (text, bytes in memory with or without
// a byte-order mark, a stream read in chunks under limits). Base64 values are in
// VekXMLBase64.cpp, escaping and writing tags in VekXMLWriter.cpp.

#include "core/VekXMLParser.h"

#include "core/Logger.h"
#include "core/XMLNames.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>
#include <cstdint>
#include <cstring>
#include <deque>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <memory>
#include <vector>

std::atomic<bool> XMLParseStop{false};
std::atomic<bool> XMLPlainExport{false};

// ============================================================== reader

namespace {

// The first of the characters A, B and C at or after P and before End; End when none.
// Used to scan the document for the characters that end a run of text: each character
// is looked at once, sixteen at a time where the processor has vector compares.
template <char16_t A, char16_t B, char16_t C>
inline const char16_t* FindAnyOf3(const char16_t* P, const char16_t* End)
{
    // Most often the run is empty (a line break after a tag, a tag after a line break).
    if (P < End && (*P == A || *P == B || *P == C))
        return P;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(A));
    const __m128i vb = _mm_set1_epi16(short(B));
    const __m128i vc = _mm_set1_epi16(short(C));
    auto hits = [&](__m128i x) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(x, va), _mm_cmpeq_epi16(x, vb)),
                            _mm_cmpeq_epi16(x, vc));
    };
    while (End - P >= 16) {
        const __m128i h0 = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)));
        const __m128i h1 = hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8)));
        // One bit per character: the 16-bit hits saturate to bytes.
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(h0, h1)));
        if (mask)
            return P + __builtin_ctz(mask);
        P += 16;
    }
    if (End - P >= 8) {
        const unsigned mask =
            unsigned(_mm_movemask_epi8(hits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)))));
        if (mask)
            return P + __builtin_ctz(mask) / 2;
        P += 8;
    }
#endif
    for (; P < End; ++P)
        if (*P == A || *P == B || *P == C)
            return P;
    return End;
}

// Whether the N code units at A and B are the same. Names are a few characters long:
// a call of the C library's compare costs more than comparing them here, four at a time.
inline bool SameUnits(const char16_t* A, const char16_t* B, qsizetype N)
{
    qsizetype i = 0;
    for (; i + 4 <= N; i += 4) {
        std::uint64_t a, b;
        std::memcpy(&a, A + i, sizeof a);
        std::memcpy(&b, B + i, sizeof b);
        if (a != b)
            return false;
    }
    for (; i < N; ++i)
        if (A[i] != B[i])
            return false;
    return true;
}

// The length of a tag's name: the tag's text up to its first blank. End is the end of the
// text in memory (the tag's ">" stands before it).
inline qsizetype NameLength(const char16_t* T, qsizetype TagLength, const char16_t* End)
{
#if defined(__SSE2__)
    // Names are short: sixteen characters are looked at together where they are there to read.
    if (TagLength <= 16 && End - T >= 16) {
        const __m128i blank = _mm_set1_epi16(short(u' '));
        const __m128i h0 = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T)), blank);
        const __m128i h1 = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(T + 8)), blank);
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_packs_epi16(h0, h1))) | (1u << TagLength);
        return __builtin_ctz(mask);
    }
#endif
    qsizetype n = 0;
    while (n < TagLength && T[n] != u' ')
        ++n;
    return n;
}

// The first "<" at or after P that may begin a tag of a name whose first character is
// First ("<" First, "</" First), a comment, a section or an instruction ("<!", "<?"); a
// "<" too near End to tell; End when none.
inline const char16_t* FindTagCandidate(const char16_t* P, const char16_t* End, char16_t First)
{
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi16(short(u'<'));
    const __m128i bang = _mm_set1_epi16(short(u'!'));
    const __m128i question = _mm_set1_epi16(short(u'?'));
    const __m128i slash = _mm_set1_epi16(short(u'/'));
    const __m128i first = _mm_set1_epi16(short(First));
    while (End - P >= 10) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 1));
        const __m128i c2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 2));
        const __m128i after = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi16(c1, bang), _mm_cmpeq_epi16(c1, question)),
            _mm_or_si128(_mm_cmpeq_epi16(c1, first),
                         _mm_and_si128(_mm_cmpeq_epi16(c1, slash), _mm_cmpeq_epi16(c2, first))));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(c0, lt), after)));
        if (mask)
            return P + __builtin_ctz(mask) / 2;
        P += 8;
    }
#endif
    for (; P < End; ++P) {
        if (*P != u'<')
            continue;
        if (End - P < 3)
            return P;
        const char16_t c1 = P[1];
        if (c1 == u'!' || c1 == u'?' || c1 == First || (c1 == u'/' && P[2] == First))
            return P;
    }
    return End;
}

// Tag names repeat endlessly in a phrase document; sharing one QString per name
// saves an allocation per element. A name the program knows is the string over its
// fixed characters (copies of it count no references, and a handler recognises it by
// its address); any other name gets a string of its own.
class TNameCache {
public:
    // A place for a name from its length and four of its characters (the first two, the
    // middle and the last one): tells the names of phrase documents apart without a
    // look at each character.
    static size_t Hash(QStringView Name)
    {
        const qsizetype n = Name.size();
        if (n == 0)
            return 0;
        const char16_t* c = Name.utf16();
        const std::uint64_t key = std::uint64_t(n) | std::uint64_t(c[0]) << 8 |
                                  std::uint64_t(n > 1 ? c[1] : 0) << 16 | std::uint64_t(c[n >> 1]) << 24 |
                                  std::uint64_t(c[n - 1]) << 40;
        return size_t((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
    }

    // The shared string equal to Name, whose Hash is H.
    const QString& Get(QStringView Name, size_t H)
    {
        if (Name.isEmpty())
            return fEmpty;
        const qsizetype n = Name.size();
        QString& slot = fSlots[H];
        // (constData: utf16() would copy a string over fixed characters.)
        if (slot.size() != n || !SameUnits(reinterpret_cast<const char16_t*>(slot.constData()), Name.utf16(), n)) {
            const EXMLName known = XMLNameOfText(Name);
            slot = known == EXMLName::Other ? Name.toString() : XMLNameString(known);
        }
        return slot;
    }
    const QString& Get(QStringView Name) { return Get(Name, Hash(Name)); }

private:
    static constexpr int kBits = 9;
    QString fSlots[size_t(1) << kBits];
    const QString fEmpty;
};

// The largest text room an element's level keeps for the next element.
constexpr qsizetype kKeptTextRoom = 4096;

struct TLevel {
    TXMLTag Tag;
    int Column = 0;  // 1-based column of its "<" as the error texts count it
    bool HasChild = false;  // an element opened inside it
    qsizetype Values = 0;   // elements without one of their own it holds so far
};

// Appends decoded text to the buffer; False once the input has ended.
using TXMLFill = std::function<bool(QString& Buffer)>;

// Walks the document once from its start, character runs at a time: text runs up to
// the next "<" or line break, a tag up to its ">" (a tag never spans a line break; a
// "<" without its ">" on the same line is text). Line breaks are CR LF, CR or LF and
// are counted as they are passed. A streamed document is read into a buffer that
// keeps only the text not yet consumed (from the start of the innermost element's
// pending text on), so a long document never stands in memory whole.
class TXMLReader {
public:
    TXMLReader(QStringView Doc, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent)
        : fDoc(Doc)
    {
        Init(TagEvent, DataEvent);
    }
    TXMLReader(TXMLFill Fill, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent,
               const TXMLStreamLimits* Limits = nullptr)
        : fFill(std::move(Fill)), fLimits(Limits)
    {
        if (Limits)
            fMaxValues = Limits->MaxValues;
        Init(TagEvent, DataEvent);
    }

    int Run();
    // Reads an element given away by another reader (see ParseXMLDetached): the reader
    // starts inside the element, opened as the other reader opened it.
    void OpenDetached(const QString& Name, int DepthLimit, qsizetype MaxValues)
    {
        fResetStop = false;
        fDepthLimit = DepthLimit;
        fMaxValues = MaxValues;
        fLineNo = 1;
        TLevel& parent = Top();
        TLevel& child = Push();
        child.Tag.Name = fNames.Get(Name);
        child.Tag.TagEvent.Inherit(parent.Tag.TagEvent);
        child.Tag.DataEvent.Inherit(parent.Tag.DataEvent);
        child.Column = 1;
        if (parent.Tag.TagEvent)
            parent.Tag.TagEvent(&child.Tag);
    }

private:
    void Init(const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent)
    {
        TLevel& root = Push();
        root.Tag.TagEvent = TagEvent;
        root.Tag.DataEvent = DataEvent;
    }
    TLevel& Push()
    {
        if (fDepth == fLevels.size()) [[unlikely]]
            AddLevel();
        TLevel& l = *fLevels[fDepth++];
        l.HasChild = false;
        l.Values = 0;
        return l;
    }
    // (Out of the way of Push: a document reaches its deepest level early.)
    [[gnu::noinline]] void AddLevel() { fLevels.push_back(std::make_unique<TLevel>()); }
    void Pop()
    {
        TLevel& l = *fLevels[--fDepth];
        // The name stays: it is one of the name cache's strings, and the next element of
        // this depth most often has the same one.
        // The text's room serves the next element of this depth (a handler that kept
        // the text shares it, and the next element then gets a room of its own). The
        // text itself stays until that element's own text is written over it when it
        // closes (an empty element's is emptied when it opens): one call less per element.
        if (l.Tag.Text.capacity() > kKeptTextRoom)
            l.Tag.Text = QString();
        l.Tag.TagEvent.Reset();
        l.Tag.DataEvent.Reset();
    }
    TLevel& Top() { return *fLevels[fDepth - 1]; }
    // The element open holds one more value (an element just closed that held none).
    void CountValue()
    {
        // (Outside the document's element only its limits on text apply.)
        if (fLimits && fRootDepth == 0)
            return;
        TLevel& l = Top();
        if (++l.Values > fMaxValues) [[unlikely]]
            TooManyValues(l);
    }
    [[noreturn]] void TooManyValues(const TLevel& Level) const;

    // Reads more of a streamed document; False when there is no more.
    bool More();
    // Refuses a streamed document whose text broke its limits (before more is read).
    void CheckLimits() const;
    // An element opens where the outermost one may: it must be the one the limits name,
    // and only one.
    void CheckRoot(QStringView Name) const;
    // Drops the consumed text before From (streamed documents only).
    void Discard(qsizetype From);
    // The document text between two offsets, its line breaks written as CR LF, into
    // Out (whose room is reused). Lone tells whether the text holds a break other than
    // CR LF.
    void SliceInto(QString& Out, qsizetype From, qsizetype To, bool Lone) const;
    qsizetype SliceLength(qsizetype From, qsizetype To) const;
    int Column(qsizetype PendingStart, qsizetype Pos) const;
    void CallData(TXMLTag& Tag);
    // The element just opened (the top level, its opening tag ending before fPending) is
    // given away when its text allows (see TXMLTag::Detach): True when it was, and the
    // reader then stands after its closing tag.
    bool Detach(const QString& Name, const TXMLDetachEvent& Event);

    QStringView fDoc;
    TXMLFill fFill;
    QString fBuffer;       // the unconsumed text of a streamed document
    bool fEnded = false;   // the stream has no more text
    qsizetype fDropped = 0; // characters dropped from the front of the buffer so far
    std::vector<std::unique_ptr<TLevel>> fLevels;
    size_t fDepth = 0;
    TNameCache fNames;
    int fLineNo = 0;          // line breaks passed so far
    qsizetype fLineStart = 0; // where the current line starts, counted from the document's start
    qsizetype fPos = 0;       // the next character to look at
    qsizetype fPending = 0;   // start of the text read and not yet consumed
    bool fLone = false;       // the pending text holds a line break other than CR LF
    int fDataErrors = 0;
    const TXMLStreamLimits* fLimits = nullptr;
    size_t fRootDepth = 0;    // the level of the open outermost element (0: none open)
    size_t fDeclLevels = 0;   // 1 while the declaration's pseudo-element is open
    bool fRootClosed = false; // the outermost element opened and closed again
    qsizetype fOuterFrom = 0; // where the text outside the outermost element began
    bool fResetStop = true;   // a parse clears XMLParseStop when it starts
    qsizetype fDepthLimit = MaxXMLDepth; // the deepest nesting taken (see ParseXMLDetached)
    qsizetype fMaxValues = std::numeric_limits<qsizetype>::max();
};

void TXMLReader::TooManyValues(const TLevel& Level) const
{
    throw EVekXMLError(QStringLiteral("XML Parsing Error: <%1> holds more than %2 values.\rLine: %3")
                           .arg(Level.Tag.Name)
                           .arg(fMaxValues)
                           .arg(fLineNo + 1));
}

namespace {
// Whether the text of an element given away (its content and closing tag) holds an
// element: a "<" whose ">" comes before the line ends, other than the closing tag's.
bool HoldsElement(QStringView Text)
{
    const char16_t* d = Text.utf16();
    const char16_t* const end = d + Text.size();
    const char16_t* const closing = d + Text.lastIndexOf(u'<');
    for (const char16_t* p = d; p < closing; ++p) {
        if (*p != u'<')
            continue;
        const char16_t* q = p + 1;
        while (q < end && *q != u'>' && *q != u'\r' && *q != u'\n')
            ++q;
        if (q < end && *q == u'>')
            return true;
    }
    return false;
}
}

// The room a tag not yet finished may take beside the longest text of an element.
constexpr qsizetype kTagRoom = 4096;

void TXMLReader::CheckLimits() const
{
    if (fRootDepth == 0) {
        if (fDropped + fBuffer.size() - fOuterFrom > fLimits->MaxOuterText)
            throw EVekXMLError(fRootClosed || fLimits->Root.isEmpty()
                                   ? QStringLiteral("XML Parsing Error: %1 characters of text outside the document's element.\rLine: %2")
                                         .arg(fLimits->MaxOuterText)
                                         .arg(fLineNo + 1)
                                   : QStringLiteral("XML Parsing Error: no <%1> element in the first %2 characters.\rLine: %3")
                                         .arg(fLimits->Root)
                                         .arg(fLimits->MaxOuterText)
                                         .arg(fLineNo + 1));
        return;
    }
    // The text gathered so far, and the start of a tag whose ">" has not come yet.
    if (fBuffer.size() - fPending > fLimits->MaxTextRun + kTagRoom)
        throw EVekXMLError(QStringLiteral("XML Parsing Error: the text of <%1> is longer than %2 characters.\rLine: %3")
                               .arg(fLevels[fDepth - 1]->Tag.Name)
                               .arg(fLimits->MaxTextRun)
                               .arg(fLineNo + 1));
}

void TXMLReader::CheckRoot(QStringView Name) const
{
    if (fRootClosed)
        throw EVekXMLError(QStringLiteral("XML Parsing Error: a second element <%1> after the document's element.\rLine: %2")
                               .arg(Name.toString())
                               .arg(fLineNo + 1));
    if (!fLimits->Root.isEmpty() && Name != fLimits->Root)
        throw EVekXMLError(QStringLiteral("XML Parsing Error: the document is no <%1> document.\rFound: <%2>\rLine: %3")
                               .arg(fLimits->Root, Name.toString())
                               .arg(fLineNo + 1));
}

bool TXMLReader::More()
{
    if (!fFill || fEnded)
        return false;
    if (fLimits)
        CheckLimits();
    // Consumed text goes once it is a good part of the buffer: amortised, the
    // buffer is copied a constant number of times per character.
    if (fPending > 65536 && fPending > fBuffer.size() / 2)
        Discard(fPending);
    const qsizetype before = fBuffer.size();
    while (fBuffer.size() == before)
        if (!fFill(fBuffer)) {
            fEnded = true;
            break;
        }
    fDoc = fBuffer;
    return fBuffer.size() > before;
}

void TXMLReader::Discard(qsizetype From)
{
    const qsizetype rest = fBuffer.size() - From;
    // A buffer much larger than what stays (after a long element) is given back whole.
    if (fBuffer.capacity() > 4 * rest + (1 << 20)) {
        fBuffer = QString(fBuffer.constData() + From, rest);
    } else {
        // Moved to the front by hand: removing from the front would only advance the
        // start, and the next growth would then move the text to a fresh allocation
        // (new pages for every chunk of a long document).
        char16_t* d = reinterpret_cast<char16_t*>(fBuffer.data());
        std::memmove(d, d + From, size_t(rest) * sizeof(char16_t));
        fBuffer.resize(rest);
    }
    fDropped += From;
    fPending -= From;
    fPos -= From;
    fDoc = fBuffer;
}

void TXMLReader::SliceInto(QString& Out, qsizetype From, qsizetype To, bool Lone) const
{
    if (To <= From) {
        Out.truncate(0);
        return;
    }
    const char16_t* d = fDoc.utf16() + From;
    const qsizetype n = To - From;
    if (!Lone) {
        // Most often the room the level kept is its own and large enough: written in
        // place, as resize would, without its call.
        QString::DataPointer& room = Out.data_ptr();
        if (!room.needsDetach() && n <= qsizetype(room.constAllocatedCapacity()) - room.freeSpaceAtBegin()) {
            std::memcpy(static_cast<void*>(room.data()), d, size_t(n) * sizeof(char16_t));
            room.size = n;
            room.data()[n] = u'\0';
            return;
        }
        Out.resize(n);
        std::memcpy(static_cast<void*>(Out.data()), d, size_t(n) * sizeof(char16_t));
        return;
    }
    Out.resize(0);
    Out.reserve(n + 16);
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == u'\r') {
            Out.append(QLatin1String("\r\n"));
            if (i + 1 < n && d[i + 1] == u'\n')
                ++i;
        } else if (d[i] == u'\n') {
            Out.append(QLatin1String("\r\n"));
        } else {
            Out.append(QChar(d[i]));
        }
    }
}

// The length SliceInto would write, without writing it.
qsizetype TXMLReader::SliceLength(qsizetype From, qsizetype To) const
{
    if (To <= From)
        return 0;
    const char16_t* d = fDoc.utf16();
    qsizetype len = To - From;
    for (qsizetype i = From; i < To; ++i) {
        if (d[i] == u'\n' || (d[i] == u'\r' && (i + 1 >= To || d[i + 1] != u'\n')))
            ++len; // a lone break becomes CR LF
        else if (d[i] == u'\r')
            ++i;
    }
    return len;
}

// 1-based position of the "<" at Pos within the pending text that began at
// PendingStart; every line appended to the pending text came with a CR LF,
// the first line too.
int TXMLReader::Column(qsizetype PendingStart, qsizetype Pos) const
{
    return int(SliceLength(PendingStart, Pos)) + 1 + (PendingStart + fDropped == 0 ? 2 : 0);
}

// Logs the failure of a data event's handler (of the exception being handled).
void LogDataHandlerFailure(const QString& TagName)
{
    try {
        throw;
    } catch (const std::exception& e) {
        Logger().Add(QStringLiteral("XML data handler failed at <%1>: %2\r\nErrorCode: #7301")
                         .arg(TagName, QString::fromUtf8(e.what())),
                     false, lmExceptions);
    } catch (...) {
        Logger().Add(QStringLiteral("XML data handler failed at <%1>\r\nErrorCode: #7302").arg(TagName),
                     false, lmExceptions);
    }
}

void TXMLReader::CallData(TXMLTag& Tag)
{
    if (!Tag.DataEvent)
        return;
    try {
        Tag.DataEvent(Tag.Name, Tag.Text);
    } catch (const EXMLParseAbandoned&) {
        throw;
    } catch (...) {
        ++fDataErrors;
        LogDataHandlerFailure(Tag.Name);
    }
}

bool TXMLReader::Detach(const QString& Name, const TXMLDetachEvent& Event)
{
    // Only a streamed document's element, never the outermost one (its end is the
    // document's, which the limits watch), and never on the first line (whose tags may
    // be the declaration: the element's reader starts on a later line).
    if (!fFill || fDepth == fRootDepth || Name.isEmpty() || fLineNo == 0)
        return false;
    const qsizetype start = fDropped + fPending;  // the element's content, after its opening tag
    // No longer than the longest run of text the limits allow: no run inside it can
    // break them.
    const qsizetype maxLength = fLimits ? std::min(fLimits->MaxTextRun, MaxDetachedChars) : MaxDetachedChars;
    const char16_t* name = reinterpret_cast<const char16_t*>(Name.constData());
    const qsizetype nameLength = Name.size();
    qsizetype pos = start;  // the next character to look at, from the document's start
    int depth = 1;
    qsizetype end = -1;     // the closing tag's ">", from the document's start
    while (end < 0) {
        const char16_t* d = fDoc.utf16();
        const qsizetype n = fDoc.size();
        const qsizetype at = FindTagCandidate(d + pos - fDropped, d + n, name[0]) - d;
        if (at + 2 + nameLength >= n) {
            // More text is needed to tell: the element is read here when it is longer
            // than a reader gives away (the text held is then still within the limits).
            if (fDropped + n - start > maxLength)
                return false;
            pos = fDropped + std::min(at, n);
            if (!More())
                return false;  // the document ends inside the element: read here, for its error
            continue;
        }
        pos = fDropped + at + 1;
        const char16_t t0 = d[at + 1];
        if (t0 == u'!' || t0 == u'?')
            return false;  // a comment, a section or an instruction: read here
        const bool closing = t0 == u'/';
        const char16_t* tagName = d + at + 1 + (closing ? 1 : 0);
        if (!SameUnits(tagName, name, nameLength))
            continue;
        const char16_t next = tagName[nameLength];
        if (next == u' ' || next == u'/' || next == u'\t')
            return false;  // a tag of the element's name in another form: read here
        if (next != u'>')
            continue;      // another name that begins with it
        // A "<" starts a tag only when no "<" stands before it since the last ">" or
        // line break: else it is inside the tag that "<" begins.
        for (qsizetype i = at - 1; i >= start - fDropped; --i) {
            const char16_t c = d[i];
            if (c == u'<')
                return false;
            if (c == u'>' || c == u'\r' || c == u'\n')
                break;
        }
        depth += closing ? -1 : 1;
        if (depth == 0)
            end = fDropped + (tagName + nameLength - d);
    }
    if (end + 1 - start > maxLength)
        return false;
    // The buffer that holds the element's text goes with it; the reader goes on in a
    // buffer of its own with what follows the element.
    TXMLDetachedElement element;
    element.Name = Name;
    element.From = start - fDropped;
    element.To = end + 1 - fDropped;
    // The element's reader stands where this one's element does: its own root and the
    // element make two levels, this reader's levels up to the element fDepth.
    element.DepthLimit = int(qsizetype(MaxXMLDepth) + qsizetype(fDeclLevels) - (qsizetype(fDepth) - 2));
    element.MaxValues = fMaxValues;
    const qsizetype after = element.To;
    const bool value = fMaxValues != std::numeric_limits<qsizetype>::max() &&
                       !HoldsElement(QStringView(fBuffer).sliced(element.From, element.To - element.From));
    // (The text stays this reader's too until what follows the element is copied out.)
    element.Text = fBuffer;
    Pop();
    if (value)
        CountValue();
    Event(&element);
    QString next = std::move(element.Spare);
    next.resize(0);
    next.append(QStringView(fBuffer).sliced(after));
    fBuffer = std::move(next);
    fDoc = fBuffer;
    fDropped += after;
    fPending = fPos = 0;
    fLone = false;
    return true;
}

int TXMLReader::Run()
{
    if (fResetStop)
        XMLParseStop = false;
    for (;;) {
        if (XMLParseStop.load(std::memory_order_relaxed))
            return fDataErrors;
        const char16_t* d = fDoc.utf16();
        qsizetype n = fDoc.size();
        const qsizetype at = FindAnyOf3<u'<', u'\r', u'\n'>(d + fPos, d + n) - d;
        if (at == n) {
            fPos = n;
            if (More())
                continue;
            // End of input: every element still open is an error; only the
            // declaration's pseudo-element never closes. A last line without its
            // break counts as a line.
            const int lines = fLineNo + (fDropped + fDoc.size() > fLineStart ? 1 : 0);
            while (fDepth > 1) {
                TLevel& top = Top();
                if (top.Tag.Name == u"xml") {
                    Pop();
                    continue;
                }
                throw EVekXMLError(QStringLiteral("XML Parsing Error: no element found.\rExpected: </%1>\rLine: %2\rColumn: %3")
                                       .arg(top.Tag.Name)
                                       .arg(lines + 1)
                                       .arg(top.Column));
            }
            return fDataErrors;
        }
        if (d[at] == u'\n') {
            ++fLineNo;
            fLone = true;
            fPos = at + 1;
            fLineStart = fDropped + fPos;
            continue;
        }
        if (d[at] == u'\r') {
            qsizetype cr = at;
            if (cr + 1 == n) {
                // Whether an LF follows is known only with more text.
                fPos = cr;
                if (More())
                    continue;
                // (More may have moved the text.)
                cr = fPos;
                d = fDoc.utf16();
                n = fDoc.size();
            }
            ++fLineNo;
            if (cr + 1 < n && d[cr + 1] == u'\n') {
                fPos = cr + 2;
            } else {
                fPos = cr + 1;
                fLone = true;
            }
            fLineStart = fDropped + fPos;
            continue;
        }

        // A "<": a tag when its ">" comes before the line ends. Most often it is the
        // closing tag of the element open: its ">" is then known without a look for it
        // (no name holds a ">" or a line break).
        const QString& openName = Top().Tag.Name;
        const qsizetype openLength = openName.size();
        const bool closesTop =
            at + 2 + openLength < n && d[at + 1] == u'/' && d[at + 2 + openLength] == u'>' &&
            SameUnits(d + at + 2, reinterpret_cast<const char16_t*>(openName.constData()), openLength);
        const qsizetype close =
            closesTop ? at + 2 + openLength : FindAnyOf3<u'>', u'\r', u'\n'>(d + at + 1, d + n) - d;
        if (close == n) {
            fPos = at;
            if (!More())
                fPos = fDoc.size();  // the "<" is text, and so is the rest of the document
            continue;
        }
        if (d[close] != u'>') {
            fPos = close;  // the "<" is text
            continue;
        }
        const qsizetype lt = at, gt = close;

        // The tag's name ends at a blank (what follows is ignored).
        const char16_t* const t = d + lt + 1;
        const qsizetype tagLength = gt - lt - 1;

        if (tagLength > 0 && t[0] == u'/') {
            TLevel& top = Top();
            const QString& open = top.Tag.Name;
            // A tag that is the open name with its ">" right after was taken above; any
            // other closing tag's name ends at its first blank and must still be that name.
            if (!closesTop) {
                QStringView name(t + 1, tagLength - 1);
                const qsizetype blank = name.indexOf(u' ');
                if (blank >= 0)
                    name.truncate(blank);
                if (name != open)
                    throw EVekXMLError(QStringLiteral("XML Parsing Error: mismatched tag.\rExpected: </%1>\rFound: </%2>\rLine: %3\rColumn: %4")
                                           .arg(top.Tag.Name, name.toString())
                                           .arg(fLineNo + 1)
                                           .arg(Column(fPending, lt)));
            }
            SliceInto(top.Tag.Text, fPending, lt, fLone);
            if (fDepth == fRootDepth) [[unlikely]] {
                fRootDepth = 0;
                fRootClosed = true;
                fOuterFrom = fDropped + gt + 1;
            }
            fPending = gt + 1;
            fLone = false;
            fPos = fPending;
            // The text of a long element leaves the buffer before its handler runs.
            if (fFill && fPending > (1 << 20))
                Discard(fPending);
            CallData(top.Tag);
            const bool value = !top.HasChild;
            Pop();
            if (fDepth == 0)
                return fDataErrors;  // the outermost record itself was closed
            if (value)
                CountValue();
            continue;
        }

        const qsizetype pendingBefore = fPending;
        const bool loneBefore = fLone;
        fPending = gt + 1;
        fLone = false;
        fPos = fPending;
        const qsizetype nameLength = NameLength(t, tagLength, d + n);
        const QStringView tag(t, nameLength);
        bool empty = false;
        bool declaration = false;
        QStringView nameText = tag;
        if (fLineNo == 0 && tag.contains(u"?xml")) {
            nameText = u"xml";
            declaration = true;
        } else if (tag.endsWith(u'/') || tag.startsWith(u'!')) {
            nameText = tag.chopped(1);
            empty = true;
        }
        if (fLimits && fRootDepth == 0 && nameText != u"xml" && !tag.startsWith(u'!')) [[unlikely]] {
            CheckRoot(nameText);
            if (empty)
                fRootClosed = true;
            else
                fRootDepth = fDepth + 1;
            fOuterFrom = fDropped + fPending;
        }
        const QString& name = fNames.Get(nameText);
        // fDepth counts the reader's own root level too, and the declaration's
        // pseudo-element, which stays open: neither is an element of the document.
        if (qsizetype(fDepth) > fDepthLimit + qsizetype(fDeclLevels))
            throw EVekXMLNestingError(
                QStringLiteral("XML Parsing Error: elements nest deeper than %1 levels.\rLine: %2")
                    .arg(MaxXMLDepth)
                    .arg(fLineNo + 1));
        TLevel& parent = Top();
        parent.HasChild = true;
        TLevel& child = Push();
        // (The same string again needs no assignment: the name cache's strings differ in
        // their characters. Another is assigned as the string's data: a name over fixed
        // characters is then copied without a call into the string's library.)
        if (child.Tag.Name.constData() != name.constData() || child.Tag.Name.size() != name.size())
            child.Tag.Name.data_ptr() = name.data_ptr();
        child.Tag.TagEvent.Inherit(parent.Tag.TagEvent);
        child.Tag.DataEvent.Inherit(parent.Tag.DataEvent);
        // Text without lone line breaks is written as it stands.
        child.Column = loneBefore ? Column(pendingBefore, lt)
                                  : int(lt - pendingBefore) + 1 + (pendingBefore + fDropped == 0 ? 2 : 0);
        // An exception from a tag event ends the parse and reaches the caller.
        if (parent.Tag.TagEvent)
            parent.Tag.TagEvent(&child.Tag);
        if (child.Tag.Detach) [[unlikely]] {
            const TXMLDetachEvent detach = std::move(child.Tag.Detach);
            child.Tag.Detach = nullptr;
            if (!empty && !declaration && Detach(name, detach))
                continue;
            detach(nullptr);
        }
        if (empty) {
            child.Tag.Text.truncate(0);
            if (!XMLParseStop.load(std::memory_order_relaxed))
                CallData(child.Tag);
            Pop();
            CountValue();
        } else if (declaration) {
            fDeclLevels = 1;
        }
    }
}

int ParseView(QStringView Text, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent)
{
    TXMLReader reader(Text, TagEvent, DataEvent);
    return reader.Run();
}

}  // namespace

int ParseXMLText(QStringView Text, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent)
{
    return ParseView(Text, TagEvent, DataEvent);
}

bool CallXMLDataHandler(const std::function<void()>& Handler, const QString& TagName)
{
    try {
        Handler();
        return true;
    } catch (...) {
        LogDataHandlerFailure(TagName);
        return false;
    }
}

int ParseXMLDetached(const TXMLDetachedElement& Element, const TXMLTagEvent& TagEvent,
                     const TXMLDataEvent& DataEvent)
{
    TXMLReader reader(QStringView(Element.Text).sliced(Element.From, Element.To - Element.From), TagEvent,
                      DataEvent);
    reader.OpenDetached(Element.Name, Element.DepthLimit, Element.MaxValues);
    return reader.Run();
}

int ParseXMLBytes(const QByteArray& Data, const TXMLTagEvent& TagEvent,
                  const TXMLDataEvent& DataEvent)
{
    const auto* b = reinterpret_cast<const unsigned char*>(Data.constData());
    const qsizetype n = Data.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        const char* body = Data.constData() + 2;
        const qsizetype units = (n - 2) / 2;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        if (reinterpret_cast<quintptr>(body) % alignof(char16_t) == 0)
            return ParseView(QStringView(reinterpret_cast<const char16_t*>(body), units), TagEvent,
                             DataEvent);
#endif
        QString text = QStringDecoder(QStringConverter::Utf16LE).decode(QByteArrayView(body, units * 2));
        return ParseView(text, TagEvent, DataEvent);
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        QString text = QStringDecoder(QStringConverter::Utf16BE)
                           .decode(QByteArrayView(Data.constData() + 2, (n - 2) / 2 * 2));
        return ParseView(text, TagEvent, DataEvent);
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        return ParseView(QString::fromUtf8(Data.constData() + 3, n - 3), TagEvent, DataEvent);
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(Data);
    if (utf8.hasError())
        text = AnsiToString(Data);
    return ParseView(text, TagEvent, DataEvent);
}

namespace {
TXMLStreamLimits& PhraseLimits()
{
    static TXMLStreamLimits limits{QStringLiteral("phrases")};
    return limits;
}
}  // namespace

const TXMLStreamLimits& PhraseDocumentLimits() { return PhraseLimits(); }

void SetPhraseDocumentMaxTextRun(qsizetype Chars)
{
    PhraseLimits().MaxTextRun = Chars > 0 ? Chars : TXMLStreamLimits().MaxTextRun;
}

bool TXMLTextRunGuard::Feed(QStringView Text)
{
    const char16_t* d = Text.utf16();
    const qsizetype n = Text.size();
    qsizetype run = fRun;
    qsizetype longest = fLongest;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] == u'<' || d[i] == u'>') {
            longest = std::max(longest, run);
            run = 0;
        } else {
            ++run;
        }
    }
    fRun = run;
    fLongest = std::max(longest, run);
    return fLongest <= fMax;
}

int ParseXMLChunks(const TXMLByteSource& Read, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent,
                   const TXMLStreamLimits* Limits)
{
    constexpr qint64 kChunk = 256 * 1024;
    QByteArray head(kChunk, Qt::Uninitialized);
    qint64 got = 0;
    // Enough bytes to see a byte-order mark.
    while (got < 3) {
        const qint64 n = Read(head.data() + got, kChunk - got);
        if (n < 0)
            throw EVekXMLError(QStringLiteral("XML Parsing Error: the document cannot be read."));
        if (n == 0)
            break;
        got += n;
    }
    head.truncate(got);
    const auto* b = reinterpret_cast<const unsigned char*>(head.constData());
    QStringConverter::Encoding encoding;
    qsizetype bom = 0;
    if (got >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        encoding = QStringConverter::Utf16LE;
        bom = 2;
    } else if (got >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        encoding = QStringConverter::Utf16BE;
        bom = 2;
    } else if (got >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        encoding = QStringConverter::Utf8;
        bom = 3;
    } else {
        // Without a mark the encoding comes from the bytes: UTF-8 when they are valid
        // UTF-8, else the old code page. A short document is decided by all of its bytes
        // and read whole; a longer one by its first MarklessWholeBytes, and streamed.
        QByteArray all = head;
        bool ended = false;
        while (!ended && all.size() < MarklessWholeBytes) {
            const qsizetype at = all.size();
            all.resize(at + kChunk);
            const qint64 n = Read(all.data() + at, kChunk);
            all.resize(at + std::max<qint64>(n, 0));
            if (n < 0)
                throw EVekXMLError(QStringLiteral("XML Parsing Error: the document cannot be read."));
            ended = n == 0;
        }
        if (ended)
            return ParseXMLBytes(all, TagEvent, DataEvent);
        // (A sequence cut at the end of the bytes read is no error: it goes on in the next.)
        QStringDecoder probe(QStringConverter::Utf8);
        probe.decode(all);
        if (probe.hasError()) {
            auto pending = std::make_shared<QByteArray>(std::move(all));
            auto chunk = std::make_shared<QByteArray>(kChunk, Qt::Uninitialized);
            TXMLFill fill = [=](QString& Buffer) {
                if (pending->isEmpty()) {
                    const qint64 n = Read(chunk->data(), kChunk);
                    if (n < 0)
                        throw EVekXMLError(QStringLiteral("XML Parsing Error: the document cannot be read."));
                    if (n == 0)
                        return false;
                    Buffer += AnsiToString(QByteArray::fromRawData(chunk->constData(), n));
                    return true;
                }
                Buffer += AnsiToString(*pending);
                pending->clear();
                return true;
            };
            TXMLReader reader(std::move(fill), TagEvent, DataEvent, Limits);
            return reader.Run();
        }
        head = std::move(all);
        encoding = QStringConverter::Utf8;
    }
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (encoding == QStringConverter::Utf16LE) {
        // The bytes are the text's own code units: read straight into the reader's
        // buffer. A code unit split between two reads waits for its second byte.
        struct TState {
            QByteArray Pending;
            char Odd = 0;
            bool HasOdd = false;
        };
        auto state = std::make_shared<TState>();
        state->Pending = head.mid(bom);
        TXMLFill fill = [=](QString& Buffer) {
            const qsizetype at = Buffer.size();
            const qint64 room = state->Pending.isEmpty() ? kChunk : state->Pending.size();
            Buffer.resize(at + (room + 1) / 2 + 1);
            char* d = reinterpret_cast<char*>(Buffer.data() + at);
            qint64 have = 0;
            if (state->HasOdd)
                d[have++] = state->Odd;
            qint64 n = 0;
            if (!state->Pending.isEmpty()) {
                n = state->Pending.size();
                std::memcpy(d + have, state->Pending.constData(), size_t(n));
                state->Pending.clear();
            } else {
                n = Read(d + have, kChunk);
                if (n < 0) {
                    Buffer.resize(at);
                    throw EVekXMLError(QStringLiteral("XML Parsing Error: the document cannot be read."));
                }
                if (n == 0) {
                    // A last lone byte is no character.
                    Buffer.resize(at);
                    return false;
                }
            }
            const qint64 total = have + n;
            state->HasOdd = total % 2 != 0;
            if (state->HasOdd)
                state->Odd = d[total - 1];
            Buffer.resize(at + total / 2);
            return true;
        };
        TXMLReader reader(std::move(fill), TagEvent, DataEvent, Limits);
        return reader.Run();
    }
#endif
    auto decoder = std::make_shared<QStringDecoder>(encoding);
    auto pending = std::make_shared<QByteArray>(head.mid(bom));
    auto chunk = std::make_shared<QByteArray>(kChunk, Qt::Uninitialized);
    TXMLFill fill = [=](QString& Buffer) {
        QByteArrayView bytes;
        if (!pending->isEmpty()) {
            bytes = *pending;
        } else {
            const qint64 n = Read(chunk->data(), kChunk);
            if (n < 0)
                throw EVekXMLError(QStringLiteral("XML Parsing Error: the document cannot be read."));
            if (n == 0)
                return false;
            bytes = QByteArrayView(chunk->constData(), n);
        }
        const qsizetype at = Buffer.size();
        Buffer.resize(at + decoder->requiredSpace(bytes.size()));
        QChar* end = decoder->appendToBuffer(Buffer.data() + at, bytes);
        Buffer.resize(end - Buffer.constData());
        pending->clear();
        return true;
    };
    TXMLReader reader(std::move(fill), TagEvent, DataEvent, Limits);
    return reader.Run();
}

int ParseXMLStream(QIODevice* Stream, const TXMLTagEvent& TagEvent, const TXMLDataEvent& DataEvent)
{
    if (!Stream)
        throw EVekXMLError(QStringLiteral("XML Parsing Error: no stream to read."));
    if (auto* buffer = qobject_cast<QBuffer*>(Stream))
        return ParseXMLBytes(buffer->data(), TagEvent, DataEvent);
    if (!Stream->isOpen() && !Stream->open(QIODevice::ReadOnly))
        throw EVekXMLError(QStringLiteral("XML Parsing Error: the stream cannot be read.\r%1")
                               .arg(Stream->errorString()));
    if (!Stream->isSequential())
        Stream->seek(0);
    return ParseXMLChunks([Stream](char* Data, qint64 Max) { return Stream->read(Data, Max); }, TagEvent,
                          DataEvent);
}
