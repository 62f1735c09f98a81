#include "macros/MacroHighlight.h"

#include "macros/MacroOptions.h"

#include <vector>

namespace {

struct TGroupKeyword {
    const char16_t* Keyword;
    int Group;
};

// Tried in this order; a keyword also matches every longer word that begins with it.
const TGroupKeyword kGroupKeywords[] = {
    {u"clipboard", 6},      {u"insertclipboard", 6}, {u"setclipboard", 6},  {u"textfile", 5},
    {u"imgfile", 5},        {u"wordfile", 5},        {u"rtffile", 5},       {u"htmlfile", 5},
    {u"insertfile", 5},     {u"adldap", 5},          {u"env", 5},           {u"autotext", 5},
    {u"prefix", 5},         {u"postfix", 5},         {u"datetime", 1},      {u"date", 1},
    {u"time", 1},           {u"calendar", 1},        {u"insert", 2},        {u"input", 3},
    {u"form", 4},           {u"formtext", 4},        {u"formseparator", 4}, {u"formeditbox", 4},
    {u"formcheckbox", 4},   {u"formradiogroup", 4},  {u"formcombobox", 4},  {u"mail", 7},
    {u"email", 7},          {u"run", 7},             {u"open", 7},          {u"openfolder", 7},
    {u"url", 7},            {u"length", 8},          {u"substr", 8},        {u"trim", 8},
    {u"trimleft", 8},       {u"trimright", 8},       {u"replace", 8},       {u"pos", 8},
    {u"lowercase", 8},      {u"uppercase", 8},       {u"lowercasefirst", 8}, {u"uppercasefirst", 8},
    {u"explode", 8},        {u"decstr", 8},          {u"lastchars", 8},     {u"bitly", 9},
    {u"twitter", 9},        {u"translate", 9},       {u"langdetect", 9}};

// Option names with the blank before them and the blank or brace after them ("-copy"
// stands without a blank before it).
const char16_t* const kOptionKeywords[] = {
    u" -pastespeed ", u" -datetime ", u" -defaultno ", u" -defaultno}", u" -description ", u" -content ",
    u" -fromlang ",   u" -tolang ",   u" -title ",     u" -window ",     u" -input ",       u" -topic ",
    u" -macro ",      u" -autotext ", u" -oldtext ",   u" -newtext ",    u" -folder ",      u" -random}",
    u" -random ",     u" -required ", u" -required}",  u" -subject ",    u" -repexpr ",     u" -inherit ",
    u" -inherit}",    u" -item ",     u" -substr ",    u" -method ",     u" -attach ",      u" -apikey ",
    u" -single ",     u" -single}",   u" -manual ",    u" -width ",      u" -value ",       u" -paste ",
    u" -paste}",      u"-copy ",      u"-copy}",       u" -from ",       u" -count ",       u" -expr ",
    u" -hint ",       u" -link ",     u" -head ",      u" -text ",       u" -html ",        u" -html}",
    u" -file ",       u" -data ",     u" -params ",    u" -workdir ",    u" -time ",        u" -body ",
    u" -chars ",      u" -pass ",     u" -app ",       u" -usr ",        u" -url ",         u" -def ",
    u" -yes ",        u" -bcc ",      u" -var ",       u" -inc ",        u" -tod ",         u" -if ",
    u" -then ",       u" -else ",     u" == ",         u" -no ",         u" -to ",          u" -cc ",
    u" -f ",          u" -s ",        u" -r ",         u" -rp ",         u" -d ",           u" -d}",
    u" -w ",          u" -w}"};

bool PairAt(QStringView s, qsizetype i, char16_t a, char16_t b)
{
    return i >= 0 && i + 1 < s.size() && s[i] == a && s[i + 1] == b;
}

// Colours are given as blue-green-red words.
QColor Bgr(std::uint32_t v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace

void TTokenState::Reset()
{
    Range = TRangeState::rsUnknown;
    TokenID = TtkTokenKind::tkUnknown;
    Level = 0;
    Group = 0;
    GroupLevels.fill(0);
}

int TMacroLexer::KeywordGroup(QStringView Text, qsizetype Pos)
{
    for (const TGroupKeyword& k : kGroupKeywords)
        if (MatchesAtNoCase(Text, Pos, QStringView(k.Keyword)))
            return k.Group;
    return 0;
}

void TMacroLexer::SetLine(QStringView Line, const TTokenState& Start)
{
    fLine = Line;
    fState = Start;
    fRun = 0;
    fTokenPos = 0;
    fEolDone = false;
}

void TMacroLexer::ResetState()
{
    fState.Reset();
}

namespace {

// The option names by the character after their dash (or "="), so that a dash in a
// long value is compared with a handful of names only.
struct TOptionBuckets {
    std::array<std::vector<QStringView>, 128> ByNext;
    TOptionBuckets()
    {
        for (const char16_t* k : kOptionKeywords) {
            const QStringView key(k);
            const QChar next = key[0] == u' ' ? key[2] : key[1];
            ByNext[next.toLower().unicode() & 127].push_back(key);
        }
    }
};

const TOptionBuckets& OptionBuckets()
{
    static const TOptionBuckets buckets;
    return buckets;
}

} // namespace

bool TMacroLexer::OptionAt(qsizetype Pos, qsizetype& Length) const
{
    // Every option name but "-copy" begins with the blank before Pos.
    const QChar c = fLine[Pos];
    if ((c != u'-' && c != u'=') || Pos + 1 >= fLine.size())
        return false;
    const char16_t next = fLine[Pos + 1].toLower().unicode();
    if (next >= 128)
        return false;
    for (QStringView key : OptionBuckets().ByNext[next]) {
        const bool blankFirst = key[0] == u' ';
        const qsizetype at = blankFirst ? Pos - 1 : Pos;
        if (at < 0 || !MatchesAtNoCase(fLine, at, key))
            continue;
        Length = key.size() - (blankFirst ? 1 : 0) - (key.back() == u'}' ? 1 : 0);
        return true;
    }
    return false;
}

void TMacroLexer::ScanValue()
{
    const qsizetype n = fLine.size();
    while (fRun < n) {
        const QChar c = fLine[fRun];
        if (c == u'}' || PairAt(fLine, fRun, u'{', u'#') || PairAt(fLine, fRun, u'(', u'*'))
            return;
        qsizetype len = 0;
        // An option name starts at its blank ("-copy" at its dash).
        if (c == u' ' && fRun + 1 < n && OptionAt(fRun + 1, len))
            return;
        if (c == u'-' && fRun > fTokenPos && MatchesAtNoCase(fLine, fRun, u"-copy") && OptionAt(fRun, len))
            return;
        ++fRun;
    }
}

void TMacroLexer::CloseBefore(qsizetype P)
{
    TTokenState& s = fState;
    if (s.Level > 0 && P > 0 && fLine[P - 1] == u'}' && s.Range != TRangeState::rsComment &&
        s.Range != TRangeState::rsUnknown) {
        if (s.GroupLevels[s.Group] > 0)
            --s.GroupLevels[s.Group];
        --s.Level;
        s.Group = s.PrevGroups[s.Level];
        if (s.Level < 1)
            ResetState();
    }
}

bool TMacroLexer::Next()
{
    const qsizetype n = fLine.size();
    if (fRun >= n) {
        // A brace that ends the line closes its command before the next line starts.
        if (!fEolDone) {
            fEolDone = true;
            CloseBefore(n);
        }
        return false;
    }
    const qsizetype p = fRun;
    fTokenPos = p;
    TTokenState& s = fState;

    // 1. The command closed by the brace before P ends.
    CloseBefore(p);

    // 2. Comments.
    if (s.TokenID == TtkTokenKind::tkMultiComment || s.Range == TRangeState::rsComment) {
        // "(*)" opens a comment without closing it.
        if (p >= 2 && PairAt(fLine, p - 2, u'*', u')') && !(p >= 3 && fLine[p - 3] == u'(')) {
            s.TokenID = s.CommentToken;
            s.Range = s.CommentRange;
            s.Level = s.CommentLevel;
            s.Group = s.CommentGroup;
        } else {
            fRun = p + 1;
            return true;
        }
    }
    if (PairAt(fLine, p, u'(', u'*') && (p == 0 || fLine[p - 1] != u'\\')) {
        s.CommentToken = s.TokenID;
        s.CommentRange = s.Range;
        s.CommentLevel = s.Level;
        s.CommentGroup = s.Group;
        s.TokenID = TtkTokenKind::tkMultiComment;
        s.Range = TRangeState::rsComment;
        fRun = p + 2;
        return true;
    }

    // 3. A command opens.
    if (PairAt(fLine, p, u'{', u'#')) {
        s.PrevGroups[s.Level] = s.Group;
        if (s.Level < MacroHighlightMaxLevel)
            ++s.Level;
        s.Group = KeywordGroup(fLine, p + 2);
        ++s.GroupLevels[s.Group];
        s.TokenID = TtkTokenKind::tkMacro;
        s.Range = TRangeState::rsVekMacro;
        fRun = p + 2;
        return true;
    }

    // 4. The keyword after "{#".
    if (p > 0 && fLine[p - 1] == u'#' && s.Range == TRangeState::rsVekMacro) {
        qsizetype e = p;
        while (e < n && fLine[e] != u' ' && fLine[e] != u'}' && !PairAt(fLine, e, u'{', u'#') &&
               !PairAt(fLine, e, u'(', u'*'))
            ++e;
        fRun = std::max(e, p + 1);
        s.TokenID = TtkTokenKind::tkKey;
        s.Range = TRangeState::rsKey;
        return true;
    }

    // 5. Inside a command: separators, option names and values.
    fRun = p + 1;
    const QChar c = fLine[p];
    const bool inArgs = s.Range == TRangeState::rsKey || s.Range == TRangeState::rsParam || s.Range == TRangeState::rsVal;
    if ((c == u' ' || c == u'}') && inArgs) {
        s.TokenID = TtkTokenKind::tkMacro;
        s.Range = TRangeState::rsVekMacro;
        return true;
    }
    if (c != u'}' && (s.Range == TRangeState::rsVekMacro || s.Range == TRangeState::rsParam || s.Range == TRangeState::rsVal)) {
        qsizetype len = 0;
        if (OptionAt(p, len)) {
            fRun = p + len;
            s.TokenID = TtkTokenKind::tkParam;
            s.Range = TRangeState::rsParam;
            return true;
        }
        ScanValue();
        if (fRun == p)
            fRun = p + 1;
        s.TokenID = TtkTokenKind::tkVal;
        s.Range = TRangeState::rsVal;
        return true;
    }
    s.TokenID = s.Level > 0 ? TtkTokenKind::tkMacro : TtkTokenKind::tkUnknown;
    if (s.Level > 0)
        s.Range = TRangeState::rsVekMacro;
    return true;
}

QColor MacroGroupColor(int Group, int Shade)
{
    static const std::uint32_t colours[MacroHighlightGroups] = {0xE1E1E1, 0xE0D3DF, 0x49DAD1, 0xF0DFD2, 0xEADAD6,
                                                                0xCAFAE0, 0x9AFFFA, 0xF1F5DF, 0x2FB9D2, 0xC0E6EB};
    static const std::uint32_t group8[MacroHighlightShades] = {0x2FB9D2, 0x9AE1F0, 0x6BD2E0, 0x48C7D9, 0x2FB9D2};
    if (Group < 0 || Group >= MacroHighlightGroups)
        Group = 0;
    if (Group == 8 && Shade >= 0 && Shade < MacroHighlightShades)
        return Bgr(group8[Shade]);
    return Bgr(colours[Group]);
}

QColor MacroValueColor()
{
    return Bgr(0x800000);
}

QColor MacroCommentColor()
{
    return Bgr(0x008000);
}
