#pragma once
// The plain text of a phrase in one pointer. A text whose characters are all Latin-1
// (below 256, as most texts are) is kept as one block: its length, then one byte per
// character, with no UTF-16 copy. Any other text is kept as the QString it was given,
// shared with it. Reading the field gives a QString, made from the bytes for a Latin-1
// text and shared for the other. Size, comparisons and searches work on the kept
// characters as they stand (Latin-1 or UTF-16), by UTF-16 code unit, without making a
// QString.

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

class TPhraseText {
public:
    TPhraseText() noexcept = default;
    TPhraseText(const QString& Value) { Store(Value); }
    // A text of N Latin-1 characters: one block, no QString is made.
    static TPhraseText FromLatin1(const char* Chars, qsizetype N)
    {
        TPhraseText t;
        t.StoreLatin1(Chars, N);
        return t;
    }
    // The text of UTF-8 bytes, as QString::fromUtf8 reads them (a malformed sequence
    // gives what it gives there). Bytes of ASCII and of the two-byte forms of U+0080 to
    // U+00FF become a Latin-1 block without a QString in between.
    static TPhraseText FromUtf8(QByteArrayView Bytes);

    TPhraseText(const TPhraseText& Other)
    {
        if (const Latin1Block* b = Other.Block())
            StoreLatin1(b->Chars(), b->Size);
        else if (const QString* s = Other.Wide())
            fBits = reinterpret_cast<std::uintptr_t>(new QString(*s));
    }
    TPhraseText(TPhraseText&& Other) noexcept : fBits(Other.fBits) { Other.fBits = 0; }
    TPhraseText& operator=(const TPhraseText& Other)
    {
        if (this != &Other) {
            TPhraseText copy(Other);
            Swap(copy);
        }
        return *this;
    }
    TPhraseText& operator=(TPhraseText&& Other) noexcept
    {
        TPhraseText moved(std::move(Other));
        Swap(moved);
        return *this;
    }
    TPhraseText& operator=(const QString& Value)
    {
        TPhraseText made(Value);
        Swap(made);
        return *this;
    }
    ~TPhraseText() { Release(); }
    void clear() noexcept
    {
        Release();
        fBits = 0;
    }
    void Swap(TPhraseText& Other) noexcept { std::swap(fBits, Other.fBits); }

    QString ToString() const
    {
        if (const Latin1Block* b = Block())
            return QString::fromLatin1(b->Chars(), b->Size);
        if (const QString* s = Wide())
            return *s;
        return QString();
    }

    qsizetype size() const
    {
        if (const Latin1Block* b = Block())
            return b->Size;
        if (const QString* s = Wide())
            return s->size();
        return 0;
    }
    bool isEmpty() const { return fBits == 0; }
    // Kept as one byte per character.
    bool IsLatin1() const { return Block() != nullptr; }
    // The characters as UTF-16 without a block of their own: a text kept as a QString is
    // viewed where it is, a Latin-1 text is widened into Scratch (whose room is reused from
    // call to call). The view holds while the field and Scratch stay unchanged.
    QStringView View(QString& Scratch) const;

    // Calls Fn with the kept characters: a QLatin1StringView for a Latin-1 text (also for
    // the empty text), a QStringView for any other.
    template <class F>
    decltype(auto) Visit(F&& Fn) const
    {
        if (const QString* s = Wide())
            return Fn(QStringView(*s));
        const Latin1Block* b = Block();
        return Fn(b ? QLatin1StringView(b->Chars(), b->Size) : QLatin1StringView());
    }

    bool Equals(QStringView Other) const
    {
        if (size() != Other.size())
            return false;
        return Visit([&](auto v) { return v == Other; });
    }
    bool Equals(const QString& Other) const { return Equals(QStringView(Other)); }
    bool Equals(const TPhraseText& Other) const
    {
        if (size() != Other.size())
            return false;
        return Visit([&](auto a) { return Other.Visit([&](auto b) { return a == b; }); });
    }
    // Below, equal to or above zero as the text sorts before, with or after Other.
    int compare(QStringView Other, Qt::CaseSensitivity Cs = Qt::CaseSensitive) const
    {
        return Visit([&](auto v) { return v.compare(Other, Cs); });
    }
    // Ignoring case, a Latin-1 text is searched as a QString: Qt's Latin-1 searches miss
    // a part beyond Latin-1 that folds into it ("\u0178" in "\u00FF").
    bool contains(QStringView Part, Qt::CaseSensitivity Cs = Qt::CaseSensitive) const
    {
        if (Cs == Qt::CaseInsensitive && IsLatin1())
            return ToString().contains(Part, Cs);
        return Visit([&](auto v) { return v.contains(Part, Cs); });
    }

    friend bool operator==(const TPhraseText& A, const TPhraseText& B) { return A.Equals(B); }
    friend bool operator!=(const TPhraseText& A, const TPhraseText& B) { return !A.Equals(B); }
    friend bool operator==(const TPhraseText& A, const QString& B) { return A.Equals(B); }
    friend bool operator!=(const TPhraseText& A, const QString& B) { return !A.Equals(B); }
    friend bool operator==(const QString& A, const TPhraseText& B) { return B.Equals(A); }
    friend bool operator!=(const QString& A, const TPhraseText& B) { return !B.Equals(A); }

private:
    // The length, then the characters (no terminator).
    struct Latin1Block {
        std::uint32_t Size;
        const char* Chars() const { return reinterpret_cast<const char*>(this + 1); }
        char* Chars() { return reinterpret_cast<char*>(this + 1); }
    };
    // The low bit tells a Latin-1 block from a QString; zero is the empty text.
    static constexpr std::uintptr_t kLatin1 = 1;

    const Latin1Block* Block() const
    {
        return (fBits & kLatin1) ? reinterpret_cast<const Latin1Block*>(fBits & ~kLatin1) : nullptr;
    }
    const QString* Wide() const
    {
        return (fBits && !(fBits & kLatin1)) ? reinterpret_cast<const QString*>(fBits) : nullptr;
    }
    // Room for N characters; the caller fills them.
    char* NewLatin1(qsizetype N)
    {
        void* p = std::malloc(sizeof(Latin1Block) + size_t(N));
        if (!p)
            throw std::bad_alloc();
        auto* b = static_cast<Latin1Block*>(p);
        b->Size = std::uint32_t(N);
        fBits = reinterpret_cast<std::uintptr_t>(b) | kLatin1;
        return b->Chars();
    }
    void StoreLatin1(const char* Chars, qsizetype N)
    {
        if (N > 0)
            std::memcpy(NewLatin1(N), Chars, size_t(N));
    }
    void Store(const QString& Value);
    void Release() noexcept
    {
        if (fBits & kLatin1)
            std::free(reinterpret_cast<void*>(fBits & ~kLatin1));
        else if (fBits)
            delete reinterpret_cast<QString*>(fBits);
    }

    std::uintptr_t fBits = 0;
};

static_assert(sizeof(TPhraseText) == sizeof(void*));
