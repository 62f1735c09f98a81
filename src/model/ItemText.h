#pragma once
// A text field of an item in 16 bytes. A text of up to 15 characters that are all
// Latin-1 (most descriptions and abbreviations) is kept inside the field itself, so it
// costs no block of its own; any other text is a shared reference to the characters of
// the QString it was given (no copy is made). Reading the field gives a QString: a short
// text is built anew, a longer one shares the characters. Comparisons and searches work
// on the kept characters as they stand (Latin-1 or UTF-16), by UTF-16 code unit, without
// making a QString.

#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <cstring>

class TItemText {
public:
    static constexpr qsizetype MaxInline = 15;

    TItemText() noexcept { SetInlineSize(0); }
    TItemText(const QString& Value) { Store(Value, true); }
    // The text as a shared reference even when it is short: for a text whose characters
    // are kept elsewhere too.
    static TItemText Shared(const QString& Value)
    {
        TItemText t;
        t.Store(Value, false);
        return t;
    }
    // A text of Latin-1 characters, kept inside the field when it fits (no QString is made).
    static TItemText FromLatin1(const char* Chars, qsizetype N)
    {
        if (N > MaxInline)
            return TItemText(QString::fromLatin1(Chars, N));
        TItemText t;
        std::memcpy(t.fBytes, Chars, size_t(N));
        t.SetInlineSize(N);
        return t;
    }
    TItemText(const TItemText& Other) noexcept
    {
        std::memcpy(fBytes, Other.fBytes, sizeof fBytes);
        if (IsShared())
            HeapData()->ref();
    }
    TItemText(TItemText&& Other) noexcept
    {
        std::memcpy(fBytes, Other.fBytes, sizeof fBytes);
        Other.SetInlineSize(0);
    }
    TItemText& operator=(const TItemText& Other) noexcept
    {
        if (this != &Other) {
            TItemText copy(Other);
            Swap(copy);
        }
        return *this;
    }
    TItemText& operator=(TItemText&& Other) noexcept
    {
        TItemText moved(std::move(Other));
        Swap(moved);
        return *this;
    }
    TItemText& operator=(const QString& Value)
    {
        TItemText made(Value);
        Swap(made);
        return *this;
    }
    ~TItemText() { Release(); }
    void clear() noexcept
    {
        Release();
        SetInlineSize(0);
    }

    QString ToString() const
    {
        if (!IsShared()) {
            const qsizetype n = InlineSize();
            return n ? QString::fromLatin1(reinterpret_cast<const char*>(fBytes), n) : QString();
        }
        Data* d = HeapData();
        d->ref();
        return QString(QString::DataPointer(d, Start(d), HeapSize()));
    }
    operator QString() const { return ToString(); }

    qsizetype size() const { return IsShared() ? HeapSize() : InlineSize(); }
    bool isEmpty() const { return size() == 0; }
    // Kept inside the field (no block of its own).
    bool IsInline() const { return !IsShared(); }

    // Calls Fn with the kept characters: a QLatin1StringView for a text inside the field,
    // a QStringView for a shared one.
    template <class F>
    decltype(auto) Visit(F&& Fn) const
    {
        if (IsShared())
            return Fn(QStringView(Start(HeapData()), HeapSize()));
        return Fn(QLatin1StringView(reinterpret_cast<const char*>(fBytes), InlineSize()));
    }

    bool Equals(QStringView Other) const
    {
        return Visit([&](auto v) { return v == Other; });
    }
    bool Equals(const QString& Other) const { return Equals(QStringView(Other)); }
    bool Equals(const TItemText& Other) const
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
    int compare(const QString& Other, Qt::CaseSensitivity Cs = Qt::CaseSensitive) const
    {
        return compare(QStringView(Other), Cs);
    }
    int compare(const TItemText& Other, Qt::CaseSensitivity Cs = Qt::CaseSensitive) const
    {
        return Visit([&](auto a) { return Other.Visit([&](auto b) { return a.compare(b, Cs); }); });
    }
    // Ignoring case, a Latin-1 text is searched as a QString: Qt's Latin-1 searches miss
    // a part beyond Latin-1 that folds into it ("\u0178" in "\u00FF").
    bool startsWith(QStringView Prefix, Qt::CaseSensitivity Cs = Qt::CaseSensitive) const
    {
        if (Cs == Qt::CaseInsensitive && !IsShared())
            return ToString().startsWith(Prefix, Cs);
        return Visit([&](auto v) { return v.startsWith(Prefix, Cs); });
    }
    bool contains(QStringView Part, Qt::CaseSensitivity Cs = Qt::CaseSensitive) const
    {
        if (Cs == Qt::CaseInsensitive && !IsShared())
            return ToString().contains(Part, Cs);
        return Visit([&](auto v) { return v.contains(Part, Cs); });
    }
    QString toLower() const { return ToString().toLower(); }

    friend bool operator==(const TItemText& A, const TItemText& B) { return A.Equals(B); }
    friend bool operator!=(const TItemText& A, const TItemText& B) { return !A.Equals(B); }
    friend std::strong_ordering operator<=>(const TItemText& A, const TItemText& B)
    {
        return A.compare(B) <=> 0;
    }
    friend bool operator==(const TItemText& A, const QString& B) { return A.Equals(B); }
    friend bool operator!=(const TItemText& A, const QString& B) { return !A.Equals(B); }
    friend bool operator==(const QString& A, const TItemText& B) { return B.Equals(A); }
    friend bool operator!=(const QString& A, const TItemText& B) { return !B.Equals(A); }

    void Swap(TItemText& Other) noexcept
    {
        unsigned char t[sizeof fBytes];
        std::memcpy(t, fBytes, sizeof t);
        std::memcpy(fBytes, Other.fBytes, sizeof t);
        std::memcpy(Other.fBytes, t, sizeof t);
    }

private:
    using Data = QTypedArrayData<char16_t>;
    static constexpr unsigned char kShared = 0xFF;

    static char16_t* Start(Data* D) { return Data::dataStart(D, alignof(Data::AlignmentDummy)); }
    bool IsShared() const { return fBytes[15] == kShared; }
    qsizetype InlineSize() const { return fBytes[15]; }
    void SetInlineSize(qsizetype N) { fBytes[15] = static_cast<unsigned char>(N); }
    Data* HeapData() const
    {
        Data* d;
        std::memcpy(&d, fBytes, sizeof d);
        return d;
    }
    qsizetype HeapSize() const
    {
        std::uint32_t n;
        std::memcpy(&n, fBytes + 8, sizeof n);
        return n;
    }

    void Store(const QString& Value, bool MayInline)
    {
        const qsizetype n = Value.size();
        if (n <= MaxInline && (MayInline || n == 0)) {
            const char16_t* s = reinterpret_cast<const char16_t*>(Value.constData());
            bool latin1 = true;
            for (qsizetype i = 0; i < n && latin1; ++i)
                latin1 = s[i] < 256;
            if (latin1) {
                for (qsizetype i = 0; i < n; ++i)
                    fBytes[i] = static_cast<unsigned char>(s[i]);
                SetInlineSize(n);
                return;
            }
        }
        // A reference is kept to characters that begin their block; characters of a
        // static text or in the middle of a block are copied once.
        QString held = Value;
        Data* d = held.data_ptr().d_ptr();
        if (!d || held.data_ptr().data() != Start(d)) {
            held = QString(Value.constData(), n);
            d = held.data_ptr().d_ptr();
        }
        d->ref();
        const auto size = static_cast<std::uint32_t>(n);
        std::memcpy(fBytes, &d, sizeof d);
        std::memcpy(fBytes + 8, &size, sizeof size);
        fBytes[15] = kShared;
    }
    void Release() noexcept
    {
        if (!IsShared())
            return;
        Data* d = HeapData();
        // Handing the reference to a pointer that goes out of scope drops it.
        QString::DataPointer dropped(d, Start(d), HeapSize());
        SetInlineSize(0);
    }

    alignas(8) unsigned char fBytes[16];
};

static_assert(sizeof(TItemText) == 16);
