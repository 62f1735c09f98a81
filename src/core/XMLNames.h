#pragma once
// The element names of phrase documents that the program knows. The XML reader hands
// each of these out as a string over one fixed, never freed row of characters, so a
// handler that asks "which element is it" looks at the string's address, not at its
// characters; a name from anywhere else is looked up by its characters and gives the
// same answer.

#include <QString>
#include <QStringView>
#include <cstddef>
#include <cstdint>

#define QUILLET_XML_NAMES(X)                                                                                  \
    X(Xml, u"xml") X(Phrases, u"phrases") X(File, u"file") X(Folder, u"folder") X(Phrase, u"phrase")         \
    X(Variable, u"variable") X(Separator, u"separator") X(Clipboard, u"clipboard") X(Autolearn, u"autolearn") \
    X(Lastused, u"lastused") X(Lastsentence, u"lastsentence") X(Id, u"id") X(Createdate, u"createdate")       \
    X(Modified, u"modified") X(Description, u"description") X(Color, u"color") X(Shortcut, u"shortcut")       \
    X(Autotext, u"autotext") X(Regex, u"regex") X(Autopaste, u"autopaste") X(Replace, u"replace")             \
    X(Remchar, u"remchar") X(Case, u"case") X(Amodeleft, u"amodeleft") X(Amoderight, u"amoderight")           \
    X(Leftchars, u"leftchars") X(Rightchars, u"rightchars") X(Allowedapps, u"allowedapps")                    \
    X(Declineapps, u"declineapps") X(Appen, u"appen") X(Timingtype, u"timingtype") X(Timingen, u"timingen")   \
    X(Timing, u"timing") X(Text, u"text") X(Rtf, u"rtf") X(Html, u"html") X(Imgpath, u"imgpath")              \
    X(Imgformat, u"imgformat") X(Imgfile, u"imgfile") X(Olepath, u"olepath") X(Htmlimages, u"htmlimages")     \
    X(Viewmode, u"viewmode") X(Compressed, u"compressed") X(Metafile, u"metafile") X(Value, u"value")         \
    X(Increment, u"increment") X(Version, u"version") X(Showinpopup, u"showinpopup")                          \
    X(Doshortcuts, u"doshortcuts") X(Doautotext, u"doautotext") X(Active, u"active")                          \
    X(Onlyimport, u"onlyimport") X(Silent, u"silent") X(Ignoreduplicates, u"ignoreduplicates")                \
    X(Optimize, u"optimize") X(Ce, u"ce") X(Domerge, u"domerge") X(Ro, u"ro") X(Nodel, u"nodel")              \
    X(Hidesubs, u"hidesubs") X(Hideinsert, u"hideinsert") X(Leftadd, u"leftadd") X(Rightadd, u"rightadd")     \
    X(Permissions, u"permissions") X(Inheritaccess, u"inheritaccess") X(Inheritao, u"inheritao")              \
    X(Inheritapps, u"inheritapps") X(Inheritsubapps, u"inheritsubapps") X(Inheritsubs, u"inheritsubs")        \
    X(Pastepos, u"pastepos") X(Type, u"type") X(Info, u"info") X(Nextid, u"nextid") X(Lastedit, u"lastedit")  \
    X(Comp, u"comp") X(Username, u"username") X(Pwddate, u"pwddate") X(Location, u"location")                \
    X(Autofind, u"autofind") X(Cacheloaded, u"cacheloaded") X(Docache, u"docache")                            \
    X(Clearonexit, u"clearonexit") X(Maxcount, u"maxcount") X(Owner, u"owner")

enum class EXMLName : std::uint8_t {
    Other,  // any name the program does not know
#define QUILLET_XML_NAME_ENUM(Id, Text) Id,
    QUILLET_XML_NAMES(QUILLET_XML_NAME_ENUM)
#undef QUILLET_XML_NAME_ENUM
        Count
};

// One row per known name (row 0, for Other, is empty), each name followed by NULs; a row
// of a power of two bytes, so that the address check needs no division.
constexpr std::size_t XMLNameRow = 32;
extern const char16_t XMLNameChars[std::size_t(EXMLName::Count)][XMLNameRow];
extern const std::uint8_t XMLNameLengths[std::size_t(EXMLName::Count)];

// The name its characters spell.
EXMLName XMLNameOfText(QStringView Name);

// The name a string spells: one address check for the reader's strings.
inline EXMLName XMLNameOf(const QString& Name)
{
    // (A null string's characters are at no address, which is never in the rows.)
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(Name.data_ptr().data()) -
                              reinterpret_cast<std::uintptr_t>(&XMLNameChars[0][0]);
    constexpr std::size_t rowBytes = XMLNameRow * sizeof(char16_t);
    static_assert((rowBytes & (rowBytes - 1)) == 0);
    if (at < sizeof(XMLNameChars) && at % rowBytes == 0) {
        const std::size_t id = at / rowBytes;
        if (id != 0 && Name.size() == XMLNameLengths[id])
            return EXMLName(id);
    }
    return XMLNameOfText(Name);
}

// The string the reader hands out for a known name (over its fixed row: copies of it
// never allocate and stay valid for the program's life); a null string for Other.
QString XMLNameString(EXMLName Name);
