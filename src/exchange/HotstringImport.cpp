#include "exchange/HotstringImport.h"

#include "core/GenFuncU.h"
#include "core/StrParseU.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"

#include <QIODevice>
#include <QRegularExpression>
#include <vector>

namespace {

constexpr int MaxDescLength = 128;
const QString Newline = QStringLiteral("\r\n");

TCustomVekFolder* NewHotstringFolder(TCustomVekFolder* Parent, const QString& Desc, const QString& Name)
{
    auto* f = dynamic_cast<TCustomVekFolder*>(
        Parent->InsertNew(Parent->LastChild(), VekDataTypes::Folder, Desc, GetWindowsUserName(), true));
    if (!f)
        throw EImportError(QStringLiteral("Cannot create the folder \"%1\" for %2").arg(Desc, Name));
    f->SetShowInPopup(false);
    // Autotexts and hotkeys of a folder share one switch here: switching hotkeys off
    // would switch the imported abbreviations off too.
    f->SetAutotextActive(true);
    f->SetAutoPaste(true);
    f->SetReplaceAutotext(true);
    return f;
}

bool IsBlank(QChar C) { return C == u' ' || C == u'\t'; }

// Leading blanks and control characters removed.
QString TrimLeftControl(const QString& S)
{
    qsizetype i = 0;
    while (i < S.size() && S[i].unicode() <= 32)
        ++i;
    return S.mid(i);
}

QString TrimRightBlanks(const QString& S)
{
    qsizetype n = S.size();
    while (n > 0 && IsBlank(S[n - 1]))
        --n;
    return S.left(n);
}

// The character an escape sequence stands for ("`n" is a line break).
QChar EscapedChar(QChar C)
{
    switch (C.unicode()) {
    case u'n': return u'\n';
    case u'r': return u'\r';
    case u't': return u'\t';
    case u's': return u' ';
    case u'b': return u'\b';
    case u'v': return u'\v';
    case u'a': return u'\a';
    case u'f': return u'\f';
    default: return C; // "``", "`;", "`:", "`{", "`%", "`,", ...
    }
}

// A text with the characters that an escape made literal marked: those are typed as
// they are, whatever the tool's key syntax would make of them.
struct TMarkedText {
    QString Text;
    std::vector<bool> Literal;

    void Append(QChar C, bool Lit)
    {
        Text.append(C);
        Literal.push_back(Lit);
    }
    void Append(const TMarkedText& T)
    {
        Text.append(T.Text);
        Literal.insert(Literal.end(), T.Literal.begin(), T.Literal.end());
    }
};

TMarkedText Unescape(QStringView S, bool Escapes)
{
    TMarkedText r;
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (Escapes && S[i] == u'`' && i + 1 < S.size()) {
            ++i;
            r.Append(EscapedChar(S[i]), true);
        } else {
            r.Append(S[i], false);
        }
    }
    return r;
}

// The position of a comment (";" after a blank or a tab, not escaped), or -1.
qsizetype CommentStart(QStringView S, bool Escapes)
{
    for (qsizetype i = 0; i < S.size(); ++i) {
        if (Escapes && S[i] == u'`') {
            ++i;
            continue;
        }
        if (S[i] == u';' && i > 0 && IsBlank(S[i - 1]))
            return i;
    }
    return -1;
}

struct TOptions {
    bool Immediate = false, InWord = false, CaseSensitive = false, OmitEnding = false, NoBackspace = false,
         Raw = false, Code = false;
};

// Options as the tool reads them: letters, each optionally followed by a number ("C1",
// "B0", "*0", "K-1", "P3", "SI").
void ApplyOptions(TOptions& O, QStringView S)
{
    qsizetype i = 0;
    while (i < S.size()) {
        const QChar c = S[i++].toUpper();
        if (c == u'S' && i < S.size() && QStringView(u"IPE").contains(S[i].toUpper()))
            ++i;
        QString value;
        while (i < S.size() && (S[i].isDigit() || S[i] == u'-'))
            value.append(S[i++]);
        const bool off = value == u"0";
        switch (c.unicode()) {
        case u'*': O.Immediate = !off; break;
        case u'?': O.InWord = !off; break;
        case u'C': O.CaseSensitive = value.isEmpty(); break; // "C1" and "C0": not case-sensitive
        case u'O': O.OmitEnding = !off; break;
        case u'B': O.NoBackspace = off; break;
        case u'R':
        case u'T': O.Raw = !off; break;
        case u'X': O.Code = true; break;
        default: break; // Z, K, P, S: timing and sending, nothing of the text
        }
    }
}

// The continuation section's options of its opening line.
struct TSection {
    QString Join = QStringLiteral("\n");
    int LTrim = -1; // -1: as the syntax does by default
    bool RTrim = true, Comments = false, Escapes = true;
};

TSection SectionOptions(QStringView Options)
{
    TSection s;
    for (const QString& word : Options.toString().split(QRegularExpression(QStringLiteral("[ \t]+")), Qt::SkipEmptyParts)) {
        if (word.startsWith(QLatin1String("Join"), Qt::CaseInsensitive))
            s.Join = Unescape(QStringView(word).mid(4), true).Text;
        else if (word.compare(QLatin1String("LTrim"), Qt::CaseInsensitive) == 0)
            s.LTrim = 1;
        else if (word.compare(QLatin1String("LTrim0"), Qt::CaseInsensitive) == 0)
            s.LTrim = 0;
        else if (word.compare(QLatin1String("RTrim0"), Qt::CaseInsensitive) == 0)
            s.RTrim = false;
        else if (word.startsWith(QLatin1String("C"), Qt::CaseInsensitive) && QStringLiteral("comments").startsWith(word, Qt::CaseInsensitive))
            s.Comments = true;
        else if (word == u"`")
            s.Escapes = false;
    }
    return s;
}

bool OpensSection(const QString& Line)
{
    const QString t = TrimLeftControl(Line);
    return t.startsWith(u'(') && !t.contains(u')');
}

bool OpensBraceBlock(const QString& Line) { return TrimLeftControl(Line).startsWith(u'{'); }

// The key commands of this program for the tool's key names that are no characters.
struct TKeyName {
    QLatin1String Tool, Command;
};
constexpr TKeyName KeyNames[] = {
    {QLatin1String("Left"), QLatin1String("LEFT")},       {QLatin1String("Right"), QLatin1String("RIGHT")},
    {QLatin1String("Up"), QLatin1String("UP")},           {QLatin1String("Down"), QLatin1String("DOWN")},
    {QLatin1String("Home"), QLatin1String("HOME")},       {QLatin1String("End"), QLatin1String("END")},
    {QLatin1String("PgUp"), QLatin1String("PGUP")},       {QLatin1String("PgDn"), QLatin1String("PGDN")},
    {QLatin1String("Del"), QLatin1String("DEL")},         {QLatin1String("Delete"), QLatin1String("DEL")},
    {QLatin1String("Ins"), QLatin1String("INS")},         {QLatin1String("Insert"), QLatin1String("INS")},
    {QLatin1String("BS"), QLatin1String("BKSP")},         {QLatin1String("Backspace"), QLatin1String("BKSP")},
    {QLatin1String("Esc"), QLatin1String("ESC")},         {QLatin1String("Escape"), QLatin1String("ESC")},
    {QLatin1String("PrintScreen"), QLatin1String("PRTSC")}, {QLatin1String("LWin"), QLatin1String("LWIN")},
    {QLatin1String("RWin"), QLatin1String("RWIN")},
};

QString KeyCommandName(const QString& Name)
{
    for (const TKeyName& k : KeyNames)
        if (Name.compare(k.Tool, Qt::CaseInsensitive) == 0)
            return k.Command;
    static const QRegularExpression fkey(QStringLiteral("^F([1-9]|1[0-6])$"), QRegularExpression::CaseInsensitiveOption);
    if (fkey.match(Name).hasMatch())
        return Name.toUpper();
    return QString();
}

// Builds a phrase text: typed characters (escaped so that no "{#" of the script runs
// as a command) and key commands.
class TPhraseBuilder {
public:
    void Char(QChar C)
    {
        fLiteral.append(C);
        fPlain.append(C);
    }
    void Text(const QString& S)
    {
        fLiteral.append(S);
        fPlain.append(S);
    }
    void Command(const QString& C)
    {
        Flush();
        fText.append(C);
    }
    QString Result()
    {
        Flush();
        return fText;
    }
    QString Plain() const { return fPlain; }

private:
    void Flush()
    {
        fText.append(EscapeMacroText(fLiteral));
        fLiteral.clear();
    }
    QString fText, fLiteral, fPlain;
};

// What one key name in braces ("{Enter}", "{Left 3}", "{U+00E9}") types: characters or
// a key command; empty and False when this program cannot type it.
bool BraceKey(const QString& Inner, QString& Chars, QString& Command)
{
    Chars.clear();
    Command.clear();
    QString name = Inner;
    int count = 1;
    const qsizetype blank = Inner.indexOf(u' ');
    if (blank > 0) {
        name = Inner.left(blank);
        bool ok = false;
        count = Inner.mid(blank + 1).trimmed().toInt(&ok);
        if (!ok || count < 0)
            return false; // "{Shift down}" and the like: holding keys
    }
    QString ch;
    if (name.size() == 1)
        ch = name; // "{!}", "{{}", "{}}", "{a}"
    else if (name.compare(QLatin1String("Space"), Qt::CaseInsensitive) == 0)
        ch = QStringLiteral(" ");
    else if (name.compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0
             || name.compare(QLatin1String("Return"), Qt::CaseInsensitive) == 0)
        ch = Newline;
    else if (name.compare(QLatin1String("Tab"), Qt::CaseInsensitive) == 0)
        ch = QStringLiteral("\t");
    else if (name.startsWith(QLatin1String("U+"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint code = name.mid(2).toUInt(&ok, 16);
        if (!ok || code == 0 || code > 0x10FFFF)
            return false;
        ch = QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
    } else if (name.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0 && blank > 0) {
        // "{ASC 0233}": a character by its code, the code page's below 256.
        if (count <= 0 || count > 0x10FFFF)
            return false;
        const uint code = uint(count);
        ch = code < 256 ? AnsiToString(QByteArray(1, char(code))) : QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        count = 1;
    } else {
        const QString key = KeyCommandName(name);
        if (key.isEmpty())
            return false;
        Command = count == 1 ? QStringLiteral("{#%1}").arg(key) : QStringLiteral("{#%1 -count %2}").arg(key).arg(count);
        return true;
    }
    Chars = ch.repeated(count);
    return true;
}

// The replacement as the tool sends it: key names in braces, modifier symbols before
// a key, line breaks as Enter. Raw text (the "R" and "T" options, after "{Raw}" or
// "{Text}") and characters an escape made literal are typed as they stand.
QString SendText(const TMarkedText& R, bool Raw, QString& Plain, QStringList& KeysLeftOut)
{
    TPhraseBuilder b;
    const QString& s = R.Text;
    const qsizetype n = s.size();
    auto literal = [&](qsizetype i) { return Raw || R.Literal[std::size_t(i)]; };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
            b.Text(Newline);
            continue;
        }
        if (literal(i)) {
            b.Char(c);
            continue;
        }
        if (c == u'{') {
            // "{}}" names the closing brace itself.
            const qsizetype close = s.indexOf(u'}', i + 2);
            if (close < 0) {
                b.Char(c);
                continue;
            }
            const QString inner = s.mid(i + 1, close - i - 1);
            if (inner.compare(QLatin1String("Raw"), Qt::CaseInsensitive) == 0
                || inner.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
                Raw = true;
                i = close;
                continue;
            }
            QString chars, command;
            if (!BraceKey(inner, chars, command))
                KeysLeftOut.append(u'{' + inner + u'}');
            else if (!command.isEmpty())
                b.Command(command);
            else
                b.Text(chars);
            i = close;
            continue;
        }
        if (!ModifierKeyName(c).isEmpty() && i + 1 < n) {
            // Modifier symbols hold their keys while the next key is pressed.
            QStringList mods;
            qsizetype j = i;
            while (j < n && !literal(j) && !ModifierKeyName(s[j]).isEmpty() && j + 1 < n)
                mods.append(ModifierKeyName(s[j++]));
            QString key;
            qsizetype end = j;
            if (!literal(j) && s[j] == u'{') {
                const qsizetype close = s.indexOf(u'}', j + 2);
                QString chars, command;
                if (close < 0 || !BraceKey(s.mid(j + 1, close - j - 1), chars, command)) {
                    KeysLeftOut.append(s.mid(i, close < 0 ? n - i : close + 1 - i));
                    i = close < 0 ? n : close;
                    continue;
                }
                key = command.isEmpty() ? chars : command;
                end = close;
            } else {
                key = s[j] == u'\r' || s[j] == u'\n' ? QStringLiteral("{#ENTER}") : QString(s[j]);
                if (s[j] == u'\r' && j + 1 < n && s[j + 1] == u'\n')
                    ++end;
            }
            QString cmd = key;
            for (qsizetype m = mods.size() - 1; m >= 0; --m)
                cmd = QStringLiteral("{#%1 -chars %2}").arg(mods[m], cmd);
            b.Command(cmd);
            i = end;
            continue;
        }
        // A modifier symbol at the end has nothing to hold: the tool types it.
        b.Char(c);
    }
    Plain = b.Plain();
    return b.Result();
}

// The lines of a continuation section opened at Lines[Open], and the index of its
// closing line (Lines.size() when it has none).
TMarkedText ReadSection(const QStringList& Lines, qsizetype Open, bool SmartIndent, qsizetype& Close)
{
    const QString opening = TrimLeftControl(Lines[Open]);
    const TSection o = SectionOptions(QStringView(opening).mid(1));
    QStringList body;
    QString after; // text after the closing parenthesis
    qsizetype j = Open + 1;
    for (; j < Lines.size(); ++j) {
        const QString t = TrimLeftControl(Lines[j]);
        if (t.startsWith(u')')) {
            after = t.mid(1);
            break;
        }
        body.append(Lines[j]);
    }
    Close = j;
    // The present syntax takes the first line's indentation off every line that has it.
    QString indent;
    if (o.LTrim < 0 && SmartIndent && !body.isEmpty()) {
        const QString& first = body.first();
        qsizetype k = 0;
        while (k < first.size() && IsBlank(first[k]))
            ++k;
        indent = first.left(k);
    }
    TMarkedText r;
    bool firstLine = true;
    for (QString line : std::as_const(body)) {
        if (o.Comments) {
            if (TrimLeftControl(line).startsWith(u';'))
                continue;
            const qsizetype c = CommentStart(line, o.Escapes);
            if (c >= 0)
                line = line.left(c);
        }
        if (o.LTrim > 0) {
            qsizetype k = 0;
            while (k < line.size() && IsBlank(line[k]))
                ++k;
            line = line.mid(k);
        } else if (!indent.isEmpty() && line.startsWith(indent)) {
            line = line.mid(indent.size());
        }
        if (o.RTrim)
            line = TrimRightBlanks(line);
        if (!firstLine)
            for (QChar c : o.Join)
                r.Append(c, false);
        firstLine = false;
        r.Append(Unescape(line, o.Escapes));
    }
    r.Append(Unescape(after, o.Escapes));
    return r;
}

// The index of the line that closes a block of code in braces opened at Lines[Open].
qsizetype SkipBraceBlock(const QStringList& Lines, qsizetype Open)
{
    int depth = 0;
    for (qsizetype j = Open; j < Lines.size(); ++j) {
        for (QChar c : Lines[j]) {
            if (c == u'{')
                ++depth;
            else if (c == u'}')
                --depth;
        }
        if (depth <= 0)
            return j;
    }
    return Lines.size() - 1;
}

bool IsPresentSyntax(const QStringList& Lines)
{
    static const QRegularExpression directive(QStringLiteral("^\\s*#Requires\\s+AutoHotkey\\s+v?([0-9]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
    for (const QString& l : Lines) {
        const QRegularExpressionMatch m = directive.match(l);
        if (m.hasMatch())
            return m.captured(1).toInt() >= 2;
    }
    return false;
}

} // namespace

QList<THotstring> ParseHotstrings(const QString& Script, TImportReport* Report)
{
    TImportReport ignored;
    TImportReport& report = Report ? *Report : ignored;
    const QStringList lines = ImportLines(Script);
    const bool present = IsPresentSyntax(lines);
    QList<THotstring> result;
    TOptions defaults;
    const qsizetype count = lines.size();
    for (qsizetype i = 0; i < count; ++i) {
        const int lineNo = int(i + 1);
        QString t = TrimLeftControl(lines[i]);
        // Comment blocks.
        if (t.startsWith(QLatin1String("/*"))) {
            if (t.trimmed().mid(2).endsWith(QLatin1String("*/")))
                continue;
            qsizetype j = i + 1;
            while (j < count && !lines[j].trimmed().startsWith(QLatin1String("*/"))
                   && !lines[j].trimmed().endsWith(QLatin1String("*/")))
                ++j;
            i = j;
            continue;
        }
        if (t.startsWith(QLatin1String("#Hotstring"), Qt::CaseInsensitive)) {
            const QString arg = t.mid(10).trimmed();
            if (arg.startsWith(QLatin1String("NoMouse"), Qt::CaseInsensitive))
                continue;
            if (arg.startsWith(QLatin1String("EndChars"), Qt::CaseInsensitive)) {
                report.Leave(TLeftOutReason::Setting, lineNo, t);
                continue;
            }
            ApplyOptions(defaults, arg);
            continue;
        }
        if (!t.startsWith(u':'))
            continue;
        const qsizetype colon = t.indexOf(u':', 1);
        if (colon < 0) {
            report.Leave(TLeftOutReason::NotUnderstood, lineNo, t);
            continue;
        }
        TOptions o = defaults;
        ApplyOptions(o, QStringView(t).mid(1, colon - 1));
        // The abbreviation runs to the first "::" that no backtick escapes.
        qsizetype sep = -1;
        for (qsizetype k = colon + 1; k + 1 < t.size(); ++k) {
            if (t[k] == u'`') {
                ++k;
                continue;
            }
            if (t[k] == u':' && t[k + 1] == u':') {
                sep = k;
                break;
            }
        }
        if (sep < 0) {
            report.Leave(TLeftOutReason::NotUnderstood, lineNo, t);
            continue;
        }
        const QString abbr = Unescape(QStringView(t).mid(colon + 1, sep - colon - 1), true).Text;
        if (abbr.isEmpty()) {
            report.Leave(TLeftOutReason::NotUnderstood, lineNo, t);
            continue;
        }
        QString rest = t.mid(sep + 2);
        if (o.Code) {
            // "X": the replacement is code; so may be a block that follows.
            if (rest.trimmed().isEmpty() && i + 1 < count && OpensBraceBlock(lines[i + 1]))
                i = SkipBraceBlock(lines, i + 1);
            report.Leave(TLeftOutReason::Code, lineNo, t);
            continue;
        }
        const qsizetype comment = CommentStart(rest, true);
        if (comment >= 0)
            rest = rest.left(comment);
        rest = TrimRightBlanks(rest);
        qsizetype k = 0;
        while (k < rest.size() && IsBlank(rest[k]))
            ++k;
        TMarkedText r = Unescape(QStringView(rest).mid(k), true);
        if (i + 1 < count && OpensSection(lines[i + 1])) {
            qsizetype close = 0;
            r.Append(ReadSection(lines, i + 1, present, close));
            i = close;
        } else if (r.Text.isEmpty()) {
            // No text: the hotstring runs the code that follows, in braces or up to its
            // "return".
            if (i + 1 < count && OpensBraceBlock(lines[i + 1]))
                i = SkipBraceBlock(lines, i + 1);
            report.Leave(TLeftOutReason::Code, lineNo, t);
            continue;
        }
        THotstring h;
        h.Abbreviation = abbr;
        QStringList keys;
        h.Text = SendText(r, o.Raw, h.Description, keys);
        for (const QString& key : std::as_const(keys))
            report.Leave(TLeftOutReason::Keys, lineNo, key);
        // A replacement that types its own abbreviation does nothing; one that only
        // changes its case does (capitalising hotstrings).
        if (h.Text == EscapeMacroText(abbr)) {
            report.Leave(TLeftOutReason::Refused, lineNo, t);
            continue;
        }
        h.Immediate = o.Immediate;
        h.InWord = o.InWord;
        h.CaseSensitive = o.CaseSensitive;
        h.OmitEnding = o.OmitEnding;
        h.NoBackspace = o.NoBackspace;
        result.append(h);
    }
    return result;
}

THotstringResult ReadHotstrings(QIODevice& Device, const QString& Name, TCustomVekFolder* Folder,
                                const THotstringFolders& Descriptions, const TImportProgress& Progress,
                                TImportReport* Report)
{
    THotstringResult r;
    const QList<THotstring> hotstrings = ParseHotstrings(DecodeImportText(ReadImportDevice(Device, Name)), Report);
    r.Main = NewHotstringFolder(Folder, Descriptions.Main, Name);
    // The permissions are set while the folder is empty: set later, they would register
    // every phrase of a large script again, one by one.
    r.Main->SetPermissions(GetWindowsUserName(), GetWorkgroupName(), GetUserGroups(), QString(), QString(),
                           QString(), QString(), GetWindowsUserName(), GetWindowsUserName());
    // The subfolders come at their first hotstring. Immediate: nothing needs to follow
    // the abbreviation; inside words: any character may stand before it, and it ends
    // as in the main folder.
    auto sub = [&](TCustomVekFolder*& F, const QString& Desc, bool Immediate) {
        if (!F) {
            F = NewHotstringFolder(r.Main, Desc, Name);
            if (Immediate)
                F->SetRightAutoCharsMode(AutotextCharsModes::None);
            else
                F->SetLeftAutoCharsMode(AutotextCharsModes::Any);
            F->SaveAllSQL();
        }
        return F;
    };
    const qsizetype count = hotstrings.size();
    for (qsizetype i = 0; i < count; ++i) {
        if ((i & 255) == 0 && !ImportTick(Progress, i, count)) {
            r.Cancelled = true;
            break;
        }
        const THotstring& h = hotstrings[i];
        TCustomVekFolder* target = r.Main;
        if (h.Immediate)
            target = sub(r.Immediate, Descriptions.Immediate, true);
        else if (h.InWord)
            target = sub(r.InWord, Descriptions.InWord, false);
        const auto setup = [&h](TVekPhrase* P) {
            if (h.InWord)
                P->SetLeftAutoCharsMode(AutotextCharsModes::Any);
            if (h.Immediate)
                P->SetRightAutoCharsMode(AutotextCharsModes::None);
            P->SetCaseSensitive(h.CaseSensitive);
            P->SetRemoveExecChar(h.OmitEnding);
            P->SetReplaceAutotext(!h.NoBackspace);
        };
        if (AppendImportedPhrase(target, ImportDescription(h.Description, MaxDescLength), h.Text, h.Abbreviation, setup))
            ++r.Phrases;
        else if (Report)
            Report->Leave(TLeftOutReason::Refused, 0, h.Abbreviation);
    }
    return r;
}
