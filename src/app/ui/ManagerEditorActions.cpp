#include "app/ui/ManagerEditorActions.h"

#include "app/EditorCommands.h"
#include "app/ManagerActions.h"
#include "app/ui/ManagerWindow.h"
#include "app/ui/frames/EditorFrames.h"
#include "app/ui/frames/GutterMemo.h"
#include "app/ui/frames/PhraseFrame.h"
#include "app/ui/frames/SWFrames.h"
#include "app/ui/frames/VekFrame.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "input/MainWnd.h"
#include "macros/ui/MacroHighlighter.h"
#include "macros/ui/MacroInsertDialog.h"
#include "model/VekMainFile.h"

#include <QAction>
#include <QMenu>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

TManagerEditorActions::TManagerEditorActions(TManagerWindow* Window) : QObject(Window), fWindow(Window)
{
    User = [this] {
        TUserIdentity u{GetWindowsUserName(), GetWorkgroupName(), GetUserGroups()};
        // The phrase data's user is the one whom their checks know (also the root user).
        if (TvekMWnd4* w = fWindow->PhraseWindow(); w && w->PhraseData) {
            u.Name = w->PhraseData->UserName();
            u.Groups = w->PhraseData->UserGroups();
        }
        return u;
    };
    const auto on = [this](const char* Name, auto F) {
        if (QAction* a = fWindow->Action(QLatin1String(Name)))
            connect(a, &QAction::triggered, this, F);
    };
    on("SynAct", [this] {
        SetSyntax(!fSyntax);
        fWindow->RefreshControls();
    });
    on("FontBiggerAct", [this] { StepFont(1); });
    on("FontSmallerAct", [this] { StepFont(-1); });
    on("FontDefaultAct", [this] { StepFont(0); });
    on("EditMacroAct", [this] { EditMacroAtCaret(); });
    // A snippet converted by its frame shows another view: the entries follow it.
    on("PlainAct", [this] { fWindow->RefreshControls(); });
    on("RTFAct", [this] { fWindow->RefreshControls(); });
    on("PrivateAllAct", [this] { SetPrivacy(TPrivacy::All); });
    on("PrivateGroupAct", [this] { SetPrivacy(TPrivacy::Workgroup); });
    on("PrivateMeAct", [this] { SetPrivacy(TPrivacy::Me); });

    // The Macros menu's clipboard entry opens the three clipboard commands.
    fClipboardMenu = new QMenu(fWindow);
    fClipboardMenu->setObjectName(QStringLiteral("MacroClbMenu"));
    auto* macros = fWindow->findChild<QMenu*>(QStringLiteral("MacrosMenu"));
    for (const char* n : {"MacroClbCopyAct", "MacroClbInsertAct", "MacroClbSetAct"})
        if (QAction* a = fWindow->Action(QLatin1String(n))) {
            if (macros)
                macros->removeAction(a);
            fClipboardMenu->addAction(a);
        }
    if (QAction* clb = fWindow->Action(QStringLiteral("MacroClbAct")))
        clb->setMenu(fClipboardMenu);
    if (auto* tool = fWindow->findChild<QAction*>(QStringLiteral("MacroClbActTool"))) {
        tool->setMenu(fClipboardMenu);
        for (auto* bar : fWindow->findChildren<QToolBar*>())
            if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(tool)))
                button->setPopupMode(QToolButton::InstantPopup);
    }

    // The edit entry follows the caret, a moment after it settled.
    fCaretTimer.setSingleShot(true);
    fCaretTimer.setInterval(150);
    connect(&fCaretTimer, &QTimer::timeout, this, [this] { UpdateEditMacro(); });
    const auto watch = [this](QObject* Editor) {
        if (auto* rich = qobject_cast<QTextEdit*>(Editor))
            connect(rich, &QTextEdit::cursorPositionChanged, &fCaretTimer, qOverload<>(&QTimer::start));
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(Editor))
            connect(plain, &QPlainTextEdit::cursorPositionChanged, &fCaretTimer, qOverload<>(&QTimer::start));
    };
    if (auto* p = qobject_cast<TPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::Phrase)))
        watch(p->RichMemo);
    if (auto* s = qobject_cast<TSWPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::SWData))) {
        watch(s->Memo);
        watch(s->RichMemo);
        s->Memo->setFont([&] {
            QFont f = s->Memo->font();
            f.setPointSize(MemoDefaultFontSize);
            return f;
        }());
    }
    if (auto* edit = fWindow->findChild<QMenu*>(QStringLiteral("EditMenu")))
        connect(edit, &QMenu::aboutToShow, this, [this] { UpdateEditMacro(); });
}

TPhraseFrame* TManagerEditorActions::ShownPhraseFrame() const
{
    auto* f = qobject_cast<TPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::Phrase));
    return f && fWindow->LastVisibleData() == VekDataTypes::Phrase && f->curData ? f : nullptr;
}

TSWPhraseFrame* TManagerEditorActions::ShownSnippetFrame() const
{
    auto* f = qobject_cast<TSWPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::SWData));
    return f && fWindow->LastVisibleData() == VekDataTypes::SWData && f->curData ? f : nullptr;
}

QTextDocument* TManagerEditorActions::ShownDocument(int* Caret, bool* Writable) const
{
    if (TPhraseFrame* p = ShownPhraseFrame()) {
        *Caret = p->RichMemo->textCursor().position();
        *Writable = p->ContentEditable() && !p->RichMemo->isReadOnly();
        return p->RichMemo->document();
    }
    if (TSWPhraseFrame* s = ShownSnippetFrame(); s && s->Supported()) {
        if (s->ViewMode() == 0) {
            *Caret = s->Memo->textCursor().position();
            *Writable = !s->Memo->isReadOnly();
            return s->Memo->document();
        }
        if (s->ViewMode() == 1) {
            *Caret = s->RichMemo->textCursor().position();
            *Writable = !s->RichMemo->isReadOnly();
            return s->RichMemo->document();
        }
    }
    return nullptr;
}

bool TManagerEditorActions::MacroAtCaret() const
{
    int caret = 0;
    bool writable = false;
    QTextDocument* doc = ShownDocument(&caret, &writable);
    return doc && writable && ::MacroAtCaret(doc->toPlainText(), caret).Valid();
}

void TManagerEditorActions::UpdateEditMacro()
{
    if (QAction* a = fWindow->Action(QStringLiteral("EditMacroAct")))
        a->setEnabled(MacroAtCaret());
}

void TManagerEditorActions::FillContext(TActionContext& C) const
{
    C.Syntax = fSyntax;
    int caret = 0;
    bool writable = false;
    if (ShownPhraseFrame()) {
        C.Editor = TShownEditor::Phrase;
    } else if (TSWPhraseFrame* s = ShownSnippetFrame()) {
        C.Editor = TShownEditor::Snippet;
        C.SnippetView = s->ViewMode();
        C.SnippetSupported = s->Supported();
    }
    if (QTextDocument* doc = ShownDocument(&caret, &writable)) {
        C.EditorWritable = writable;
        C.MacroAtCaret = writable && ::MacroAtCaret(doc->toPlainText(), caret).Valid();
    } else if (TSWPhraseFrame* s = ShownSnippetFrame()) {
        // A snippet whose content cannot be shown may still change its other fields.
        C.EditorWritable = s->DoEnabled;
    }
}

void TManagerEditorActions::SetSyntax(bool On)
{
    fSyntax = On;
    if (auto* p = qobject_cast<TPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::Phrase)); p && p->MacroHighlighter)
        p->MacroHighlighter->SetColouring(On);
    if (auto* s = qobject_cast<TSWPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::SWData)); s && s->Highlighter)
        s->Highlighter->SetColouring(On);
}

void TManagerEditorActions::StepFont(int Step)
{
    auto* s = qobject_cast<TSWPhraseFrame*>(fWindow->EditorFrame(VekDataTypes::SWData));
    if (!s)
        return;
    QFont f = s->Memo->font();
    f.setPointSize(StepMemoFontSize(f.pointSize(), Step));
    s->Memo->setFont(f);
}

bool TManagerEditorActions::EditMacroAtCaret()
{
    int caret = 0;
    bool writable = false;
    QTextDocument* doc = ShownDocument(&caret, &writable);
    if (!doc || !writable)
        return false;
    const TCaretMacro macro = ::MacroAtCaret(doc->toPlainText(), caret);
    if (!macro.Valid())
        return false;
    const QString answer = RunInsertDialog ? RunInsertDialog(macro.Row, macro.Arguments)
                                           : RunMacroInsertDialog(macro.Row, macro.Arguments, fWindow);
    if (answer.isEmpty())
        return false;
    // The dialog may have let the text change meanwhile: only the command as it was goes.
    const QString text = doc->toPlainText();
    if (ReplaceCaretMacro(text, macro, QStringLiteral("x")) == text)
        return false;
    QTextCursor c(doc);
    c.setPosition(int(macro.Start));
    c.setPosition(int(macro.Start + macro.Length), QTextCursor::KeepAnchor);
    c.insertText(answer);
    // The caret stays where it was, inside the new command when it stood in the old one.
    const int moved = std::min(caret, int(macro.Start + answer.size()));
    if (TPhraseFrame* p = ShownPhraseFrame()) {
        QTextCursor at = p->RichMemo->textCursor();
        at.setPosition(moved);
        p->RichMemo->setTextCursor(at);
        p->RichMemo->setFocus();
    } else if (TSWPhraseFrame* s = ShownSnippetFrame()) {
        QWidget* editor = s->ViewMode() == 0 ? static_cast<QWidget*>(s->Memo) : s->RichMemo;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) {
            QTextCursor at = plain->textCursor();
            at.setPosition(moved);
            plain->setTextCursor(at);
        } else if (auto* rich = qobject_cast<QTextEdit*>(editor)) {
            QTextCursor at = rich->textCursor();
            at.setPosition(moved);
            rich->setTextCursor(at);
        }
        editor->setFocus();
    }
    UpdateEditMacro();
    return true;
}

void TManagerEditorActions::SetPrivacy(TPrivacy Kind)
{
    const QList<TCustomVekData*> selected = fWindow->SelectedItems();
    if (selected.isEmpty() || !fWindow->LastSelected)
        return;
    fWindow->SaveFrameData(false, false);
    ApplyPrivacy(TSelectionScope{selected, fWindow->LastSelected}, Kind, User());
    fWindow->LoadFrameData(fWindow->LastSelected, VekUpdateTypes::All);
    fWindow->RefreshControls();
}

void TManagerEditorActions::LogUnavailable(TvekMWnd4* Window)
{
    if (fLogged || !Window)
        return;
    fLogged = true;
    // The commands that this version shows without a function of their own (each says
    // so in its tooltip); everything else works, word processor phrases included.
    QStringList pending;
    for (const TManagerActionDef& d : ManagerActionDefs())
        if (d.PendingText)
            pending << QString::fromUtf8(d.Text).remove(u'&');
    if (!pending.isEmpty())
        Window->DoLog(QStringLiteral("Commands without a function of their own in this version (shown disabled): ") +
                          pending.join(QStringLiteral(", ")),
                      lmGeneral);
}
