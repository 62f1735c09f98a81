#pragma once
// A compact, immutable set of abbreviations that may wait for an ending key, with the
// characters that may stand before them, for a thread that follows typing without the
// index: it tells whether a typed text ends with one of them. Each abbreviation is kept
// as a hash of its lower-cased characters, so an answer may say yes where the index
// would say no (never the other way round): the text then simply goes to the index.

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

class TTypedEndings {
public:
    // The longest tail of a text that an answer looks at (abbreviations are no longer).
    static constexpr int MaxLength = 40;

    // Adds an abbreviation (empty ones and longer ones than MaxLength are left out: a
    // longer one is reported by Longer()).
    void Add(QStringView Abbreviation);
    void Add(QLatin1StringView Abbreviation);
    // The characters that may stand before an abbreviation; AnyBefore: whatever stands
    // before one, it may wait.
    void SetBefore(QStringView Chars, bool AnyBefore);
    // Made ready for lookups (after the last Add).
    void Finish();

    bool Empty() const { return fHashes.empty() && !fLonger; }
    // An abbreviation was longer than MaxLength: every text may end with one.
    bool Longer() const { return fLonger; }

    // Whether a typed text (its last characters, lower-cased by Fold, the first of them
    // with nothing known before it) ends with one of the abbreviations, with a character
    // before it that may stand there. The start of Tail counts as unknown: an
    // abbreviation that begins there is found whatever stood before.
    bool EndsOne(const char16_t* Tail, int Size) const;

    // The lower-casing the answers compare by; 0 for a character whose lower case is
    // more than one character (such a character is never known).
    static char16_t Fold(char16_t Ch);

private:
    template <class TView>
    void add(TView Abbreviation);
    static std::uint64_t Step(std::uint64_t Hash, char16_t Ch);
    static std::uint64_t Keyed(std::uint64_t Hash, int Length);

    std::vector<std::uint64_t> fHashes; // sorted
    std::uint64_t fLengths = 0;         // bit L: some abbreviation has L characters
    QString fBefore;                    // folded
    bool fAnyBefore = false;
    bool fLonger = false;
};

using TTypedEndingsPtr = std::shared_ptr<const TTypedEndings>;
