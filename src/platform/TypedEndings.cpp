#include "platform/TypedEndings.h"

#include <algorithm>

char16_t TTypedEndings::Fold(char16_t Ch)
{
    if (Ch < 128)
        return (Ch >= u'A' && Ch <= u'Z') ? char16_t(Ch + 32) : Ch;
    const QChar c(Ch);
    if (c.isSurrogate())
        return 0;
    const QChar lower = c.toLower();
    // A character whose whole lower case is longer than one (a dotted capital I) is
    // compared as the index compares strings, which this cannot follow.
    if (c.category() == QChar::Letter_Uppercase && QString(c).toLower().size() != 1)
        return 0;
    return lower.unicode();
}

std::uint64_t TTypedEndings::Step(std::uint64_t Hash, char16_t Ch)
{
    return (Hash ^ Ch) * 0x100000001b3ULL;
}

std::uint64_t TTypedEndings::Keyed(std::uint64_t Hash, int Length)
{
    std::uint64_t h = Hash ^ (std::uint64_t(Length) << 56);
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    return h;
}

void TTypedEndings::Add(QStringView Abbreviation)
{
    add(Abbreviation);
}

void TTypedEndings::Add(QLatin1StringView Abbreviation)
{
    add(Abbreviation);
}

template <class TView>
void TTypedEndings::add(TView Abbreviation)
{
    const int n = int(Abbreviation.size());
    if (n == 0)
        return;
    if (n > MaxLength) {
        fLonger = true;
        return;
    }
    // From the last character back, as a tail is read.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int i = n - 1; i >= 0; --i) {
        const char16_t c = Fold(QChar(Abbreviation[i]).unicode());
        if (c == 0) {
            // Such a character never comes as known: the abbreviation cannot be told
            // from a tail, so every tail may end with it.
            fLonger = true;
            return;
        }
        h = Step(h, c);
    }
    fHashes.push_back(Keyed(h, n));
    fLengths |= std::uint64_t(1) << n;
}

void TTypedEndings::SetBefore(QStringView Chars, bool AnyBefore)
{
    // (The character that stands for none means the start of the text, which always
    // counts; one that cannot be told comes as unknown, which always counts too.)
    fBefore.clear();
    for (const QChar c : Chars) {
        const char16_t f = Fold(c.unicode());
        if (f != 0 && !fBefore.contains(QChar(f)))
            fBefore += QChar(f);
    }
    fAnyBefore = AnyBefore;
}

void TTypedEndings::Finish()
{
    std::sort(fHashes.begin(), fHashes.end());
    fHashes.erase(std::unique(fHashes.begin(), fHashes.end()), fHashes.end());
    fHashes.shrink_to_fit();
}

bool TTypedEndings::EndsOne(const char16_t* Tail, int Size) const
{
    if (fLonger)
        return true;
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (int l = 1; l <= std::min(Size, MaxLength); ++l) {
        const char16_t c = Tail[Size - l];
        if (c == 0)
            return true; // an unknown character: anything may end here
        h = Step(h, c);
        if (!((fLengths >> l) & 1))
            continue;
        if (!std::binary_search(fHashes.begin(), fHashes.end(), Keyed(h, l)))
            continue;
        if (l == Size || fAnyBefore)
            return true;
        const char16_t before = Tail[Size - l - 1];
        if (before == 0 || fBefore.contains(QChar(before)))
            return true;
    }
    return false;
}
