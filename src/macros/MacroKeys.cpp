#include "macros/MacroKeys.h"

#include "macros/MacroOptions.h"

#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/MacroInterpreter.h"
#include "macros/Macros.h"

#include <QCoreApplication>
#include "platform/VirtualKeys.h"

#include <vector>

TSimRec::~TSimRec()
{
    // Free a long chain without deep recursion.
    std::unique_ptr<TSimRec> next = std::move(Child);
    while (next)
        next = std::move(next->Child);
}

namespace {

bool IsBlank(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

QString TrimBlanks(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b).toString();
}

void SendKeys(const std::vector<std::uint16_t>& keys, bool down)
{
    SendVirtualKeys(keys, down, InjectedInputMarker, false);
}

void TypeChars(const QString& text, bool bareKeys, const TSimKeyPlayback& playback)
{
    const IKeyboard& kb = Desktop().Keyboard();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (playback.Canceled && playback.Canceled())
            return;
        const char16_t ch = text[i].unicode();
        const int key = QChar::isSurrogate(ch) ? -1 : kb.KeyForChar(ch, playback.Layout);
        if (key == -1) {
            SendUnicodeChar(ch, InjectedInputMarker);
            continue;
        }
        std::vector<std::uint16_t> keys;
        if (!bareKeys) {
            const int mods = (key >> 8) & 0xFF;
            if (mods & 1)
                keys.push_back(vk::Shift);
            if (mods & 2)
                keys.push_back(vk::Control);
            if (mods & 4)
                keys.push_back(vk::Menu);
        }
        keys.push_back(std::uint16_t(key & 0xFF));
        SendKeys(keys, true);
        SendKeys(keys, false);
    }
}

} // namespace

void ParseSimKey(const QString& text, TSimRec* record)
{
    if (!record)
        return;
    record->IsMouse = false;
    record->vKey = 0;
    record->KeyScan = 0;
    record->Count = 1;
    record->Chars.clear();

    const qsizetype blank = text.indexOf(u' ');
    const QString name = blank < 0 ? text : text.left(blank);
    QString args = blank < 0 ? QString() : text.mid(blank + 1);

    if (const int k = FindMacroKeyName(name); k >= 0) {
        record->vKey = MacroKeyNames()[k].VirtualKey;
        record->KeyScan = MacroKeyNames()[k].ScanCode;
    }
    if (record->KeyScan == 0) {
        if (const int b = FindMacroMouseButton(name); b >= 0) {
            record->KeyScan = MacroMouseButtonNames()[b].Button;
            record->IsMouse = true;
        }
    }

    int level = 0;
    for (qsizetype p = args.size() - 1; p >= 0; --p) {
        const QChar c = args.at(p);
        if (c == u'}') {
            ++level;
            continue;
        }
        if (c == u'{' && p + 1 < args.size() && args.at(p + 1) == u'#') {
            --level;
            continue;
        }
        if (level != 0 || c != u'-')
            continue;
        const bool chars = OptionNameAt(args, p, u"-chars");
        const bool count = !chars && OptionNameAt(args, p, u"-count");
        if (!chars && !count)
            continue;
        const QString value = ResolveOptionEscapes(TrimBlanks(QStringView(args).mid(p + 6 + 1)));
        if (chars) {
            record->Chars = value;
        } else {
            bool ok = false;
            const int n = value.toInt(&ok);
            record->Count = ok ? n : 1;
        }
        args.truncate(p);
    }
    if (!IsBlank(args))
        record->Chars = ResolveOptionEscapes(args);
}

void FreeSimRec(std::unique_ptr<TSimRec>& record)
{
    record.reset();
}

void PlaySimRec(const TSimRec& record, const TSimKeyPlayback& playback)
{
    const bool pressesKey = record.KeyScan != 0;
    for (std::int32_t i = 0; i < record.Count; ++i) {
        if (playback.Canceled && playback.Canceled())
            return;
        if (record.IsMouse)
            SendKeys({record.KeyScan}, true);
        else if (pressesKey)
            SendScanKey(record.vKey, record.KeyScan, true, InjectedInputMarker);
        if (record.Child)
            PlaySimRec(*record.Child, playback);
        if (!record.Chars.isEmpty()) {
            const QString text = playback.ExpandChars ? playback.ExpandChars(record.Chars) : record.Chars;
            TypeChars(text, pressesKey, playback);
        }
        // The key goes up even when the playing was cancelled meanwhile, so that no
        // key stays held.
        if (record.IsMouse)
            SendKeys({record.KeyScan}, false);
        else if (pressesKey)
            SendScanKey(0, record.KeyScan, false, InjectedInputMarker);
    }
}

void MacroSimKeyStep(TMacroContext& ctx, const QString& keyword, const QString& arguments)
{
    TSimRec record;
    ParseSimKey(arguments.isEmpty() ? keyword : keyword + u' ' + arguments, &record);
    if (record.Count > 1 && !ctx.ChargeRepetitions(record.Count)) {
        ctx.Fail(MacroErrBudget);
        return;
    }
    HWND target = 0;
    if (TvekMWnd4* wnd = ctx.Window())
        target = wnd->Input.GetWndBeforePopup();
    else
        target = Desktop().Windows().ForegroundWindow();
    TSimKeyPlayback playback;
    playback.Layout = GetWindowKeyboardLayout(target);
    playback.ExpandChars = [&ctx, &keyword](const QString& chars) {
        return ctx.ExpandNested(chars, keyword);
    };
    playback.Canceled = [&ctx] { return ctx.Canceled() || TypingAborted(); };
    PlaySimRec(record, playback);
    ctx.Succeed(QString());
}

void RegisterKeyMacroSteps()
{
    RegisterMacroStep(TVekMacroType::mtSimKey, u"", &MacroSimKeyStep);
}

// Registered once the application object exists, when every table of the program
// has been initialised (registering during static initialisation would depend on
// the order in which the linker placed the object files).
Q_COREAPP_STARTUP_FUNCTION(RegisterKeyMacroSteps)
