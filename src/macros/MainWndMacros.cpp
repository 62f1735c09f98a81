// The main window's side of the macro language: its interpreter, wired to the
// window's output routines, hook messages, settings, dialogs and phrase library, and
// offered to the phrase road as its expander (input/PhraseExpander.h).

#include "macros/MainWndMacros.h"

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/CaretPos.h"
#include "input/ClipboardUtils.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/EventMonitor.h"
#include "macros/MacroForm.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroShell.h"
#include "macros/MacroWeb.h"
#include "macros/OfficeDocuments.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <utility>

namespace {

TVekData* mainWndExecItem(TCustomVekData* item)
{
    return dynamic_cast<TVekData*>(item);
}

// The host of the main window's interpreter: the window's services.
TMacroHost mainWndMacroHost(TvekMWnd4& W)
{
    TMacroHost h;
    h.Wait = [&W](int ms) {
        // Window and hook messages keep being handled while the target catches up. Esc
        // (the paste cancelled) ends the wait at once, and so does the end of the
        // insertion's time budget, which stops the insertion.
        IClock& clock = Desktop().Clock();
        const qint64 end = clock.TickCount() + ms;
        for (qint64 now = clock.TickCount(); now < end && !W.Input.fPasteCanceled; now = clock.TickCount()) {
            if (W.Input.InsertDeadline > 0 && now >= W.Input.InsertDeadline) {
                W.DoLog(QStringLiteral("The insertion ran out of its time and was stopped"), lmGeneral, true);
                W.Input.SetPasteCanceled(true);
                break;
            }
            QCoreApplication::processEvents();
            clock.Sleep(int(std::min<qint64>(10, end - now)));
        }
    };
    h.Log = [&W](int type, const QString& text) { W.DoLog(text, type, true); };
    h.PasteByClipboard = [&W](const QString& text, std::uint8_t flag) {
        return W.Input.PasteByClipboard(text, flag);
    };
    h.PasteKeyByKey = [&W](const QString& text, std::uint8_t flag, bool extra) {
        return W.Input.PasteKeyByKey(text, flag, extra);
    };
    h.DeliveryArrived = [&W] { return std::exchange(W.Input.DeliveryArrived, true); };
    h.BlockKeyboard = [](bool hold) { PostHookMessage(WM_BLOCKKEYBORD, hold ? 1 : 0); };
    h.PasteCanceled = [&W] { return W.Input.fPasteCanceled; };
    h.SetPasteCanceled = [&W](bool v) { W.Input.SetPasteCanceled(v); };
    h.KeyDelay = [&W] { return std::uint32_t(std::max(0, W.Settings.KeyDelay)); };
    h.SetKeyDelay = [&W](std::uint32_t v) { W.Settings.KeyDelay = int(std::min<std::uint32_t>(v, INT_MAX)); };
    h.KeyExtraInfo = [&W] { return W.Settings.doKeyExtraInfo; };
    h.Text = [](int number) { return FTLanguage().TranslateStr(number); };
    h.ErrorNoticeEnabled = [] { return IsNoticeEnabled(3); };
    h.ShowErrorNotice = [](const QString& text) { ShowNoticeEx(3, text); };
    h.ShowMessage = [](const QString& text) {
        ShowMessageBox(text, QCoreApplication::applicationName(), mbOK);
    };
    h.BeginDialog = [] { NotifyMacroWindowShow(); };
    h.EndDialog = [] { NotifyMacroWindowHide(); };
    h.LastExecAutotext = [&W] {
        TVekData* d = mainWndExecItem(W.Input.ExecItem);
        return d ? d->LastExecAutotext() : QString();
    };
    h.LastExecPrefix = [&W] {
        TVekData* d = mainWndExecItem(W.Input.ExecItem);
        return d ? d->LastExecPrefix() : QString();
    };
    h.LastExecPostfix = [&W] {
        TVekData* d = mainWndExecItem(W.Input.ExecItem);
        return d ? d->LastExecPostfix() : QString();
    };
    h.ResolveAutotext = [&W](const QString& autotext) -> std::optional<QString> {
        if (!W.PhraseData)
            return std::nullopt;
        QList<TVekData*> found;
        W.PhraseData->FindAutotext(autotext, &found, true);
        if (found.size() != 1)
            return std::nullopt;
        // A phrase that may not be used here stops the insertion (as the insert step does).
        if (const auto& allowed = WindowMacros(W).Host().PhraseAllowed; allowed && !allowed(found.first())) {
            W.Input.SetPasteCanceled(true);
            return std::nullopt;
        }
        if (auto* phrase = dynamic_cast<TVekPhrase*>(found.first()))
            return phrase->GetPlainText(true);
        if (auto* variable = dynamic_cast<TVekVariable*>(found.first()))
            return variable->AsText();
        return std::nullopt;
    };
    h.ShowForm = [](TFormModel& form) { return RunFillInForm(form); };
    h.ShowChoiceMenu = [&W](TExPopupMenu& menu) { return W.Popup.ShowChoiceMenu(menu); };
    h.CaretRect = [&W] {
        QRect caret;
        GetCaretRect(Desktop().Windows().ForegroundWindow(), W.Settings.CaretSearchMode, caret);
        return caret;
    };
    return h;
}

class TMainWndMacroExpander final : public TPhraseExpander {
public:
    explicit TMainWndMacroExpander(TvekMWnd4& W) : fInterpreter(mainWndMacroHost(W), &W)
    {
        // What the clipboard paste saved is put back at the end of every expansion.
        SetMacroClipboardRestore([](bool force) { RestoreClipboard(force); });
    }
    ~TMainWndMacroExpander() override { SetMacroClipboardRestore({}); }

    TMacroInterpreter& Interpreter() { return fInterpreter; }

    void ParseMacros(int Depth, const QString& Text, std::uint8_t OutputMode, TSimRec* Sim,
                     const QString& ParentKeyword, bool UpperFirst, std::uint8_t PasteFlag, const QString& Suffix,
                     const QString& Prefix, bool IsHTML, QString& Result) override
    {
        TParseMacrosArgs a;
        a.Depth = Depth;
        a.OutputMode = OutputMode;
        a.Sim = Sim;
        a.ParentKeyword = ParentKeyword;
        a.UpperFirst = UpperFirst;
        a.PasteFlag = PasteFlag;
        a.Suffix = Suffix;
        a.Prefix = Prefix;
        a.IsHTML = IsHTML;
        fInterpreter.ParseMacros(Text, a, Result);
    }
    QString ExpandPlainText(const QString& Text) override { return fInterpreter.ExpandPlainTextMacros(Text); }
    QString ExpandRichText(const QString& RTF) override { return fInterpreter.ExpandRichTextMacros(RTF); }
    QByteArray ExpandHTMLText(const QByteArray& HTML) override { return fInterpreter.ExpandHTMLTextMacros(HTML); }

    void BeginExpansion() override { ResetMacroState(nullptr); }
    void EndExpansion() override { EndMacroExpansion(); }
    TDeliveryCounters& Counters() override { return MacroState(); }

    bool ReadPhraseDocument(const QByteArray& Bytes, TPhraseDocumentText& Document) override
    {
        if (!IsOdtBytes(Bytes))
            return false;
        const TDocumentText doc = ReadOdtBytes(Bytes);
        Document.Text = doc.Text;
        Document.Html = doc.Html;
        Document.Error = doc.Error;
        return true;
    }
    TValueJob ServiceValueJob(const QString& Keyword, const QString& Arguments, int LimitMs, QString& Why) override
    {
        if (Keyword == u"adldap")
            return AdLdapValueJob(Arguments, Why);
        return WebCommandValueJob(Keyword, Arguments, LimitMs, Why);
    }

    void InputChanged(std::uint16_t Key) override { EventMonitor().DoInputChanged(Key); }
    void CharsChanged(const QString& Chars) override { EventMonitor().DoCharsChanged(Chars); }
    void WindowChanged(const QString& AppExe, const QString& Title) override
    {
        EventMonitor().DoWndChanged(AppExe, Title);
    }

private:
    TMacroInterpreter fInterpreter;
};

} // namespace

void InstallMacroExpander(TvekMWnd4& W)
{
    W.Input.SetPhraseExpander(nullptr); // one clipboard restore at a time
    W.Input.SetPhraseExpander(std::make_unique<TMainWndMacroExpander>(W));
}

TMacroInterpreter& WindowMacros(TvekMWnd4& W)
{
    auto* expander = dynamic_cast<TMainWndMacroExpander*>(W.Input.PhraseExpander());
    if (!expander) {
        InstallMacroExpander(W);
        expander = static_cast<TMainWndMacroExpander*>(W.Input.PhraseExpander());
    }
    return expander->Interpreter();
}
