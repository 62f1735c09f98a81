// Base64 for XML values: encoding bytes into lines of 76 characters, and decoding
// (with vector instructions where the processor has them) into a new array or into
// a buffer of the calling thread.

#include "core/VekXMLParser.h"

#include "core/Base64Buffer.h"
#include "core/ThreadScratch.h"

#include <cstdint>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <vector>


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
struct TDecodedRoom;
std::vector<char>& DecodedBytes()
{
    return ThreadScratch<TDecodedRoom, std::vector<char>>();
}
} // namespace

QByteArrayView Base64DecodeToBuffer(QStringView Text)
{
    std::vector<char>& bytes = DecodedBytes();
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
    if (DecodedBytes().size() > (1u << 20))
        std::vector<char>().swap(DecodedBytes());
    return r;
}
