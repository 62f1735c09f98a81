#include "core/XMLNames.h"

#include <cstring>

namespace {
constexpr std::size_t kCount = std::size_t(EXMLName::Count);

constexpr std::size_t Length(const char16_t* Text)
{
    std::size_t n = 0;
    while (Text[n])
        ++n;
    return n;
}

constexpr const char16_t* kTexts[kCount] = {
    u"",
#define QUILLET_XML_NAME_TEXT(Id, Text) Text,
    QUILLET_XML_NAMES(QUILLET_XML_NAME_TEXT)
#undef QUILLET_XML_NAME_TEXT
};

static_assert(kCount < 256, "names are counted in one byte");

// Names by a hash of their characters: open addressing, 0 marks a free place.
constexpr std::size_t kPlaces = 512;
constexpr std::size_t Hash(const char16_t* Text, std::size_t Size)
{
    std::size_t h = Size;
    for (std::size_t i = 0; i < Size; ++i)
        h = h * 31 + Text[i];
    return (h ^ (h >> 7)) & (kPlaces - 1);
}

struct TLookup {
    std::uint8_t Places[kPlaces] = {};
    constexpr TLookup()
    {
        for (std::size_t i = 1; i < kCount; ++i) {
            std::size_t p = Hash(kTexts[i], Length(kTexts[i]));
            while (Places[p] != 0)
                p = (p + 1) & (kPlaces - 1);
            Places[p] = std::uint8_t(i);
        }
    }
};
constexpr TLookup kLookup;

constexpr bool NamesAreDistinct()
{
    for (std::size_t i = 1; i < kCount; ++i)
        for (std::size_t j = i + 1; j < kCount; ++j) {
            const std::size_t n = Length(kTexts[i]);
            if (n != Length(kTexts[j]))
                continue;
            bool same = true;
            for (std::size_t c = 0; c < n; ++c)
                same = same && kTexts[i][c] == kTexts[j][c];
            if (same)
                return false;
        }
    return true;
}
static_assert(NamesAreDistinct(), "every name is listed once");
}  // namespace

// (A name longer than its row does not compile.)
alignas(64) const char16_t XMLNameChars[kCount][XMLNameRow] = {
    u"",
#define QUILLET_XML_NAME_ROW(Id, Text) Text,
    QUILLET_XML_NAMES(QUILLET_XML_NAME_ROW)
#undef QUILLET_XML_NAME_ROW
};
const std::uint8_t XMLNameLengths[kCount] = {
    0,
#define QUILLET_XML_NAME_LENGTH(Id, Text) std::uint8_t(sizeof(Text) / sizeof(char16_t) - 1),
    QUILLET_XML_NAMES(QUILLET_XML_NAME_LENGTH)
#undef QUILLET_XML_NAME_LENGTH
};

EXMLName XMLNameOfText(QStringView Name)
{
    const std::size_t n = std::size_t(Name.size());
    if (n == 0 || n >= XMLNameRow)
        return EXMLName::Other;
    const char16_t* text = Name.utf16();
    for (std::size_t p = Hash(text, n);; p = (p + 1) & (kPlaces - 1)) {
        const std::uint8_t id = kLookup.Places[p];
        if (id == 0)
            return EXMLName::Other;
        if (XMLNameLengths[id] == n && std::memcmp(XMLNameChars[id], text, n * sizeof(char16_t)) == 0)
            return EXMLName(id);
    }
}

QString XMLNameString(EXMLName Name)
{
    const std::size_t id = std::size_t(Name);
    if (id == 0 || id >= kCount)
        return QString();
    return QString::fromRawData(reinterpret_cast<const QChar*>(XMLNameChars[id]), XMLNameLengths[id]);
}
