#include "macros/MacroSystem.h"

#include "core/GenFuncU.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/MacroText.h"
#include "macros/Macros.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>
#include <QSysInfo>
#include <algorithm>

namespace {

bool TrimmedToInt(const QString& text, qint64& value)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        value = v;
    return ok;
}

// XKB layout names and the language each serves.
const QHash<QString, std::uint16_t>& XkbLanguages()
{
    static const QHash<QString, std::uint16_t> table = {
        {QStringLiteral("us"), 0x0409}, {QStringLiteral("gb"), 0x0809},
        {QStringLiteral("de"), 0x0407}, {QStringLiteral("ch"), 0x0807},
        {QStringLiteral("at"), 0x0C07}, {QStringLiteral("fr"), 0x040C},
        {QStringLiteral("be"), 0x080C}, {QStringLiteral("it"), 0x0410},
        {QStringLiteral("es"), 0x0C0A}, {QStringLiteral("pt"), 0x0816},
        {QStringLiteral("br"), 0x0416}, {QStringLiteral("nl"), 0x0413},
        {QStringLiteral("ru"), 0x0419}, {QStringLiteral("ua"), 0x0422},
        {QStringLiteral("pl"), 0x0415}, {QStringLiteral("cz"), 0x0405},
        {QStringLiteral("sk"), 0x041B}, {QStringLiteral("hu"), 0x040E},
        {QStringLiteral("se"), 0x041D}, {QStringLiteral("no"), 0x0414},
        {QStringLiteral("dk"), 0x0406}, {QStringLiteral("fi"), 0x040B},
        {QStringLiteral("gr"), 0x0408}, {QStringLiteral("tr"), 0x041F},
        {QStringLiteral("il"), 0x040D}, {QStringLiteral("ara"), 0x0401},
        {QStringLiteral("jp"), 0x0411}, {QStringLiteral("kr"), 0x0412},
        {QStringLiteral("cn"), 0x0804}, {QStringLiteral("tw"), 0x0404},
        {QStringLiteral("ro"), 0x0418}, {QStringLiteral("bg"), 0x0402},
        {QStringLiteral("hr"), 0x041A}, {QStringLiteral("si"), 0x0424},
        {QStringLiteral("ee"), 0x0425}, {QStringLiteral("lv"), 0x0426},
        {QStringLiteral("lt"), 0x0427}, {QStringLiteral("is"), 0x040F},
        {QStringLiteral("rs"), 0x0C1A}, {QStringLiteral("ie"), 0x1809},
        {QStringLiteral("ca"), 0x0C0C}, {QStringLiteral("latam"), 0x080A},
    };
    return table;
}

} // namespace

QString MacroLayoutName(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QString();
    // A layout number has hexadecimal digits and at least one decimal digit, so that
    // XKB names such as "de" or "be" are not taken for numbers.
    bool hex = n.size() >= 3 && n.size() <= 8;
    bool digit = false;
    for (QChar c : n) {
        digit = digit || (c >= u'0' && c <= u'9');
        hex = hex && ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
    }
    if (hex && digit)
        return n.rightJustified(8, u'0').toUpper();
    // "de(nodeadkeys)" and "de:2" name variants of the layout "de".
    QString base = n.toLower();
    for (QChar stop : {u'(', u':'})
        if (const qsizetype i = base.indexOf(stop); i >= 0)
            base.truncate(i);
    const auto it = XkbLanguages().constFind(base);
    if (it == XkbLanguages().constEnd())
        return QString();
    return QStringLiteral("%1").arg(*it, 8, 16, QLatin1Char('0')).toUpper();
}

QString MacroLayoutCaption(std::uint32_t layout)
{
    // Primary language numbers (the low ten bits) of the layouts the program knows.
    static const QHash<std::uint16_t, QLocale::Language> languages = {
        {0x01, QLocale::Arabic},   {0x02, QLocale::Bulgarian}, {0x04, QLocale::Chinese},   {0x05, QLocale::Czech},
        {0x06, QLocale::Danish},   {0x07, QLocale::German},    {0x08, QLocale::Greek},     {0x09, QLocale::English},
        {0x0A, QLocale::Spanish},  {0x0B, QLocale::Finnish},   {0x0C, QLocale::French},    {0x0D, QLocale::Hebrew},
        {0x0E, QLocale::Hungarian}, {0x0F, QLocale::Icelandic}, {0x10, QLocale::Italian},  {0x11, QLocale::Japanese},
        {0x12, QLocale::Korean},   {0x13, QLocale::Dutch},     {0x14, QLocale::NorwegianBokmal},
        {0x15, QLocale::Polish},   {0x16, QLocale::Portuguese}, {0x18, QLocale::Romanian}, {0x19, QLocale::Russian},
        {0x1A, QLocale::Croatian}, {0x1B, QLocale::Slovak},    {0x1D, QLocale::Swedish},   {0x1F, QLocale::Turkish},
        {0x22, QLocale::Ukrainian}, {0x24, QLocale::Slovenian}, {0x25, QLocale::Estonian}, {0x26, QLocale::Latvian},
        {0x27, QLocale::Lithuanian},
    };
    const std::uint16_t id = std::uint16_t(layout & 0xFFFFu);
    QLocale::Language language = languages.value(id & 0x3FF, QLocale::AnyLanguage);
    if (id == 0x0C1A)
        language = QLocale::Serbian;
    if (language == QLocale::AnyLanguage)
        return QStringLiteral("Keyboard layout %1").arg(KeyboardLayoutToName(layout));
    QString xkb;
    for (auto it = XkbLanguages().cbegin(); it != XkbLanguages().cend(); ++it)
        if (it.value() == id && (xkb.isEmpty() || it.key() < xkb))
            xkb = it.key();
    const QString name = QLocale::languageToString(language);
    return xkb.isEmpty() ? name : name + QStringLiteral(" (") + xkb + u')';
}

std::uint32_t MacroLayoutHandle(const QString& hexName)
{
    bool ok = false;
    const std::uint32_t id = hexName.toUInt(&ok, 16) & 0xFFFFu;
    return ok && id ? (id << 16) | id : 0;
}

TLoopParts SplitLoopArguments(const QString& arguments)
{
    static const QString marker = QStringLiteral("-count ");
    TLoopParts parts;
    qsizetype at = -1;
    for (qsizetype p = arguments.size() - marker.size(); p >= 2; --p) {
        if (QStringView(arguments).mid(p, marker.size()) == marker) {
            at = p;
            break;
        }
    }
    if (at < 0) {
        parts.Body = arguments;
        return parts;
    }
    parts.Body = arguments.left(at - 1);
    if (!TrimmedToInt(arguments.mid(at + marker.size()), parts.Count))
        parts.Count = 0;
    return parts;
}

bool MacroSleep(TMacroContext& ctx, const QString& arguments)
{
    if (arguments.isEmpty())
        return ctx.Fail(MacroErrNoArgument);
    qint64 ms = 0;
    if (!TrimmedToInt(arguments, ms))
        return ctx.Fail(MacroErrNotANumber);
    ms = std::clamp<qint64>(ms, 0, MacroMaxSleepMs);
    if (ms > 0)
        ctx.Wait(int(ms));
    return ctx.Succeed(QString());
}

bool MacroLoop(TMacroContext& ctx, const QString& arguments)
{
    const TLoopParts parts = SplitLoopArguments(arguments);
    if (parts.Count <= 0 || parts.Body.isEmpty())
        return ctx.Succeed(QString());
    QString body = parts.Body;
    if (const qsizetype nul = body.indexOf(QChar(0)); nul >= 0) {
        // The result ends at its first character of code 0: only the first body counts.
        return ctx.SucceedMacro(body.left(nul));
    }
    if (!ctx.ChargeRepetitions(parts.Count))
        return ctx.Fail(MacroErrBudget);
    const qint64 size = qint64(body.size()) * parts.Count;
    if (size > TMacroBudget::MaxResultChars) {
        ctx.ChargeOutput(size); // stops the expansion with a logged error and a message
        return ctx.Fail(MacroErrBudget);
    }
    return ctx.SucceedMacro(body.repeated(qsizetype(parts.Count)));
}

bool MacroSetLayout(TMacroContext& ctx, const QString& arguments)
{
    const QString name = MacroLayoutName(arguments);
    if (name.isEmpty()) {
        ctx.Log(0, QStringLiteral("setlayout: unknown keyboard layout \"%1\"").arg(arguments.trimmed()));
        return ctx.Succeed(QString());
    }
    SwitchKeyboardLayout(name);
    return ctx.Succeed(QString());
}

bool MacroGetLayout(TMacroContext& ctx, const QString&)
{
    return ctx.Succeed(KeyboardLayoutToName(GetWindowKeyboardLayout(FindTargetWindow(0))));
}

bool MacroConvertLayout(TMacroContext& ctx, const QString& arguments)
{
    const TMacroOptions o =
        ScanMacroOptions(arguments, {QStringLiteral("-text"), QStringLiteral("-layout")});
    const QString name = MacroLayoutName(o.Value(1));
    const std::uint32_t layout = MacroLayoutHandle(name);
    if (layout == 0) {
        ctx.Log(0, QStringLiteral("convertlayout: unknown keyboard layout \"%1\"").arg(o.Value(1)));
        return ctx.Succeed(QString());
    }
    TypeTextByKeys(o.Value(0), layout, 0, InjectedInputMarker, false);
    return ctx.Succeed(QString());
}

bool MacroMousePosition(TMacroContext& ctx, const QString& arguments)
{
    const TMacroOptions o = ScanMacroOptions(
        arguments, {QStringLiteral("-x"), QStringLiteral("-y"), QStringLiteral("-rel")});
    qint64 x = 0, y = 0;
    if (!TrimmedToInt(o.Value(0), x))
        x = 0;
    if (!TrimmedToInt(o.Value(1), y))
        y = 0;
    if (!MoveMouse(int(x), int(y), o.Has(2)))
        return ctx.Fail(MacroErrNotAvailable);
    return ctx.Succeed(QString());
}

bool MacroMouseX(TMacroContext& ctx, const QString&)
{
    return ctx.Succeed(QString::number(Desktop().Windows().CursorPos().x()));
}

bool MacroMouseY(TMacroContext& ctx, const QString&)
{
    return ctx.Succeed(QString::number(Desktop().Windows().CursorPos().y()));
}

bool MacroVekVersion(TMacroContext& ctx, const QString&)
{
    return ctx.Succeed(GetFileVersionText(QCoreApplication::applicationFilePath()));
}

bool MacroOS(TMacroContext& ctx, const QString&)
{
    return ctx.Succeed(QSysInfo::prettyProductName());
}

bool MacroCursor(TMacroContext& ctx, const QString&)
{
    ctx.State().CursorMarker = 0;
    return ctx.Succeed(QString());
}

bool MacroOutputAll(TMacroContext& ctx, const QString& arguments)
{
    // The author asks for a second expansion of the argument text, so that
    // commands escaped in the phrase run now. The interpreter delivers it as it
    // stands when outside text (a form answer) went into the arguments.
    return ctx.SucceedMacro(arguments);
}

void RegisterSystemMacroRoutines()
{
    RegisterMacroRoutine(u"sleep", &MacroSleep);
    RegisterMacroRoutine(u"loop", &MacroLoop);
    RegisterMacroRoutine(u"setlayout", &MacroSetLayout);
    RegisterMacroRoutine(u"getlayout", &MacroGetLayout);
    RegisterMacroRoutine(u"convertlayout", &MacroConvertLayout);
    RegisterMacroRoutine(u"mouseposition", &MacroMousePosition);
    RegisterMacroRoutine(u"mousex", &MacroMouseX);
    RegisterMacroRoutine(u"mousey", &MacroMouseY);
    RegisterMacroRoutine(u"vekversion", &MacroVekVersion);
    RegisterMacroRoutine(u"os", &MacroOS);
    RegisterMacroRoutine(u"cursor", &MacroCursor);
    RegisterMacroRoutine(u"outputall", &MacroOutputAll);
}

// Registered once the application object exists, when every table of the program
// has been initialised (registering during static initialisation would depend on
// the order in which the linker placed the object files).
Q_COREAPP_STARTUP_FUNCTION(RegisterSystemMacroRoutines)
