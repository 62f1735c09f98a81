#include "model/PhraseText.h"

namespace {
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
}

void TPhraseText::Store(const QString& Value)
{
    const qsizetype n = Value.size();
    if (n == 0)
        return;
    if (!QtPrivate::isLatin1(QStringView(Value))) {
        fBits = reinterpret_cast<std::uintptr_t>(new QString(Value));
        return;
    }
    const char16_t* s = reinterpret_cast<const char16_t*>(Value.constData());
    char* out = NewLatin1(n);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(s[i]);
}

TPhraseText TPhraseText::FromUtf8(QByteArrayView Bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(Bytes.data());
    const qsizetype n = Bytes.size();
    // Counts the characters while the bytes are ASCII or the two-byte forms C2 and C3
    // followed by a continuation byte; anything else is left to QString::fromUtf8.
    qsizetype chars = 0;
    qsizetype i = 0;
    while (i < n) {
        if (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, sizeof w);
            if ((w & kHighBits) == 0) {
                i += 8;
                chars += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
        } else if ((c == 0xC2 || c == 0xC3) && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            i += 2;
        } else {
            return TPhraseText(QString::fromUtf8(Bytes));
        }
        ++chars;
    }
    TPhraseText t;
    if (chars == 0)
        return t;
    char* out = t.NewLatin1(chars);
    if (chars == n) {
        std::memcpy(out, p, size_t(n));
        return t;
    }
    for (i = 0; i < n; ++out) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            *out = char(c);
            ++i;
        } else {
            *out = char(((c & 0x03) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        }
    }
    return t;
}

QStringView TPhraseText::View(QString& Scratch) const
{
    if (const QString* s = Wide())
        return QStringView(*s);
    const Latin1Block* b = Block();
    if (!b)
        return QStringView();
    const qsizetype n = b->Size;
    // Resizing a QString that is not shared keeps its room.
    Scratch.resize(n);
    char16_t* out = reinterpret_cast<char16_t*>(Scratch.data());
    const auto* in = reinterpret_cast<const unsigned char*>(b->Chars());
    for (qsizetype i = 0; i < n; ++i)
        out[i] = in[i];
    return QStringView(Scratch.constData(), n);
}
