#include "macros/Macros.h"

#include "macros/MacroInterpreter.h"

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <exception>

namespace {

using T = TVekMacroType;

const TMacroCommandRec kCommands[MacroCommandCount] = {
    {0, 1120, 1120, QLatin1String("{#input [-head description][-def default value][-single]}"), QLatin1String("input"), T::mtFunction, true},
    {1, 1170, 1170, QLatin1String("{#cursor}"), QLatin1String("cursor"), T::mtAction, true},
    {2, 1122, 1122, QLatin1String("{#asc [ascii code]}"), QLatin1String("asc"), T::mtFunction, true},
    {3, 1118, 1118, QLatin1String("{#rnd [range]}"), QLatin1String("rnd"), T::mtFunction, true},
    {4, 1184, 1184, QLatin1String("{#calc [expression]}"), QLatin1String("calc"), T::mtFunction, true},
    {5, 1148, 1148, QLatin1String("{#adldap [variable name]}"), QLatin1String("adldap"), T::mtFunction, true},
    {6, 1112, 1112, QLatin1String("{#mail [-to email] [-cc email] [-bcc email] [-subject subject] [-body emailtext]}"), QLatin1String("mail"), T::mtAction, true},
    {7, 1134, 1134, QLatin1String("{#clipboard [-copy/-paste]}"), QLatin1String("clipboard"), T::mtFunction, true},
    {8, 1142, 1142, QLatin1String("{#insertclipboard}"), QLatin1String("insertclipboard"), T::mtFunction, true},
    {9, 1144, 1144, QLatin1String("{#setclipboard text}"), QLatin1String("setclipboard"), T::mtAction, true},
    {10, 1128, 1128, QLatin1String("{#insert [phrase autotext]}"), QLatin1String("insert"), T::mtInsert, false},
    {11, 1100, 1100, QLatin1String("{#datetime [-f format]/[-d]/[-w] [-s shift]}"), QLatin1String("datetime"), T::mtFunction, true},
    {12, 1102, 1102, QLatin1String("{#date}"), QLatin1String("date"), T::mtFunction, true},
    {13, 1104, 1104, QLatin1String("{#time}"), QLatin1String("time"), T::mtFunction, true},
    {14, 1180, 1180, QLatin1String("{#calendar [-def default value]}"), QLatin1String("calendar"), T::mtFunction, true},
    {15, 1181, 1181, QLatin1String("{#msgbox [-head text -msg text, button phrase]}"), QLatin1String("msgbox"), T::mtInsert, false},
    {16, 1182, 1182, QLatin1String("{#setvar [-value new value -inc new increment -var autotext]}"), QLatin1String("setvar"), T::mtInline, false},
    {17, 1183, 1183, QLatin1String("{#setphrase [-folder autotext -description description -content content -autotext autotext]}"), QLatin1String("setphrase"), T::mtInline, false},
    {18, 1108, 1108, QLatin1String("{#run [path] [parameters] [working directory]}"), QLatin1String("run"), T::mtAction, true},
    {19, 1114, 1114, QLatin1String("{#open [path]}"), QLatin1String("open"), T::mtAction, true},
    {20, 1146, 1146, QLatin1String("{#openfolder [path]}"), QLatin1String("openfolder"), T::mtAction, true},
    {21, 1110, 1110, QLatin1String("{#url [hyperlink]}"), QLatin1String("url"), T::mtAction, true},
    {22, 1106, 1106, QLatin1String("{#env [variable name]}"), QLatin1String("env"), T::mtFunction, true},
    {23, 1116, 1116, QLatin1String("{#focus [window name]}"), QLatin1String("focus"), T::mtAction, true},
    {24, 1124, 1124, QLatin1String("{#sleep [ms]}"), QLatin1String("sleep"), T::mtAction, true},
    {25, 1130, 1130, QLatin1String("{#loop [body][-count]}"), QLatin1String("loop"), T::mtLoop, true},
    {26, 1138, 1138, QLatin1String("{#pasteoptions [-pastespeed x -method kbk/cb]}"), QLatin1String("pasteoptions"), T::mtInline, false},
    {27, 1136, 1136, QLatin1String("{#textfile [filename]}"), QLatin1String("textfile"), T::mtFunction, true},
    {28, 1140, 1140, QLatin1String("{#imgfile [filename]}"), QLatin1String("imgfile"), T::mtFunction, true},
    {29, 1185, 1185, QLatin1String("{#length [text]}"), QLatin1String("length"), T::mtFunction, true},
    {30, 1186, 1186, QLatin1String("{#substr [text -from -count/-to/-tod]}"), QLatin1String("substr"), T::mtFunction, true},
    {31, 1187, 1187, QLatin1String("{#trim [text]}"), QLatin1String("trim"), T::mtFunction, true},
    {32, 1188, 1188, QLatin1String("{#trimleft [text]}"), QLatin1String("trimleft"), T::mtFunction, true},
    {33, 1189, 1189, QLatin1String("{#trimright [text]}"), QLatin1String("trimright"), T::mtFunction, true},
    {34, 1190, 1190, QLatin1String("{#replace [text -oldtext -newtext]}"), QLatin1String("replace"), T::mtFunction, true},
    {35, 1191, 1191, QLatin1String("{#pos [text -substr]}"), QLatin1String("pos"), T::mtFunction, true},
    {36, 1192, 1192, QLatin1String("{#lowercase [text]}"), QLatin1String("lowercase"), T::mtFunction, true},
    {37, 1193, 1193, QLatin1String("{#uppercase [text]}"), QLatin1String("uppercase"), T::mtFunction, true},
    {38, 1195, 1195, QLatin1String("{#lowercasefirst [text]}"), QLatin1String("lowercasefirst"), T::mtFunction, true},
    {39, 1196, 1196, QLatin1String("{#uppercasefirst [text]}"), QLatin1String("uppercasefirst"), T::mtFunction, true},
    {40, 1132, 1132, QLatin1String("{#[simkey] [-chars text][-count]}"), QLatin1String(""), T::mtSimKey, false},
    {41, 1601, 1601, QLatin1String("{#form [-text][-width]}"), QLatin1String("form"), T::mtFormElement, false},
    {42, 1602, 1602, QLatin1String("{#formtext [-text]}"), QLatin1String("formtext"), T::mtFormElement, false},
    {43, 1603, 1603, QLatin1String("{#formseparator}"), QLatin1String("formseparator"), T::mtFormElement, false},
    {44, 1604, 1604, QLatin1String("{#formeditbox [-text][-def][-single]}"), QLatin1String("formeditbox"), T::mtFormElement, false},
    {45, 1605, 1605, QLatin1String("{#formcheckbox [-text][-vals][-def]}"), QLatin1String("formcheckbox"), T::mtFormElement, false},
    {46, 1606, 1606, QLatin1String("{#formradiogroup [-text][-items][-vals][-def]}"), QLatin1String("formradiogroup"), T::mtFormElement, false},
    {47, 1607, 1607, QLatin1String("{#formcombobox [-text][-items][-vals][-def]}"), QLatin1String("formcombobox"), T::mtFormElement, false},
    {48, 1172, 1172, QLatin1String("{#setlayout [language identifier]}"), QLatin1String("setlayout"), T::mtAction, true},
    {49, 1173, 1173, QLatin1String("{#getlayout}"), QLatin1String("getlayout"), T::mtFunction, true},
    {50, 1173, 1173, QLatin1String("{#convertlayout [text][layout]}"), QLatin1String("convertlayout"), T::mtAction, true},
    {51, 1174, 1174, QLatin1String("{#cond [-if][text][==][text][-then][text][-else][text]}"), QLatin1String("cond"), T::mtFunction, true},
    {52, 1175, 1175, QLatin1String("{#explode [text][-delim][text][-folder][text]}"), QLatin1String("explode"), T::mtInline, false},
    {53, 1176, 1176, QLatin1String("{#autotext}"), QLatin1String("autotext"), T::mtInline, false},
    {54, 1177, 1177, QLatin1String("{#prefix}"), QLatin1String("prefix"), T::mtInline, false},
    {55, 1178, 1178, QLatin1String("{#postfix}"), QLatin1String("postfix"), T::mtInline, false},
    {56, 1179, 1179, QLatin1String("{#mousebutton}"), QLatin1String(""), T::mtSimKey, false},
    {57, 1103, 1103, QLatin1String("{#mouseposition [-x][-y]}"), QLatin1String("mouseposition"), T::mtAction, true},
    {58, 1104, 1104, QLatin1String("{#mousex}"), QLatin1String("mousex"), T::mtFunction, true},
    {59, 1105, 1105, QLatin1String("{#mousey}"), QLatin1String("mousey"), T::mtFunction, true},
    {60, 1104, 1104, QLatin1String("{#vekversion}"), QLatin1String("vekversion"), T::mtFunction, true},
    {61, 1104, 1104, QLatin1String("{#os}"), QLatin1String("os"), T::mtFunction, true},
    {63, 1625, 1625, QLatin1String("{#balloon [-text][text][-title][text][-onclick][text]}"), QLatin1String("balloon"), T::mtInline, false},
    {64, 1625, 1625, QLatin1String("{#outputall [-text]}"), QLatin1String("outputall"), T::mtFunction, true},
    {65, 1176, 1176, QLatin1String("{#decstr}"), QLatin1String("decstr"), T::mtFunction, true},
    {66, 1176, 1176, QLatin1String("{#lastchars [-text][-count]}"), QLatin1String("lastchars"), T::mtFunction, true},
    {67, 1176, 1176, QLatin1String("{#regexget [-expr][-text]}"), QLatin1String("regexget"), T::mtFunction, true},
    {68, 1176, 1176, QLatin1String("{#regexpos [-expr][-text]}"), QLatin1String("regexpos"), T::mtFunction, true},
    {69, 1176, 1176, QLatin1String("{#regexrep [-expr][-repexpr][-text]}"), QLatin1String("regexrep"), T::mtFunction, true},
    {70, 1790, 1790, QLatin1String("{#bitly [-text]}"), QLatin1String("bitly"), T::mtFunction, true},
    {71, 1527, 1527, QLatin1String("{#parse [-text]}"), QLatin1String("parse"), T::mtInline, false},
    {72, 1256, 1256, QLatin1String("{#twitter [-usr][-pass][-text]}"), QLatin1String("twitter"), T::mtAction, true},
    {73, 1688, 1689, QLatin1String("{#wordfile [filename]}"), QLatin1String("wordfile"), T::mtFunction, true},
    {74, 1780, 1781, QLatin1String("{#rtffile [filename]}"), QLatin1String("rtffile"), T::mtFunction, true},
    {75, 1782, 1783, QLatin1String("{#htmlfile [filename]}"), QLatin1String("htmlfile"), T::mtFunction, true},
    {76, 1784, 1785, QLatin1String("{#insertfile [filename]}"), QLatin1String("insertfile"), T::mtFunction, true},
    {77, 1786, 1787, QLatin1String("{#dictionary [filename][-readonly]}"), QLatin1String("dictionary"), T::mtInline, false},
    {78, 1850, 1850, QLatin1String("{#opendlg [-title][-defext][-filter]}"), QLatin1String("opendlg"), T::mtFunction, true},
    {79, 1795, 1795, QLatin1String("{#translate [-text][-fromlang][-tolang]}"), QLatin1String("translate"), T::mtFunction, true},
    {80, 1795, 1795, QLatin1String("{#langdetect [-text][-reliable][-minconfidence]}"), QLatin1String("langdetect"), T::mtFunction, true},
    {81, 1856, 1856, QLatin1String("{#waitfor [-time][-datetime][-input][-chars][-window]}"), QLatin1String("waitfor"), T::mtAction, true},
    {82, 1875, 1875, QLatin1String("{#dde [-app][-topic][-item]}"), QLatin1String("dde"), T::mtFunction, true},
    {83, 1880, 1880, QLatin1String("{#ddemacro [-app][-topic][-macro]}"), QLatin1String("ddemacro"), T::mtAction, true},
    {84, 1884, 1884, QLatin1String("{#ddeset [-app][-topic][-item][-data]}"), QLatin1String("ddeset"), T::mtAction, true},
    {85, 1886, 1886, QLatin1String("{#lowercaseword [text]}"), QLatin1String("lowercaseword"), T::mtFunction, true},
    {86, 1887, 1887, QLatin1String("{#uppercaseword [text]}"), QLatin1String("uppercaseword"), T::mtFunction, true},
};

const TMacroKeyName kKeyNames[MacroKeyNameCount] = {
    {QLatin1String("CTRL"), 0x1D, 0},
    {QLatin1String("ALT"), 0x38, 0},
    {QLatin1String("SHIFT"), 0x36, 0},
    {QLatin1String("BKSP"), 0x0E, 0},
    {QLatin1String("TAB"), 0x0F, 0},
    {QLatin1String("BREAK"), 0x00, 0},
    {QLatin1String("DEL"), 0x53, 0},
    {QLatin1String("LEFT"), 0x4B, 0},
    {QLatin1String("RIGHT"), 0x4D, 0},
    {QLatin1String("UP"), 0x48, 0},
    {QLatin1String("DOWN"), 0x50, 0},
    {QLatin1String("ENTER"), 0x1C, 0},
    {QLatin1String("ESC"), 0x01, 0},
    {QLatin1String("STANDBY"), 0x5F, 0},
    {QLatin1String("NUMPAD0"), 0x52, 0x60},
    {QLatin1String("NUMPAD1"), 0x4F, 0x61},
    {QLatin1String("NUMPAD2"), 0x50, 0x62},
    {QLatin1String("NUMPAD3"), 0x51, 0x63},
    {QLatin1String("NUMPAD4"), 0x4B, 0x64},
    {QLatin1String("NUMPAD5"), 0x4C, 0x65},
    {QLatin1String("NUMPAD6"), 0x4D, 0x66},
    {QLatin1String("NUMPAD7"), 0x47, 0x67},
    {QLatin1String("NUMPAD8"), 0x48, 0x68},
    {QLatin1String("NUMPAD9"), 0x49, 0x69},
    {QLatin1String("MULTIPLY"), 0x37, 0},
    {QLatin1String("ADD"), 0x4E, 0},
    {QLatin1String("SEPARATOR"), 0x00, 0},
    {QLatin1String("SUBTRACT"), 0x4A, 0},
    {QLatin1String("DECIMAL"), 0x53, 0},
    {QLatin1String("DIVIDE"), 0x35, 0},
    {QLatin1String("F1"), 0x3B, 0},
    {QLatin1String("F2"), 0x3C, 0},
    {QLatin1String("F3"), 0x3D, 0},
    {QLatin1String("F4"), 0x3E, 0},
    {QLatin1String("F5"), 0x3F, 0},
    {QLatin1String("F6"), 0x40, 0},
    {QLatin1String("F7"), 0x41, 0},
    {QLatin1String("F8"), 0x42, 0},
    {QLatin1String("F9"), 0x43, 0},
    {QLatin1String("F10"), 0x44, 0},
    {QLatin1String("F11"), 0x57, 0},
    {QLatin1String("F12"), 0x58, 0},
    {QLatin1String("F13"), 0x64, 0},
    {QLatin1String("F14"), 0x65, 0},
    {QLatin1String("F15"), 0x66, 0},
    {QLatin1String("F16"), 0x67, 0},
    {QLatin1String("INS"), 0x52, 0},
    {QLatin1String("HOME"), 0x47, 0},
    {QLatin1String("END"), 0x4F, 0},
    {QLatin1String("PGDN"), 0x51, 0},
    {QLatin1String("PGUP"), 0x49, 0},
    {QLatin1String("PRTSC"), 0x54, 0},
    {QLatin1String("SCROLLLOCK"), 0x46, 0},
    {QLatin1String("NUMLOCK"), 0x45, 0},
    {QLatin1String("CAPSLOCK"), 0x3A, 0},
    {QLatin1String("LWIN"), 0x5B, 0},
    {QLatin1String("RWIN"), 0x5C, 0},
    {QLatin1String("SPACE"), 0x39, 0},
    {QLatin1String("NONE"), 0x00, 0},
};

const TMacroMouseButtonName kMouseButtons[MacroMouseButtonCount] = {
    {QLatin1String("LEFTMOUSEBUTTON"), 1},
    {QLatin1String("MIDDLEMOUSEBUTTON"), 4},
    {QLatin1String("RIGHTMOUSEBUTTON"), 2},
};

// Keyword -> position in kCommands (first row wins); built once.
const std::unordered_map<std::u16string_view, int>& keywordIndex()
{
    static const std::vector<std::u16string> keywords = [] {
        std::vector<std::u16string> k;
        for (int i = 0; i < MacroCommandCount; ++i)
            k.emplace_back(kCommands[i].Keyword.begin(), kCommands[i].Keyword.end());
        return k;
    }();
    static const std::unordered_map<std::u16string_view, int> index = [] {
        std::unordered_map<std::u16string_view, int> h;
        for (int i = 0; i < MacroCommandCount; ++i)
            h.emplace(keywords[std::size_t(i)], i); // keeps the first of equal keywords
        return h;
    }();
    return index;
}

// Position in kCommands of a lower-cased keyword, or -1.
int rowPosition(QStringView lowerKeyword)
{
    const auto& index = keywordIndex();
    const auto it = index.find(std::u16string_view(lowerKeyword.utf16(), std::size_t(lowerKeyword.size())));
    return it == index.end() ? -1 : it->second;
}

// Position in kCommands of a keyword in any case, or -1. Keywords are ASCII: those
// are lower-cased in place; any other text takes the general case mapping.
int rowPositionAnyCase(QStringView keyword)
{
    constexpr qsizetype kLongest = 32;
    char16_t lower[kLongest];
    if (keyword.size() > kLongest)
        return rowPosition(keyword.toString().toLower());
    for (qsizetype i = 0; i < keyword.size(); ++i) {
        const char16_t c = keyword.at(i).unicode();
        if (c >= 0x80)
            return rowPosition(keyword.toString().toLower());
        lower[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return rowPosition(QStringView(lower, keyword.size()));
}

// The plugged-in routines by position in kCommands (keywords are unique but for the
// key and mouse rows, which have none).
std::array<TMacroRoutine, MacroCommandCount>& routines()
{
    static std::array<TMacroRoutine, MacroCommandCount> r;
    return r;
}

int firstBlank(QStringView text)
{
    return int(text.indexOf(QLatin1Char(' ')));
}

} // namespace

const TMacroCommandRec* MacroCommands()
{
    return kCommands;
}

const TMacroCommandRec* MacroCommandRow(int index)
{
    // Indices run 0..86 without 62: the position is the index, or one less past 62.
    const int pos = index < 62 ? index : index - 1;
    if (index < 0 || index == 62 || pos >= MacroCommandCount)
        return nullptr;
    return &kCommands[pos];
}

const TMacroKeyName* MacroKeyNames()
{
    return kKeyNames;
}

int FindMacroKeyName(QStringView name)
{
    for (int i = 0; i < MacroKeyNameCount; ++i)
        if (name.compare(kKeyNames[i].Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TMacroMouseButtonName* MacroMouseButtonNames()
{
    return kMouseButtons;
}

int FindMacroMouseButton(QStringView name)
{
    for (int i = 0; i < MacroMouseButtonCount; ++i)
        if (name.compare(kMouseButtons[i].Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString GetMacroKeyword(QStringView text)
{
    const int p = firstBlank(text);
    return (p < 0 ? text : text.left(p)).toString().toLower();
}

QString GetMacroArguments(QStringView text)
{
    const int p = firstBlank(text);
    return p < 0 ? QString() : text.mid(p + 1).toString();
}

TVekMacroType GetMacroType(QStringView text)
{
    const int blank = firstBlank(text);
    const int pos = rowPositionAnyCase(blank < 0 ? text : text.left(blank));
    if (pos >= 0)
        return kCommands[pos].Kind;
    const QString k = GetMacroKeyword(text);
    if (FindMacroKeyName(k) >= 0 || FindMacroMouseButton(k) >= 0)
        return T::mtSimKey;
    if (k == QLatin1String("email"))
        return kCommands[MacroMailRow].Kind;
    if (k == QLatin1String("phrase") || k == QLatin1String("var"))
        return kCommands[MacroInsertRow].Kind;
    return T::mtUnknown;
}

int GetMacroIndex(QStringView keyword)
{
    const QString k = keyword.toString().toLower();
    if (k == QLatin1String("email"))
        return MacroMailRow;
    const int pos = rowPosition(k);
    if (pos >= 0)
        return kCommands[pos].Index;
    if (FindMacroKeyName(k) >= 0)
        return MacroKeyRow;
    return -1;
}

int GetMacroTitleID(int index)
{
    const TMacroCommandRec* row = MacroCommandRow(index);
    return row ? row->TitleID : -1;
}

// ---- State --------------------------------------------------------------------

namespace {
std::function<void(bool)>& clipboardRestore()
{
    static std::function<void(bool)> f;
    return f;
}
} // namespace

TMacroState& MacroState()
{
    static TMacroState state;
    return state;
}

void ResetMacroState(QObject* oleContainer)
{
    TMacroState& s = MacroState();
    s.InputPrompts.clear();
    s.InputAnswers.clear();
    s.CalendarHeads.clear();
    s.CalendarValues.clear();
    s.InheritAutotexts.clear();
    s.InheritItems.clear();
    s.CursorMarker = -1;
    s.PasteCounter = 0;
    s.TypedCharCount = 0;
    s.ClipboardSaved = false;
    s.OleContainer = oleContainer;
    s.CommandsRun = 0;
    s.Repetitions = 0;
}

void EndMacroExpansion()
{
    TMacroState& s = MacroState();
    s.TypingPending = 0;
    // The restore writes the clipboard back only when the paste saved it (the flag
    // here, or the output side's own record of it).
    const bool saved = s.ClipboardSaved;
    s.ClipboardSaved = false;
    if (clipboardRestore())
        clipboardRestore()(saved);
}

void SetMacroClipboardRestore(std::function<void(bool force)> restore)
{
    clipboardRestore() = std::move(restore);
}

QString GetMacroResult()
{
    return MacroState().MacroResult;
}

int GetMacroError()
{
    return MacroState().MacroError;
}

// ---- Routines -----------------------------------------------------------------

bool RegisterMacroRoutine(QStringView keyword, TMacroRoutine routine)
{
    const int pos = rowPositionAnyCase(keyword);
    if (pos < 0 || keyword.isEmpty() || !kCommands[pos].HasRoutine || !routine)
        return false;
    routines()[std::size_t(pos)] = std::move(routine);
    return true;
}

void UnregisterMacroRoutine(QStringView keyword)
{
    const int pos = rowPositionAnyCase(keyword);
    if (pos >= 0)
        routines()[std::size_t(pos)] = nullptr;
}

bool HasMacroRoutine(QStringView keyword)
{
    const int pos = rowPositionAnyCase(keyword);
    return pos >= 0 && bool(routines()[std::size_t(pos)]);
}

bool ExecMacroCommand(TMacroContext& ctx, const QString& text)
{
    const int blank = firstBlank(text);
    return ExecMacroCommand(ctx, blank < 0 ? text : text.left(blank),
                            blank < 0 ? QString() : text.mid(blank + 1));
}

bool ExecMacroCommand(TMacroContext& ctx, const QString& keywordAsWritten, const QString& arguments)
{
    if (firstBlank(keywordAsWritten) >= 0)
        return ExecMacroCommand(ctx, keywordAsWritten + QLatin1Char(' ') + arguments);
    TMacroState& s = ctx.State();
    const int pos = rowPositionAnyCase(keywordAsWritten);
    // The lower-cased keyword, made only when it is needed beyond the table row.
    const QString other = pos >= 0 ? QString() : keywordAsWritten.toLower();
    const auto keyword = [&] { return pos >= 0 ? QString(kCommands[pos].Keyword) : other; };

    const TMacroCommandRec* row = pos >= 0 ? &kCommands[pos] : MacroCommandRow(GetMacroIndex(other));
    const auto& allowed = ctx.Host().CommandAllowed;
    if (row && allowed && !allowed(keyword(), row->Kind)) {
        ctx.Log(0, QStringLiteral("Macro command refused: %1\r\nErrorCode: #%2").arg(keyword()).arg(MacroErrCancelled));
        s.MacroResult.clear();
        s.MacroError = MacroErrCancelled;
        return false;
    }
    if (row && row->HasRoutine) {
        const TMacroRoutine& routine = routines()[std::size_t(row - kCommands)];
        if (routine) {
            try {
                return routine(ctx, arguments);
            } catch (const std::exception& ex) {
                ctx.Log(0, QStringLiteral("Macro %1 failed: %2\r\nErrorCode: #%3")
                               .arg(keyword(), QString::fromUtf8(ex.what()))
                               .arg(MacroErrNotAvailable));
            } catch (...) {
                ctx.Log(0, QStringLiteral("Macro %1 failed\r\nErrorCode: #%2")
                               .arg(keyword())
                               .arg(MacroErrNotAvailable));
            }
            s.MacroResult.clear();
            s.MacroError = MacroErrNotAvailable;
            return false;
        }
        // A command whose routine is not part of this build fails openly.
        ctx.Log(0, QStringLiteral("Macro command not available: %1\r\nErrorCode: #%2")
                       .arg(keyword())
                       .arg(MacroErrNotAvailable));
        s.MacroResult.clear();
        s.MacroError = MacroErrNotAvailable;
        return false;
    }
    s.MacroResult.clear();
    s.MacroError = MacroErrNotAvailable;
    return true;
}

bool ExecMacroCommand(const QString& text)
{
    if (TMacroInterpreter* running = TMacroInterpreter::Running()) {
        TMacroContext ctx(*running, nullptr);
        return ExecMacroCommand(ctx, text);
    }
    static TMacroInterpreter standalone;
    TMacroContext ctx(standalone, nullptr);
    return ExecMacroCommand(ctx, text);
}

bool FailLogged(TMacroContext& ctx, const char* keyword, const QString& what, int error)
{
    ctx.Log(0, QStringLiteral("%1: %2\r\nErrorCode: #%3").arg(QLatin1String(keyword), what).arg(error));
    return ctx.Fail(error);
}
