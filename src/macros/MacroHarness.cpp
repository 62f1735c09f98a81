#include "macros/MacroHarness.h"

TMacroHarness::TMacroHarness() : fInterpreter(makeHost()) {}

TMacroHost TMacroHarness::makeHost()
{
    TMacroHost h;
    h.Now = [this] { return Now; };
    h.Random = [this](std::uint32_t bound) {
        // A fixed linear congruential sequence: the same seed gives the same numbers.
        Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return bound ? std::uint32_t((Seed >> 33) % bound) : 0u;
    };
    h.Wait = [this](int ms) { Waits.append(ms); };
    h.Log = [this](int type, const QString& text) {
        Logs.append(QStringLiteral("[%1] %2").arg(type).arg(text));
    };
    h.PasteByClipboard = [this](const QString& text, std::uint8_t) {
        Deliveries.append({MacroOutClipboard, text});
        return true;
    };
    h.PasteKeyByKey = [this](const QString& text, std::uint8_t, bool) {
        Deliveries.append({MacroOutKeys, text});
        return true;
    };
    h.BlockKeyboard = [this](bool hold) { KeyboardHolds.append(hold); };
    h.PasteCanceled = [this] { return Canceled; };
    h.SetPasteCanceled = [this](bool v) { Canceled = v; };
    h.KeyDelay = [this] { return KeyDelay; };
    h.SetKeyDelay = [this](std::uint32_t v) { KeyDelay = v; };
    h.KeyExtraInfo = [] { return true; };
    h.ErrorNoticeEnabled = [this] { return NoticeEnabled; };
    h.ShowErrorNotice = [this](const QString& text) { Notices.append(text); };
    h.ShowMessage = [this](const QString& text) { Messages.append(text); };
    h.LastExecAutotext = [this] { return Autotext; };
    h.LastExecPrefix = [this] { return Prefix; };
    h.LastExecPostfix = [this] { return Postfix; };
    h.ResolveAutotext = [this](const QString& autotext) -> std::optional<QString> {
        return Resolve ? Resolve(autotext) : std::nullopt;
    };
    h.ShowForm = [this](TFormModel& form) {
        ++FormsShown;
        return FormAnswer ? FormAnswer(form) : 0;
    };
    return h;
}

QString TMacroHarness::Expand(const QString& text)
{
    Canceled = false;
    ResetMacroState(nullptr);
    const QString r = fInterpreter.Expand(text);
    EndMacroExpansion();
    return r;
}

void TMacroHarness::Deliver(const QString& text, std::uint8_t outputMode, const QString& prefix,
                            const QString& suffix, bool upperFirst)
{
    Canceled = false;
    ResetMacroState(nullptr);
    TParseMacrosArgs a;
    a.OutputMode = outputMode;
    a.Prefix = prefix;
    a.Suffix = suffix;
    a.UpperFirst = upperFirst;
    QString result;
    fInterpreter.ParseMacros(text, a, result);
    EndMacroExpansion();
}

void TMacroHarness::ClearRecords()
{
    Canceled = false;
    Deliveries.clear();
    Waits.clear();
    KeyboardHolds.clear();
    Logs.clear();
    Messages.clear();
    Notices.clear();
    FormsShown = 0;
}
