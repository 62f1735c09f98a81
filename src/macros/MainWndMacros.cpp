// The main window's side of the macro language: its interpreter, wired to the
// window's output routines, hook messages, settings, dialogs and phrase library.

#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "input/CaretPos.h"
#include "input/ClipboardUtils.h"
#include "input/KeyBd.h"
#include "input/MainWnd.h"
#include "macros/MacroForm.h"
#include "macros/MacroInterpreter.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"
#include "platform/Desktop.h"

#include <QCoreApplication>
#include <utility>

namespace {

void deleteInterpreter(TMacroInterpreter* p)
{
    delete p;
}

TVekData* execItem(TCustomVekData* item)
{
    return dynamic_cast<TVekData*>(item);
}

} // namespace

TMacroInterpreter& TvekMWnd4::Macros()
{
    if (fMacros)
        return *fMacros;
    TMacroHost h;
    h.Wait = [this](int ms) {
        // Window and hook messages keep being handled while the target catches up. Esc
        // (the paste cancelled) ends the wait at once, and so does the end of the
        // insertion's time budget, which stops the insertion.
        IClock& clock = Desktop().Clock();
        const qint64 end = clock.TickCount() + ms;
        for (qint64 now = clock.TickCount(); now < end && !Input.fPasteCanceled; now = clock.TickCount()) {
            if (Input.InsertDeadline > 0 && now >= Input.InsertDeadline) {
                DoLog(QStringLiteral("The insertion ran out of its time and was stopped"), lmGeneral, true);
                SetPasteCanceled(true);
                break;
            }
            QCoreApplication::processEvents();
            clock.Sleep(int(std::min<qint64>(10, end - now)));
        }
    };
    h.Log = [this](int type, const QString& text) { DoLog(text, type, true); };
    h.PasteByClipboard = [this](const QString& text, std::uint8_t flag) {
        return PasteByClipboard(text, flag);
    };
    h.PasteKeyByKey = [this](const QString& text, std::uint8_t flag, bool extra) {
        return PasteKeyByKey(text, flag, extra);
    };
    h.DeliveryArrived = [this] { return std::exchange(Input.DeliveryArrived, true); };
    h.BlockKeyboard = [](bool hold) { PostHookMessage(WM_BLOCKKEYBORD, hold ? 1 : 0); };
    h.PasteCanceled = [this] { return Input.fPasteCanceled; };
    h.SetPasteCanceled = [this](bool v) { SetPasteCanceled(v); };
    h.KeyDelay = [this] { return std::uint32_t(std::max(0, Settings.KeyDelay)); };
    h.SetKeyDelay = [this](std::uint32_t v) { Settings.KeyDelay = int(std::min<std::uint32_t>(v, INT_MAX)); };
    h.KeyExtraInfo = [this] { return Settings.doKeyExtraInfo; };
    h.Text = [](int number) { return FTLanguage().TranslateStr(number); };
    h.ErrorNoticeEnabled = [] { return IsNoticeEnabled(3); };
    h.ShowErrorNotice = [](const QString& text) { ShowNoticeEx(3, text); };
    h.ShowMessage = [](const QString& text) {
        ShowMessageBox(text, QCoreApplication::applicationName(), mbOK);
    };
    h.BeginDialog = [] { NotifyMacroWindowShow(); };
    h.EndDialog = [] { NotifyMacroWindowHide(); };
    h.LastExecAutotext = [this] {
        TVekData* d = execItem(MacroExecItem);
        return d ? d->LastExecAutotext() : QString();
    };
    h.LastExecPrefix = [this] {
        TVekData* d = execItem(MacroExecItem);
        return d ? d->LastExecPrefix() : QString();
    };
    h.LastExecPostfix = [this] {
        TVekData* d = execItem(MacroExecItem);
        return d ? d->LastExecPostfix() : QString();
    };
    h.ResolveAutotext = [this](const QString& autotext) -> std::optional<QString> {
        if (!PhraseData)
            return std::nullopt;
        QList<TVekData*> found;
        PhraseData->FindAutotext(autotext, &found, true);
        if (found.size() != 1)
            return std::nullopt;
        if (auto* phrase = dynamic_cast<TVekPhrase*>(found.first()))
            return phrase->GetPlainText(true);
        if (auto* variable = dynamic_cast<TVekVariable*>(found.first()))
            return variable->AsText();
        return std::nullopt;
    };
    h.ShowForm = [](TFormModel& form) { return RunFillInForm(form); };
    h.ShowChoiceMenu = [this](TExPopupMenu& menu) { return ShowChoiceMenu(menu); };
    h.CaretRect = [this] {
        QRect caret;
        GetCaretRect(Desktop().Windows().ForegroundWindow(), Settings.CaretSearchMode, caret);
        return caret;
    };
    fMacros = {new TMacroInterpreter(std::move(h), this), &deleteInterpreter};
    SetMacroClipboardRestore([](bool force) { RestoreClipboard(force); });
    return *fMacros;
}

void TvekMWnd4::ParseMacros(int Depth, const QString& Text, std::uint8_t OutputMode, TSimRec* Sim,
                            const QString& ParentKeyword, bool UpperFirst, std::uint8_t PasteFlag,
                            const QString& Suffix, const QString& Prefix, bool IsHTML, QString& Result)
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
    Macros().ParseMacros(Text, a, Result);
}

QString TvekMWnd4::ExpandPlainTextMacros(const QString& Text)
{
    return Macros().ExpandPlainTextMacros(Text);
}

QString TvekMWnd4::ExpandRichTextMacros(const QString& RTF)
{
    return Macros().ExpandRichTextMacros(RTF);
}

QByteArray TvekMWnd4::ExpandHTMLTextMacros(const QByteArray& HTML)
{
    return Macros().ExpandHTMLTextMacros(HTML);
}
