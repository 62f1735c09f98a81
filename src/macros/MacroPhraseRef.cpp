#include "macros/MacroPhraseRef.h"

#include "core/GenFuncU.h"
#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "input/ExPopupMenu.h"
#include "input/MainSettings.h"
#include "input/MainWnd.h"
#include "macros/MacroInterpreter.h"
#include "macros/MacroScan.h"
#include "macros/Macros.h"

#include <QCoreApplication>
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QElapsedTimer>
#include <algorithm>

namespace {

TVekMainFile*& LibrarySlot()
{
    static TVekMainFile* library = nullptr;
    return library;
}

bool IsFolder(TCustomVekData* d)
{
    return dynamic_cast<TCustomVekFolder*>(d) != nullptr;
}

// The text of an item by result kind; a variable's value without advancing it.
QString ItemText(TCustomVekData* d, int resultType)
{
    if (auto* v = dynamic_cast<TVekVariable*>(d))
        return QString::number(v->Value());
    if (auto* p = dynamic_cast<TVekPhrase*>(d)) {
        if (resultType == MacroResultRich)
            return p->RichText();
        if (resultType == MacroResultHTML)
            return p->HTMLText();
        return p->GetPlainText(true);
    }
    if (auto* c = dynamic_cast<TCustomVekPhrase*>(d))
        return c->AsText();
    return QString();
}

// Index N-1 of Count, the last when N exceeds it, or a random one.
int PickIndex(TMacroContext& ctx, int count, int choice)
{
    if (choice == MacroChoiceRandom)
        return int(ctx.Random(std::uint32_t(count)));
    return std::min(choice, count) - 1;
}

void LogLine(TMacroContext& ctx, const QString& text)
{
    ctx.Log(0, text);
}

// Every "-content" written in the setphrase commands of the text being expanded is
// empty: only then does an empty content delete a phrase.
bool ContentWrittenEmpty(TMacroContext& ctx)
{
    TMacroFrame* frame = ctx.Frame();
    if (!frame || !frame->Text)
        return false;
    const QString& text = *frame->Text;
    bool any = false;
    for (const MacroScan::TOpener& c : MacroScan::FindAllCommands(text)) {
        if (c.Close < 0)
            continue;
        const MacroScan::TCommandParts parts = MacroScan::SplitCommand(text, c.Open, c.Close);
        if (parts.Keyword.compare(QLatin1String("setphrase"), Qt::CaseInsensitive) != 0)
            continue;
        any = true;
        if (!ParseSetPhraseOptions(parts.Arguments).at(2).isEmpty())
            return false;
    }
    return any;
}

} // namespace

void SetMacroPhraseLibrary(TVekMainFile* library)
{
    LibrarySlot() = library;
}

TVekMainFile* MacroPhraseLibrary(TMacroContext& ctx)
{
    if (TvekMWnd4* wnd = ctx.Window())
        if (wnd->PhraseData)
            return wnd->PhraseData;
    return LibrarySlot();
}

QString MacroMsgBox(TMacroContext& ctx, const QString& keyword, const QString& arguments)
{
    TMacroState& st = ctx.State();
    st.MacroError = 0;
    if (arguments.isEmpty())
        return QString();
    const QString k = keyword.toLower();
    if (k == u"insert" || k == u"phrase" || k == u"var")
        return arguments;
    if (k != u"msgbox")
        return QString();

    const TMacroOptions o = ScanMacroOptions(
        arguments, {QStringLiteral("-head"), QStringLiteral("-text"), QStringLiteral("-yes"),
                    QStringLiteral("-no"), QStringLiteral("-ok"), QStringLiteral("-cancel"),
                    QStringLiteral("-defaultno"), QStringLiteral("-defaultcancel")});
    const QString& head = o.Value(0);
    const QString& text = o.Value(1);
    const QString& yes = o.Value(2);
    const QString& no = o.Value(3);
    const QString& ok = o.Value(4);
    const QString& cancel = o.Value(5);
    const bool hasCancel = o.Has(5);
    const bool defaultNo = o.Has(6);
    const bool defaultCancel = o.Has(7);

    int flags = mbOK;
    if (!yes.isEmpty() || !no.isEmpty()) {
        if (hasCancel) {
            flags = mbYesNoCancel;
            if (defaultNo)
                flags |= mbDefButton2;
            else if (defaultCancel)
                flags |= mbDefButton3;
        } else {
            flags = mbYesNo;
            if (defaultNo)
                flags |= mbDefButton2;
        }
    } else if (hasCancel) {
        flags = mbOKCancel;
        if (defaultCancel)
            flags |= mbDefButton2;
    }

    TMacroHost& host = ctx.Host();
    QString shownText = text.left(10000);
    QString shownHead = head.left(10000);
    if (!host.DialogOrigin.isEmpty()) {
        shownHead = SafeFormat(ctx.Text(3141), {shownHead});
        shownText = host.DialogOrigin + QStringLiteral("\r\n\r\n") + shownText;
    }
    if (host.BeginDialog)
        host.BeginDialog();
    const int answer = ShowMessageBox(shownText, shownHead, flags);
    if (host.EndDialog)
        host.EndDialog();

    switch (answer) {
    case mrOk: return ok;
    case mrYes: return yes;
    case mrNo: return no;
    default:
        if (cancel.isEmpty())
            st.MacroError = MacroErrCancelled;
        return cancel;
    }
}

namespace {

TCustomVekData* choosePhraseOf(TMacroContext& ctx, int& delay, const QList<TVekData*>& list, int resultType,
                               int choice)
{
    TMacroState& st = ctx.State();
    st.MacroResult.clear();
    if (list.isEmpty()) {
        delay = 0;
        st.MacroError = MacroErrNotAvailable;
        return nullptr;
    }
    const bool several = list.size() > 1 || IsFolder(list.first());
    if ((choice == MacroChoiceRandom || choice > 0) && several) {
        delay = 0;
        TCustomVekData* item = list.at(PickIndex(ctx, int(list.size()), choice));
        if (auto* folder = dynamic_cast<TCustomVekFolder*>(item)) {
            const int count = folder->Count();
            item = nullptr;
            if (count > 0) {
                const int index = PickIndex(ctx, count, choice);
                TCustomVekData* child = folder->FirstChild();
                for (int i = 0; child && i < index; ++i)
                    child = child->NextData();
                item = child;
            }
        }
        if (!dynamic_cast<TCustomVekPhrase*>(item)) {
            st.MacroError = MacroErrNotAvailable;
            return nullptr;
        }
        st.MacroResult = ItemText(item, resultType);
        return item;
    }
    if (several) {
        TMacroHost& host = ctx.Host();
        if (!host.ShowChoiceMenu) {
            delay = 0;
            st.MacroError = MacroErrNotAvailable;
            LogLine(ctx, QStringLiteral("Phrase choice menu not available (%1 items)\r\nErrorCode: #%2")
                             .arg(list.size())
                             .arg(MacroErrNotAvailable));
            return nullptr;
        }
        if (delay > 0 && host.Wait)
            host.Wait(delay);
        // Consecutive choice menus of one phrase are spaced.
        delay = NextChoiceMenuDelayMs;
        if (host.BeginDialog)
            host.BeginDialog();
        TExPopupMenu menu;
        if (list.size() == 1) {
            auto* folder = static_cast<TCustomVekFolder*>(static_cast<TCustomVekData*>(list.first()));
            for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
                AddPhraseMenuItem(c, menu.Items(), false);
        } else {
            for (TVekData* d : list)
                AddPhraseMenuItem(d, menu.Items(), true);
        }
        TCustomVekData* chosen = nullptr;
        if (menu.Items()->ChildCount() == 0) {
            st.MacroError = MacroErrEmptyMenu;
        } else if (TExMenuItem* entry = host.ShowChoiceMenu(menu)) {
            // An empty folder's entry can be clicked too: it names nothing to insert.
            chosen = dynamic_cast<TCustomVekPhrase*>(static_cast<TCustomVekData*>(entry->Data));
            if (chosen)
                st.MacroResult = ItemText(chosen, resultType);
            else
                st.MacroError = MacroErrNotAvailable;
        } else {
            st.MacroError = MacroErrCancelled;
        }
        if (host.EndDialog)
            host.EndDialog();
        return chosen;
    }
    TCustomVekData* item = list.first();
    delay = 0;
    if (!dynamic_cast<TCustomVekPhrase*>(item)) {
        st.MacroError = MacroErrNotAvailable;
        return nullptr;
    }
    st.MacroResult = ItemText(item, resultType);
    return item;
}

} // namespace

TCustomVekData* ChoosePhrase(TMacroContext& ctx, int& delay, const QList<TVekData*>& list,
                             int resultType, int choice)
{
    TCustomVekData* item = choosePhraseOf(ctx, delay, list, resultType, choice);
    const auto& allowed = ctx.Host().PhraseAllowed;
    if (item && allowed && !allowed(item)) {
        TMacroState& st = ctx.State();
        st.MacroResult.clear();
        st.MacroError = MacroErrCancelled;
        LogLine(ctx, QStringLiteral("Phrase refused: %1\r\nErrorCode: #%2").arg(item->Description()).arg(MacroErrCancelled));
        return nullptr;
    }
    return item;
}

void AddPhraseMenuItem(TCustomVekData* item, TExMenuItem* parent, bool atTop)
{
    auto* folder = dynamic_cast<TCustomVekFolder*>(item);
    if (folder && !folder->ShowInPopup())
        return;
    if (!folder && !dynamic_cast<TCustomVekPhrase*>(item))
        return;
    QString caption = item->Description();
    caption.replace(u'&', QLatin1String("&&"));
    TExMenuItem* entry = TExMenuItem::NewExMenuItem(0, caption);
    entry->Data = item;
    if (folder || !atTop)
        parent->Add(entry);
    else
        parent->InsertAfter(nullptr, entry);
    if (folder)
        for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
            AddPhraseMenuItem(c, entry, false);
}

QString HTMLBodyOf(const QString& html)
{
    const qsizetype open = html.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    if (open < 0)
        return html;
    const qsizetype start = html.indexOf(u'>', open);
    if (start < 0)
        return html;
    qsizetype end = html.indexOf(QLatin1String("</body"), start, Qt::CaseInsensitive);
    if (end < 0)
        end = html.size();
    return html.mid(start + 1, end - start - 1);
}

void MacroInsertStep(TMacroContext& ctx, const QString& keyword, const QString& arguments)
{
    QElapsedTimer timer;
    timer.start();
    TMacroState& st = ctx.State();
    const QString answer = MacroMsgBox(ctx, keyword, arguments);
    if (st.MacroError == MacroErrCancelled) {
        ctx.CancelInsertion();
        return;
    }
    const QStringList o = ParseInsertOptions(answer);
    const QString& autotext = o.at(0);
    int choice = MacroChoiceAsk;
    if (o.at(1) == u"1") {
        choice = MacroChoiceRandom;
    } else {
        bool isNumber = false;
        const int n = o.at(4).toInt(&isNumber);
        choice = isNumber ? n : MacroChoiceAsk;
    }
    const bool inherit = o.at(2) == u"1";
    bool html = o.at(3) == u"1";
    TMacroFrame* frame = ctx.Frame();
    const std::uint8_t mode = frame ? frame->OutputMode : MacroOutCollect;
    if (frame && mode == MacroOutCollect &&
        (frame->ParentKeyword == u"mail" || frame->ParentKeyword == u"email") && frame->Text &&
        frame->Text->contains(QLatin1String(" -html")))
        html = true;

    TVekMainFile* library = MacroPhraseLibrary(ctx);
    if (library) {
        TCustomVekData* item = nullptr;
        bool found = false;
        if (inherit) {
            for (qsizetype i = 0; i < st.InheritAutotexts.size(); ++i) {
                if (CompareTextInvariant(st.InheritAutotexts.at(i), autotext) == 0) {
                    item = st.InheritItems.value(i);
                    found = true;
                    break;
                }
            }
        }
        if (!found) {
            QList<TVekData*> list;
            library->FindAutotext(autotext, &list, true);
            int delay = 0;
            if (mode == MacroOutKeys)
                delay = std::clamp(4 * st.TypedCharCount, 40, 1200);
            st.TypedCharCount = 0;
            item = ChoosePhrase(ctx, delay, list, MacroResultPlain, choice);
            if (inherit) {
                st.InheritAutotexts << autotext;
                st.InheritItems << item;
            }
        }
        if (item) {
            if (mode == MacroOutCollect) {
                QString text;
                if (auto* v = dynamic_cast<TVekVariable*>(item)) {
                    text = v->AsText(); // the value, then advanced
                } else if (auto* p = dynamic_cast<TVekPhrase*>(item)) {
                    const QString h = html ? p->HTMLText() : QString();
                    text = h.isEmpty() ? ctx.ExpandPhrase(p->GetPlainText(true))
                                       : ctx.ExpandPhrase(HTMLBodyOf(h), true);
                } else if (auto* c = dynamic_cast<TCustomVekPhrase*>(item)) {
                    text = ctx.ExpandPhrase(c->AsText());
                }
                if (frame && frame->Result)
                    *frame->Result += text;
            } else {
                auto* phrase = dynamic_cast<TCustomVekPhrase*>(item);
                if (phrase)
                    ctx.ExpandInsertion(phrase->AsText(), mode, frame ? frame->PasteFlag : 0);
            }
        } else if (st.MacroError == MacroErrCancelled) {
            ctx.CancelInsertion();
            return;
        }
    }
    ctx.Log(0, QStringLiteral("Insert %1 parse time: %2").arg(autotext).arg(timer.elapsed()));
}

bool SetMacroVariable(TVekMainFile* library, const QString& var, const QString& value,
                      const QString& inc)
{
    if (!library)
        return false;
    QList<TVekData*> list;
    library->FindAutotext(var, &list, true);
    for (TVekData* d : list) {
        auto* v = dynamic_cast<TVekVariable*>(d);
        if (!v)
            continue;
        bool ok = false;
        if (!value.isEmpty()) {
            const int n = value.trimmed().toInt(&ok);
            v->SetValue(ok ? n : 0);
        }
        if (!inc.isEmpty()) {
            const int n = inc.trimmed().toInt(&ok);
            v->SetIncrement(ok ? n : 1);
        }
        return true;
    }
    return false;
}

bool SetMacroPhrase(TMacroContext& ctx, TVekMainFile* library, const QString& folder,
                    const QString& description, const QString& content, const QString& autotext,
                    bool contentWrittenEmpty)
{
    if (!library)
        return false;
    TCustomVekData* existing = autotext.isEmpty() ? nullptr : library->Find(autotext);
    if (existing) {
        auto* phrase = dynamic_cast<TVekPhrase*>(existing);
        if (!phrase) {
            LogLine(ctx, QStringLiteral("setphrase: \"%1\" is no phrase; nothing changed").arg(autotext));
            return false;
        }
        if (!content.isEmpty()) {
            phrase->SetDescription(description);
            phrase->SetData(content, QString(), QString(), nullptr, nullptr, QString(), QString(),
                            QString());
            phrase->SaveAllSQL();
            return true;
        }
        if (!contentWrittenEmpty) {
            LogLine(ctx, QStringLiteral("setphrase: the content for \"%1\" came out empty; the phrase is kept")
                             .arg(autotext));
            return false;
        }
        LogLine(ctx, QStringLiteral("setphrase: phrase \"%1\" (%2) deleted")
                         .arg(autotext, phrase->Description()));
        return phrase->Delete(false);
    }
    if (content.isEmpty())
        return false;
    TCustomVekData* target = folder.isEmpty() ? nullptr : library->Find(folder);
    if (!target)
        target = library->GetMainFile();
    auto* parent = dynamic_cast<TCustomVekFolder*>(target);
    if (!parent) {
        LogLine(ctx, QStringLiteral("setphrase: \"%1\" is no folder; nothing created").arg(folder));
        return false;
    }
    auto* phrase = dynamic_cast<TVekPhrase*>(
        parent->InsertNew(nullptr, VekDataTypes::Phrase, description, GetWindowsUserName(), true));
    if (!phrase) {
        LogLine(ctx, QStringLiteral("setphrase: no phrase may be created in \"%1\"").arg(parent->Description()));
        return false;
    }
    phrase->SetAutotext(autotext);
    phrase->SetData(content, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
    phrase->SaveAllSQL();
    return true;
}

bool ExplodeMacroItems(TMacroContext& ctx, TVekMainFile* library, const QString& folder,
                       const QStringList& items)
{
    if (!library)
        return false;
    TCustomVekData* target = nullptr;
    if (!folder.isEmpty()) {
        target = library->Find(folder);
        if (!target) {
            auto* file = dynamic_cast<TCustomVekFolder*>(library->GetMainFile());
            if (!file)
                return false;
            auto* created = dynamic_cast<TVekData*>(file->InsertNew(
                nullptr, VekDataTypes::Folder, CleanControlChars(folder), GetWindowsUserName(), true));
            if (!created) {
                LogLine(ctx, QStringLiteral("explode: no folder may be created for \"%1\"").arg(folder));
                return false;
            }
            created->SetAutotext(folder);
            created->SaveAllSQL();
            target = created;
        }
    } else {
        target = library->GetMainFile();
    }
    auto* parent = dynamic_cast<TCustomVekFolder*>(target);
    if (!parent) {
        LogLine(ctx, QStringLiteral("explode: \"%1\" is no folder; nothing created").arg(folder));
        return false;
    }
    bool changed = false;
    for (const QString& item : items) {
        auto* phrase = dynamic_cast<TVekPhrase*>(parent->InsertNew(
            nullptr, VekDataTypes::Phrase, CleanControlChars(item), GetWindowsUserName(), true));
        if (!phrase) {
            LogLine(ctx, QStringLiteral("explode: no phrase may be created in \"%1\"").arg(parent->Description()));
            return changed;
        }
        phrase->SetData(item, QString(), QString(), nullptr, nullptr, QString(), QString(), QString());
        phrase->SaveAllSQL();
        changed = true;
    }
    return changed;
}

void MacroSetVarStep(TMacroContext& ctx, const QString&, const QString& arguments)
{
    const QStringList o = ParseSetVarOptions(arguments);
    SetMacroVariable(MacroPhraseLibrary(ctx), o.at(0), o.at(1), o.at(2));
}

void MacroSetPhraseStep(TMacroContext& ctx, const QString&, const QString& arguments)
{
    const QStringList o = ParseSetPhraseOptions(arguments);
    SetMacroPhrase(ctx, MacroPhraseLibrary(ctx), o.at(0), o.at(1), o.at(2), o.at(3),
                   o.at(2).isEmpty() && ContentWrittenEmpty(ctx));
}

void MacroExplodeStep(TMacroContext& ctx, const QString&, const QString& arguments)
{
    const TExplodeOptions o = ParseExplodeOptions(arguments);
    ExplodeMacroItems(ctx, MacroPhraseLibrary(ctx), o.Folder, o.Items);
}

QString FontToStr(const QFont& font)
{
    TPopupFontSpec spec;
    spec.Name = font.family();
    spec.SetPointSize(font.pointSize());
    spec.Bold = font.bold();
    spec.Italic = font.italic();
    spec.Underline = font.underline();
    return PopupFontText(spec);
}

void StrToFont(QFont& font, const QString& text)
{
    TPopupFontSpec spec;
    spec.Name = font.family();
    spec.SetPointSize(std::max(1, font.pointSize()));
    const int height = spec.Height;
    if (!ApplyPopupFontText(spec, text))
        return;
    font.setFamily(spec.Name);
    if (font.pointSize() > 0 || spec.Height != height)
        font.setPointSize(spec.PointSize());
    font.setBold(spec.Bold);
    font.setItalic(spec.Italic);
    font.setUnderline(spec.Underline);
}

void RegisterPhraseRefMacroSteps()
{
    RegisterMacroStep(TVekMacroType::mtInsert, u"", &MacroInsertStep);
    RegisterMacroStep(TVekMacroType::mtInline, u"setvar", &MacroSetVarStep);
    RegisterMacroStep(TVekMacroType::mtInline, u"setphrase", &MacroSetPhraseStep);
    RegisterMacroStep(TVekMacroType::mtInline, u"explode", &MacroExplodeStep);
}

// Registered once the application object exists, when every table of the program
// has been initialised (registering during static initialisation would depend on
// the order in which the linker placed the object files).
Q_COREAPP_STARTUP_FUNCTION(RegisterPhraseRefMacroSteps)
