#include "core/VekXMLParser.h"

#include "core/Base64Buffer.h"
#include "core/Logger.h"
#include "core/XMLNames.h"

#include <QBuffer>
#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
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

// ============================================================== writer

namespace {
constexpr char kB64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kB64LineLength = 76;

// Decode table: 0..63 for the alphabet, 64 for "=", 255 for anything else.
struct TB64Decode {
    unsigned char v[128];
    constexpr TB64Decode() : v()
    {
        for (auto& x : v)
            x = 255;
        for (int i = 0; i < 64; ++i)
            v[static_cast<unsigned char>(kB64Alphabet[i])] = static_cast<unsigned char>(i);
        v[static_cast<unsigned char>('=')] = 64;
    }
};
constexpr TB64Decode kB64Decode;
}  // namespace

namespace {
// Writes the base64 of whole 3-byte groups; Out must have room for Groups * 4 characters.
inline char16_t* EncodeGroups(char16_t* Out, const unsigned char* In, qsizetype Groups)
{
    for (qsizetype g = 0; g < Groups; ++g, In += 3) {
        const unsigned v = (unsigned(In[0]) << 16) | (unsigned(In[1]) << 8) | In[2];
        Out[0] = char16_t(kB64Alphabet[(v >> 18) & 63]);
        Out[1] = char16_t(kB64Alphabet[(v >> 12) & 63]);
        Out[2] = char16_t(kB64Alphabet[(v >> 6) & 63]);
        Out[3] = char16_t(kB64Alphabet[v & 63]);
        Out += 4;
    }
    return Out;
}
}  // namespace

void AppendBase64(QString& Out, const char* Data, qsizetype Size)
{
    if (Size <= 0)
        return;
    const qsizetype chars = (Size + 2) / 3 * 4;
    const qsizetype lines = chars / kB64LineLength;
    const qsizetype start = Out.size();
    Out.resize(start + chars + lines * 2);
    char16_t* o = reinterpret_cast<char16_t*>(Out.data()) + start;
    const auto* in = reinterpret_cast<const unsigned char*>(Data);
    // Every full line is 57 bytes, 76 characters and CR LF.
    constexpr qsizetype kLineBytes = kB64LineLength / 4 * 3;
    qsizetype rest = Size;
    while (rest >= kLineBytes) {
        o = EncodeGroups(o, in, kLineBytes / 3);
        *o++ = u'\r';
        *o++ = u'\n';
        in += kLineBytes;
        rest -= kLineBytes;
    }
    o = EncodeGroups(o, in, rest / 3);
    in += rest / 3 * 3;
    rest %= 3;
    if (rest > 0) {
        const unsigned v = (unsigned(in[0]) << 16) | (rest > 1 ? unsigned(in[1]) << 8 : 0u);
        *o++ = char16_t(kB64Alphabet[(v >> 18) & 63]);
        *o++ = char16_t(kB64Alphabet[(v >> 12) & 63]);
        *o++ = rest > 1 ? char16_t(kB64Alphabet[(v >> 6) & 63]) : u'=';
        *o++ = u'=';
        // A last group that completes a line of 76 characters ends it too.
        if ((Size % kLineBytes) > kLineBytes - 3) {
            *o++ = u'\r';
            *o++ = u'\n';
        }
    }
}

QString Base64EncodeBytes(const QByteArray& Bytes)
{
    QString r;
    AppendBase64(r, Bytes.constData(), Bytes.size());
    return r;
}

namespace {
#if defined(__x86_64__) || defined(__i386__)
// Decodes whole groups of four alphabet characters 16 characters at a time, 12 bytes from
// each block, with byte shuffles of the SSSE3 instruction set, passing over line breaks
// between groups; P and Out are moved past what was decoded. Stops at any other
// character (a fill character, a blank, a character beyond ASCII) and where fewer than 16
// characters are left. Writes up to 16 bytes per block.
__attribute__((target("ssse3"))) void DecodeBase64BlocksSsse3(const char16_t*& P, const char16_t* End,
                                                             char*& Out)
{
    // The characters are told apart by their two halves: an alphabet character has no bit
    // in common between its low half's row and its high half's row of these tables.
    const __m128i lowRows = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                          0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i highRows = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10);
    // What each high half adds to turn a character into its value ("/" has a row of its own).
    const __m128i shifts = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i halfMask = _mm_set1_epi8(0x0F);
    const __m128i slash = _mm_set1_epi8('/');
    const __m128i zero = _mm_setzero_si128();
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    while (End - P >= 16) {
        // Sixteen characters to bytes: any above 255 becomes 0 or 255, neither in the alphabet.
        const __m128i in = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(P)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 8)));
        const __m128i high = _mm_and_si128(_mm_srli_epi32(in, 4), halfMask);
        const __m128i low = _mm_and_si128(in, halfMask);
        const __m128i clash = _mm_and_si128(_mm_shuffle_epi8(lowRows, low), _mm_shuffle_epi8(highRows, high));
        // (Every low row has the bit of the high rows 0, 1 and 8 to F: control characters
        // and bytes of 128 and above.)
        const unsigned foreign = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(clash, zero))) & 0xFFFF;
        const __m128i values =
            _mm_add_epi8(in, _mm_shuffle_epi8(shifts, _mm_add_epi8(_mm_cmpeq_epi8(in, slash), high)));
        // Four values of 6 bits to 24 bits in each 32-bit lane, then the lanes' bytes in order.
        const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
        const __m128i lanes = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out), _mm_shuffle_epi8(lanes, order));
        if (foreign == 0) {
            Out += 12;
            P += 16;
            continue;
        }
        // The whole groups before the first other character count; a line break after
        // them is passed over, anything else is left to the caller.
        const int groups = __builtin_ctz(foreign) / 4;
        Out += 3 * groups;
        P += 4 * groups;
        if (*P != u'\r' && *P != u'\n')
            return;
        do
            ++P;
        while (P < End && (*P == u'\r' || *P == u'\n'));
    }
}

const bool kHasSsse3 = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
#endif

// Decodes into Out, which has room for DecodedRoom(Text) bytes; answers the end.
char* DecodeBase64Into(char* Out, QStringView Text)
{
    const char16_t* p = Text.utf16();
    const char16_t* const end = p + Text.size();
    unsigned acc = 0;
    int bits = 0;
    while (p < end) {
        // Whole groups of four alphabet characters, as nearly all of a value is written.
        if (bits == 0) {
#if defined(__x86_64__) || defined(__i386__)
            if (kHasSsse3)
                DecodeBase64BlocksSsse3(p, end, Out);
#endif
            while (end - p >= 4) {
                const char16_t c0 = p[0], c1 = p[1], c2 = p[2], c3 = p[3];
                if ((c0 | c1 | c2 | c3) >= 128)
                    break;
                const unsigned d0 = kB64Decode.v[c0], d1 = kB64Decode.v[c1], d2 = kB64Decode.v[c2],
                               d3 = kB64Decode.v[c3];
                if ((d0 | d1 | d2 | d3) >= 64)
                    break;
                const unsigned v = (d0 << 18) | (d1 << 12) | (d2 << 6) | d3;
                Out[0] = char(v >> 16);
                Out[1] = char((v >> 8) & 0xFF);
                Out[2] = char(v & 0xFF);
                Out += 3;
                p += 4;
            }
            if (p == end)
                break;
        }
        // Anything else one character at a time: line breaks and foreign characters
        // are skipped, fill characters end a group.
        const char16_t c = *p++;
        if (c >= 128)
            continue;
        const unsigned char d = kB64Decode.v[c];
        if (d == 255)
            continue;
        if (d == 64) {
            // Fill characters end a group; what follows starts afresh.
            acc = 0;
            bits = 0;
            continue;
        }
        acc = (acc << 6) | d;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            *Out++ = char((acc >> bits) & 0xFF);
        }
    }
    return Out;
}

// Three bytes per four characters, and the room a block decoder writes beyond its bytes.
qsizetype DecodedRoom(QStringView Text) { return Text.size() * 3 / 4 + 16; }
}  // namespace

QByteArray Base64DecodeBytes(QStringView Text)
{
    QByteArray out(DecodedRoom(Text), Qt::Uninitialized);
    out.truncate(DecodeBase64Into(out.data(), Text) - out.constData());
    return out;
}

namespace {
thread_local std::vector<char> tDecodedBytes;
}

QByteArrayView Base64DecodeToBuffer(QStringView Text)
{
    std::vector<char>& bytes = tDecodedBytes;
    const size_t room = size_t(DecodedRoom(Text));
    // A buffer left very large by an earlier long value is not kept for a short one.
    if (bytes.size() > (1u << 20) && room <= (1u << 20))
        std::vector<char>().swap(bytes);
    if (bytes.size() < room)
        bytes.resize(room);
    const char* end = DecodeBase64Into(bytes.data(), Text);
    return QByteArrayView(bytes.data(), end - bytes.data());
}

QString Base64DecodeUTF8(QStringView Text)
{
    if (Text.isEmpty())
        return QString();
    // The bytes go to a reused buffer: the text itself is the only allocation.
    QString r = QString::fromUtf8(Base64DecodeToBuffer(Text));
    // A very long value does not keep its buffer for the rest of the thread's life.
    if (tDecodedBytes.size() > (1u << 20))
        std::vector<char>().swap(tDecodedBytes);
    return r;
}

namespace {
// True when the code unit at I belongs to a character XML 1.0 allows (a surrogate
// counts when it is one half of a pair).
bool IsXmlChar(QStringView Text, qsizetype I)
{
    const char16_t c = Text[I].unicode();
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(c))
        return I + 1 < Text.size() && QChar::isLowSurrogate(Text[I + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return I > 0 && QChar::isHighSurrogate(Text[I - 1].unicode());
    return true;
}

void AppendEscaped(QString& Out, QStringView Text)
{
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        const char* ent = nullptr;
        switch (c) {
        case u'&': ent = "&amp;"; break;
        case u'<': ent = "&lt;"; break;
        case u'>': ent = "&gt;"; break;
        case u'"': ent = "&quot;"; break;
        case u'\'': ent = "&apos;"; break;
        default:
            if (IsXmlChar(Text, i))
                continue;
            ent = ""; // a character XML 1.0 forbids: no reader would take the text
        }
        Out.append(Text.mid(runStart, i - runStart));
        Out.append(QLatin1String(ent));
        runStart = i + 1;
    }
    Out.append(Text.mid(runStart));
}
}  // namespace

QString XMLEscapeText(QStringView Text)
{
    QString r;
    r.reserve(Text.size() + 16);
    AppendEscaped(r, Text);
    return r;
}

QString XMLUnescapeText(QStringView Text)
{
    if (!Text.contains(u'&'))
        return Text.toString();
    QString r;
    r.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        const QChar c = Text[i];
        if (c != u'&') {
            r.append(c);
            ++i;
            continue;
        }
        const qsizetype semi = Text.indexOf(u';', i + 1);
        // Entity names are short; a far ";" belongs to other text.
        if (semi < 0 || semi - i > 12) {
            r.append(c);
            ++i;
            continue;
        }
        const QStringView name = Text.mid(i + 1, semi - i - 1);
        QString repl;
        if (name == u"amp")
            repl = QStringLiteral("&");
        else if (name == u"lt")
            repl = QStringLiteral("<");
        else if (name == u"gt")
            repl = QStringLiteral(">");
        else if (name == u"quot")
            repl = QStringLiteral("\"");
        else if (name == u"apos")
            repl = QStringLiteral("'");
        else if (name.size() >= 2 && name[0] == u'#') {
            bool ok = false;
            uint code = 0;
            if (name[1] == u'x' || name[1] == u'X')
                code = name.mid(2).toUInt(&ok, 16);
            else
                code = name.mid(1).toUInt(&ok, 10);
            const bool digitsOnly = !name.mid(1).contains(u'+') && !name.mid(1).contains(u'-');
            if (ok && digitsOnly && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t cp = code;
                repl = QString::fromUcs4(&cp, 1);
            }
        }
        if (repl.isNull()) {
            // Unknown entity: kept as it stands.
            r.append(c);
            ++i;
            continue;
        }
        r.append(repl);
        i = semi + 1;
    }
    return r;
}

void AppendXMLTag(QString& Out, QStringView Tag, QStringView Value, bool Open, bool Close,
                  bool Encode)
{
    if (Open) {
        Out.append(u'<');
        Out.append(Tag);
        Out.append(u'>');
        if (!Value.isEmpty()) {
            if (!Encode) {
                Out.append(Value);
            } else if (XMLPlainExport.load(std::memory_order_relaxed)) {
                AppendEscaped(Out, Value);
            } else {
                // UTF-8 into a reused buffer: no allocation per value.
                thread_local std::vector<char> utf8;
                QStringEncoder encoder(QStringConverter::Utf8);
                const qsizetype need = encoder.requiredSpace(Value.size());
                if (utf8.size() < size_t(need))
                    utf8.resize(size_t(need));
                const char* end = encoder.appendToBuffer(utf8.data(), Value);
                AppendBase64(Out, utf8.data(), end - utf8.data());
            }
        } else if (!Close) {
            Out.append(QLatin1String("\r\n"));
        }
    }
    if (Close) {
        Out.append(QLatin1String("</"));
        Out.append(Tag);
        Out.append(QLatin1String(">\r\n"));
    }
}

QString GenXMLTag(const QString& Tag, const QString& Value, bool Open, bool Close, bool Encode)
{
    QString r;
    AppendXMLTag(r, Tag, Value, Open, Close, Encode);
    return r;
}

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
        if (slot.size() != n || std::memcmp(slot.constData(), Name.utf16(), size_t(n) * sizeof(char16_t)) != 0) {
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
        Init(TagEvent, DataEvent);
    }

    int Run();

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
        return *fLevels[fDepth++];
    }
    // (Out of the way of Push: a document reaches its deepest level early.)
    [[gnu::noinline]] void AddLevel() { fLevels.push_back(std::make_unique<TLevel>()); }
    void Pop()
    {
        TLevel& l = *fLevels[--fDepth];
        // The name stays: it is one of the name cache's strings, and the next element of
        // this depth most often has the same one.
        // The text's room serves the next element of this depth (a handler that kept
        // the text shares it, and the next element then gets a room of its own).
        if (l.Tag.Text.capacity() > kKeptTextRoom)
            l.Tag.Text = QString();
        else
            l.Tag.Text.resize(0);
        l.Tag.TagEvent.Reset();
        l.Tag.DataEvent.Reset();
    }
    TLevel& Top() { return *fLevels[fDepth - 1]; }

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
    bool fRootClosed = false; // the outermost element opened and closed again
    qsizetype fOuterFrom = 0; // where the text outside the outermost element began
};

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

void TXMLReader::CallData(TXMLTag& Tag)
{
    if (!Tag.DataEvent)
        return;
    try {
        Tag.DataEvent(Tag.Name, Tag.Text);
    } catch (const std::exception& e) {
        ++fDataErrors;
        Logger().Add(QStringLiteral("XML data handler failed at <%1>: %2\r\nErrorCode: #7301")
                         .arg(Tag.Name, QString::fromUtf8(e.what())),
                     false, lmExceptions);
    } catch (...) {
        ++fDataErrors;
        Logger().Add(QStringLiteral("XML data handler failed at <%1>\r\nErrorCode: #7302").arg(Tag.Name),
                     false, lmExceptions);
    }
}

int TXMLReader::Run()
{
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

        // A "<": a tag when its ">" comes before the line ends.
        const qsizetype close = FindAnyOf3<u'>', u'\r', u'\n'>(d + at + 1, d + n) - d;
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
            QStringView name(t + 1, tagLength - 1);
            // (A name never holds a blank, so a whole match needs no look for one.)
            const bool same = name.size() == open.size() &&
                              std::memcmp(name.utf16(), open.constData(), size_t(name.size()) * sizeof(char16_t)) == 0;
            if (!same) {
                const qsizetype blank = name.indexOf(u' ');
                if (blank >= 0)
                    name.truncate(blank);
            }
            if (!same && name != open)
                throw EVekXMLError(QStringLiteral("XML Parsing Error: mismatched tag.\rExpected: </%1>\rFound: </%2>\rLine: %3\rColumn: %4")
                                       .arg(top.Tag.Name, name.toString())
                                       .arg(fLineNo + 1)
                                       .arg(Column(fPending, lt)));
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
            Pop();
            if (fDepth == 0)
                return fDataErrors;  // the outermost record itself was closed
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
        QStringView nameText = tag;
        if (fLineNo == 0 && tag.contains(u"?xml")) {
            nameText = u"xml";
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
        // fDepth counts the reader's own root level too.
        if (fDepth > size_t(MaxXMLDepth))
            throw EVekXMLNestingError(
                QStringLiteral("XML Parsing Error: elements nest deeper than %1 levels.\rLine: %2")
                    .arg(MaxXMLDepth)
                    .arg(fLineNo + 1));
        TLevel& parent = Top();
        TLevel& child = Push();
        // (The same string again needs no assignment: the name cache's strings differ in
        // their characters.)
        if (child.Tag.Name.constData() != name.constData() || child.Tag.Name.size() != name.size())
            child.Tag.Name = name;
        child.Tag.TagEvent.Inherit(parent.Tag.TagEvent);
        child.Tag.DataEvent.Inherit(parent.Tag.DataEvent);
        // Text without lone line breaks is written as it stands.
        child.Column = loneBefore ? Column(pendingBefore, lt)
                                  : int(lt - pendingBefore) + 1 + (pendingBefore + fDropped == 0 ? 2 : 0);
        // An exception from a tag event ends the parse and reaches the caller.
        if (parent.Tag.TagEvent)
            parent.Tag.TagEvent(&child.Tag);
        if (empty) {
            if (!XMLParseStop.load(std::memory_order_relaxed))
                CallData(child.Tag);
            Pop();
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
