#include "app/ui/frames/SWFrames.h"

#include "app/RtfDocument.h"
#include "app/SWFrameRules.h"
#include "app/ui/frames/GutterMemo.h"
#include "app/ui/frames/RichTextBar.h"
#include "core/VekDialogs.h"
#include "macros/MacroMenu.h"
#include "macros/Macros.h"
#include "macros/ui/MacroHighlighter.h"
#include "macros/ui/MacroInsertDialog.h"
#include "model/SWItems.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

QLabel* NamedLabel(QWidget* Owner, const char* Name, const QString& Text = QString())
{
    auto* l = NamedControl<QLabel>(Owner, Name);
    l->setText(Text);
    return l;
}

QAction* NamedAction(QWidget* Owner, const char* Name, const QString& Text)
{
    auto* a = new QAction(Text, Owner);
    a->setObjectName(QLatin1String(Name));
    return a;
}

// The plain editor's text in the phrase form (CR LF line ends).
QString MemoText(const QPlainTextEdit* Memo)
{
    QString t = Memo->toPlainText();
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

QString ToEditorText(QString Text)
{
    Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return Text;
}

}  // namespace

// ====================================================================== group frame

TSWGroupFrame::TSWGroupFrame(QWidget* Parent) : TVekFrame(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    DescLbl = AddDescriptionRow(layout);
    DescLbl->setText(FrameCaption(40, "&Description"));

    auto* expandRow = new QHBoxLayout;
    ExpandLbl = NamedLabel(this, "ExpandLbl", QStringLiteral("Expand after:"));
    ExpandCombo = NamedControl<QComboBox>(this, "ExpandCombo");
    ExpandCombo->addItems({QStringLiteral("Space"), QStringLiteral("Everything except letters and numbers"),
                           QStringLiteral("Any character")});
    ExpandLbl->setBuddy(ExpandCombo);
    expandRow->addWidget(ExpandLbl);
    expandRow->addWidget(ExpandCombo, 1);
    layout->addLayout(expandRow);
    SuggestCheck = NamedControl<QCheckBox>(this, "SuggestCheck");
    SuggestCheck->setText(QStringLiteral("Suggest phrase"));
    layout->addWidget(SuggestCheck);
    layout->addStretch(1);
}

bool TSWGroupFrame::Accepts(const TCustomVekData* Data) const
{
    return dynamic_cast<const TSWGroup*>(Data) != nullptr;
}

void TSWGroupFrame::LoadFields()
{
    auto* g = static_cast<TSWGroup*>(curData);
    ExpandCombo->setCurrentIndex(SWExpandEntryOf(g->RightAutoCharsMode()));
    SuggestCheck->setChecked(!g->AutoPaste());
}

void TSWGroupFrame::SaveFields()
{
    auto* g = static_cast<TSWGroup*>(curData);
    const TAutotextCharsMode mode = SWExpandEntryMode(ExpandCombo->currentIndex());
    if (mode >= 0)
        g->SetRightAutoCharsMode(mode);
    g->SetAutoPaste(!SuggestCheck->isChecked());
}

// ====================================================================== snippet frame

TSWPhraseFrame::TSWPhraseFrame(QWidget* Parent) : TVekFrame(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);
    DescLbl = AddDescriptionRow(layout);

    ContentLbl = NamedLabel(this, "ContentLbl");
    QFont bold = ContentLbl->font();
    bold.setBold(true);
    ContentLbl->setFont(bold);
    layout->addWidget(ContentLbl);

    ViewControl = NamedControl<QStackedWidget>(this, "ViewControl");
    Memo = NamedControl<TGutterMemo>(ViewControl, "Memo");
    QFont memoFont = Memo->font();
    memoFont.setPointSize(10);
    Memo->setFont(memoFont);
    Memo->setFrameShape(QFrame::NoFrame);
    Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo->setTabChangesFocus(false);
    Memo->setContextMenuPolicy(Qt::CustomContextMenu);
    Highlighter = new TSynVekMacrosSyn(Memo->document());
    Memo->installEventFilter(this);
    Memo->viewport()->installEventFilter(this);
    Memo->viewport()->setMouseTracking(true);
    Memo->Gutter()->installEventFilter(this);
    WatchFocus(Memo);
    ViewControl->addWidget(Memo);

    auto* richPage = NamedControl<QWidget>(ViewControl, "RTFTab");
    auto* richLayout = new QVBoxLayout(richPage);
    richLayout->setContentsMargins(0, 0, 0, 0);
    RichMemo = NamedControl<QTextEdit>(richPage, "RichMemo");
    RichMemo->setAcceptRichText(true);
    RichMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    WatchFocus(RichMemo);
    // The phrase editor's toolbar; a snippet holds no pictures.
    RTFPanel = new TRichTextBar(RichMemo, this, richPage);
    RTFPanel->PictureAct->setVisible(false);
    richLayout->addWidget(RTFPanel);
    richLayout->addWidget(RichMemo, 1);
    ViewControl->addWidget(richPage);
    layout->addWidget(ViewControl, 1);

    auto* bottom = new QHBoxLayout;
    AbbrevLabel = NamedLabel(this, "AbbrevLabel");
    AbbrevEdit = NamedControl<QLineEdit>(this, "AbbrevEdit");
    AbbrevLabel->setBuddy(AbbrevEdit);
    CaseCombo = NamedControl<QComboBox>(this, "CaseCombo");
    CaseCombo->addItems({QStringLiteral("Case sensitive"), QStringLiteral("Case insensitive"),
                         QStringLiteral("Automatic")});
    bottom->addWidget(AbbrevLabel);
    bottom->addWidget(AbbrevEdit, 1);
    bottom->addWidget(CaseCombo);
    layout->addLayout(bottom);

    HintTimer.setObjectName(QStringLiteral("HintTimer"));
    HintTimer.setInterval(1000);
    HintTimer.setSingleShot(true);
    connect(&HintTimer, &QTimer::timeout, this, [this] {
        if (QCursor::pos() == fLastHintPos && !fPendingHint.isEmpty())
            QToolTip::showText(fLastHintPos, fPendingHint, Memo);
    });

    const auto textChanged = [this] {
        if (!fSkipTextChange)
            WasNew = false;
    };
    connect(Memo, &QPlainTextEdit::textChanged, this, textChanged);
    connect(RichMemo, &QTextEdit::textChanged, this, textChanged);
    connect(DescEdit(), &QLineEdit::textChanged, this, [this](const QString& Text) {
        TSWData* s = Snippet();
        if (SkipCheck || !s || !WasNew || !s->RichText().isEmpty())
            return;
        fSkipTextChange = true;
        Memo->setPlainText(Text);
        fSkipTextChange = false;
    });

    BuildPopup();
    Translate();
}

bool TSWPhraseFrame::Accepts(const TCustomVekData* Data) const
{
    return dynamic_cast<const TSWData*>(Data) != nullptr;
}

TSWData* TSWPhraseFrame::Snippet() const
{
    return Accepts(curData) ? static_cast<TSWData*>(curData) : nullptr;
}

void TSWPhraseFrame::BuildPopup()
{
    PhrasePopup = new QMenu(this);
    PhrasePopup->setObjectName(QStringLiteral("PhrasePopup"));
    // The library has no commands of this program to offer: the entry stays hidden.
    MacroItem = PhrasePopup->addMenu(QString());
    MacroItem->setObjectName(QStringLiteral("MacroItem"));
    MacroItem->menuAction()->setVisible(false);
    PhrasePopup->addSeparator();
    EditUndo = NamedAction(this, "EditUndo", QString());
    EditCut = NamedAction(this, "EditCut", QString());
    EditCopy = NamedAction(this, "EditCopy", QString());
    EditPaste = NamedAction(this, "EditPaste", QString());
    EditDelete = NamedAction(this, "EditDelete", QString());
    EditSelectAll = NamedAction(this, "EditSelectAll", QString());
    PlainAct = NamedAction(this, "PlainAct", QString());
    RTFAct = NamedAction(this, "RTFAct", QString());
    PhrasePopup->addAction(EditUndo);
    PhrasePopup->addSeparator();
    PhrasePopup->addActions({EditCut, EditCopy, EditPaste, EditDelete});
    PhrasePopup->addSeparator();
    PhrasePopup->addAction(EditSelectAll);
    PhrasePopup->addSeparator();
    FontItem = PhrasePopup->addMenu(QString());
    FontItem->setObjectName(QStringLiteral("FontItem"));
    PhrasePopup->addSeparator();
    PhrasePopup->addActions({PlainAct, RTFAct});

    // The edit entries act on the editor that has the focus (the plain one otherwise).
    const auto onEditor = [this](void (QPlainTextEdit::*OnPlain)(), void (QTextEdit::*OnRich)()) {
        return [this, OnPlain, OnRich] {
            if (ViewControl->currentIndex() == 1)
                (RichMemo->*OnRich)();
            else
                (Memo->*OnPlain)();
        };
    };
    connect(EditUndo, &QAction::triggered, this, onEditor(&QPlainTextEdit::undo, &QTextEdit::undo));
    connect(EditCut, &QAction::triggered, this, onEditor(&QPlainTextEdit::cut, &QTextEdit::cut));
    connect(EditCopy, &QAction::triggered, this, onEditor(&QPlainTextEdit::copy, &QTextEdit::copy));
    connect(EditPaste, &QAction::triggered, this, onEditor(&QPlainTextEdit::paste, &QTextEdit::paste));
    connect(EditSelectAll, &QAction::triggered, this, onEditor(&QPlainTextEdit::selectAll, &QTextEdit::selectAll));
    connect(EditDelete, &QAction::triggered, this, [this] {
        if (ViewControl->currentIndex() == 1)
            RichMemo->textCursor().removeSelectedText();
        else
            Memo->textCursor().removeSelectedText();
    });
    connect(PlainAct, &QAction::triggered, this, [this] { ConvertToPlain(); });
    connect(RTFAct, &QAction::triggered, this, [this] { ConvertToRich(); });
    connect(Memo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { PhrasePopup->popup(Memo->viewport()->mapToGlobal(P)); });
    connect(RichMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& P) { PhrasePopup->popup(RichMemo->viewport()->mapToGlobal(P)); });
}

void TSWPhraseFrame::BindWindowActions(const std::function<QAction*(const char*)>& Action)
{
    // The window's view entries stand in the menu as they are; its font entries go
    // under "Font".
    QAction* before = FontItem->menuAction();
    for (const char* name : {"GutterAct", "SynAct", "CharsAct", "WrapAct"})
        if (QAction* a = Action(name))
            PhrasePopup->insertAction(before, a);
    // The gutter of line numbers shows while the window's gutter entry is checked.
    fGutterAct = Action("GutterAct");
    if (fGutterAct) {
        Memo->SetGutterVisible(fGutterAct->isChecked());
        connect(fGutterAct, &QAction::toggled, Memo, &TGutterMemo::SetGutterVisible);
    }
    PhrasePopup->insertSeparator(before);
    for (const char* name : {"FontBiggerAct", "FontSmallerAct", "FontDefaultAct"})
        if (QAction* a = Action(name))
            FontItem->addAction(a);
    for (const char* name : {"PlainAct", "RTFAct"}) {
        QAction* window = Action(name);
        if (!window)
            continue;
        const bool toPlain = QLatin1String(name) == QLatin1String("PlainAct");
        connect(window, &QAction::triggered, this, [this, toPlain] {
            if (isHidden() || !Snippet())
                return;
            toPlain ? ConvertToPlain() : ConvertToRich();
        });
    }
}

void TSWPhraseFrame::Translate()
{
    DescLbl->setText(FrameCaption(40, "&Description"));
    AbbrevLabel->setText(FrameCaption(42, "&Autotext"));
    EditUndo->setText(FrameCaption(160, "&Undo"));
    EditCut->setText(FrameCaption(161, "Cu&t"));
    EditCopy->setText(FrameCaption(162, "&Copy"));
    EditPaste->setText(FrameCaption(163, "&Paste"));
    EditDelete->setText(FrameCaption(164, "&Delete"));
    EditSelectAll->setText(FrameCaption(165, "Select &All"));
    FontItem->setTitle(FrameCaption(212, "&Font"));
    PlainAct->setText(FrameCaption(170, "Convert to &Plain Text"));
    RTFAct->setText(FrameCaption(173, "Convert to &Rich Text"));
    if (Snippet())
        ShowContent();
}

void TSWPhraseFrame::LoadFields()
{
    TSWData* s = Snippet();
    fSkipTextChange = true;
    AbbrevEdit->setText(s->Autotext());
    CaseCombo->setCurrentIndex(SWCaseEntryOf(s->AutoCase(), s->CaseSensitive()));
    WasNew = s->Description() == VekText(1001) && (s->PlainText().isEmpty() || s->PlainText() == s->Description());
    fWasClicked = false;
    ShowContent();
    fSkipTextChange = false;
}

void TSWPhraseFrame::ShowContent()
{
    TSWData* s = Snippet();
    if (!s)
        return;
    const bool skip = fSkipTextChange;
    fSkipTextChange = true;
    fViewMode = s->ViewMode();
    if (fViewMode == -1)
        fViewMode = s->RichText().isEmpty() ? 0 : 1;
    fSupported = s->Supported();
    if (!fSupported)
        ContentLbl->setText(QStringLiteral("Unsupported content"));
    else if (fViewMode == 0)
        ContentLbl->setText(FrameCaption(151, "Text:"));
    else if (fViewMode == 1)
        ContentLbl->setText(FrameCaption(152, "Phrase text:"));
    PlainAct->setVisible(fViewMode != 0);
    RTFAct->setVisible(fViewMode != 1);
    FontItem->menuAction()->setVisible(fViewMode == 0);
    EditUndo->setVisible(fViewMode == 0 || fViewMode == 1);
    // Other views are left as they are: their content is never written back.
    if (fViewMode == 0) {
        ViewControl->setCurrentIndex(0);
        Memo->setPlainText(ToEditorText(s->PlainText()));
        Memo->moveCursor(QTextCursor::Start);
        Memo->document()->setModified(false);
    } else if (fViewMode == 1) {
        ViewControl->setCurrentIndex(1);
        LoadRtfIntoDocument(*RichMemo->document(), s->RichText());
        RichMemo->moveCursor(QTextCursor::Start);
        RichMemo->document()->setModified(false);
    }
    fSkipTextChange = skip;
    UpdateControls();
}

void TSWPhraseFrame::UpdateControls()
{
    TSWData* s = Snippet();
    if (!s)
        return;
    ViewControl->setVisible(fSupported);
    DoEnabled = s->CheckCanChange(false, false);
    for (QWidget* w : {static_cast<QWidget*>(DescEdit()), static_cast<QWidget*>(AbbrevEdit),
                       static_cast<QWidget*>(CaseCombo)})
        w->setEnabled(DoEnabled);
    Memo->setReadOnly(!DoEnabled);
    RichMemo->setReadOnly(!DoEnabled);
    RTFPanel->SetActionsEnabled(DoEnabled);
}

void TSWPhraseFrame::resizeEvent(QResizeEvent* Event)
{
    TVekFrame::resizeEvent(Event);
    UpdateControls();
}

void TSWPhraseFrame::SaveFields()
{
    TSWData* s = Snippet();
    if (fSupported && fViewMode == 0) {
        const QString text = MemoText(Memo);
        // An edit of a snippet that also has rich text is kept: the stale rich text goes.
        if (text != s->PlainText() || s->PlainText().isEmpty())
            s->SetData(text, QString());
    } else if (fSupported && fViewMode == 1 && RichMemo->document()->isModified()) {
        s->SetData(DocumentToPlainText(*RichMemo->document()), DocumentToRtf(*RichMemo->document()));
        RichMemo->document()->setModified(false);
    }
    s->SetAutotext(AbbrevEdit->text());
    const int entry = CaseCombo->currentIndex();
    if (entry >= 0) {
        s->SetCaseSensitive(entry == 0);
        s->SetAutoCase(entry == 2);
    }
    WasNew = false;
}

void TSWPhraseFrame::ConvertToPlain()
{
    TSWData* s = Snippet();
    if (!s)
        return;
    if (!s->RichText().isEmpty()) {
        const int answer = AskDropRichText ? AskDropRichText() : ShowExMsgByNumber(2);
        if (answer != mrYes)
            return;
    }
    if (ViewControl->currentIndex() == 1)
        s->SetData(DocumentToPlainText(*RichMemo->document()), QString());
    else
        s->SetData(s->PlainText(), QString());
    s->SetViewMode(0);
    ShowContent();
    Memo->setFocus();
}

void TSWPhraseFrame::ConvertToRich()
{
    TSWData* s = Snippet();
    if (!s)
        return;
    if (ViewControl->currentIndex() == 0) {
        // The text becomes a real RTF document at once, so the road never pastes
        // plain text as rich text.
        QTextDocument doc;
        LoadRtfIntoDocument(doc, MemoText(Memo));
        s->SetData(MemoText(Memo), DocumentToRtf(doc));
    }
    s->SetViewMode(1);
    ShowContent();
    RichMemo->setFocus();
}

// ------------------------------------------------------------------ plain editor

void TSWPhraseFrame::PressInGutter()
{
    InMacro = InComment = InAutotext = InPath = false;
    InGutter = Memo->GutterVisible();
}

void TSWPhraseFrame::PressAt(int Pos)
{
    InGutter = InMacro = InComment = InAutotext = InPath = false;
    const QString text = Memo->toPlainText();
    const QTextBlock block = Memo->document()->findBlock(Pos);
    if (!block.isValid())
        return;
    // The lexer reads a view of the line: the line's text must outlive it.
    const QString line = block.text();
    TMacroLexer lexer;
    lexer.SetLine(line, TSynVekMacrosSyn::BlockEndState(block.previous()));
    const qsizetype inBlock = Pos - block.position();
    while (lexer.Next()) {
        if (inBlock < lexer.TokenStart() || inBlock >= lexer.TokenStart() + lexer.TokenLength())
            continue;
        const QString token = line.mid(lexer.TokenStart(), lexer.TokenLength());
        switch (lexer.TokenKind()) {
        case TtkTokenKind::tkMacro:
        case TtkTokenKind::tkKey: {
            qsizetype p = Pos + 1;
            QString macro;
            if (FindMacroAtPos(text, p, u"{#", macro, u"}")) {
                InMacro = true;
                SelMacroStart = int(p) + 1;
                SelMacroText = macro;
            }
            break;
        }
        case TtkTokenKind::tkComment:
        case TtkTokenKind::tkMultiComment: InComment = true; break;
        case TtkTokenKind::tkVal:
            if (IsInAutotextArgument(text, Pos)) {
                InAutotext = true;
                SelMacroText = token;
                while (SelMacroText.endsWith(u' '))
                    SelMacroText.chop(1);
            } else if (IsInPathArgument(text, Pos)) {
                InPath = true;
                SelMacroText = token;
            }
            break;
        default: break;
        }
        return;
    }
}

void TSWPhraseFrame::DoubleClicked()
{
    if (InGutter) {
        if (fGutterAct)
            fGutterAct->trigger();
    } else if (InMacro) {
        Memo->textCursor().clearSelection();
        EditMacro();
    } else if (InPath) {
        if (ShowPath)
            ShowPath(CleanArgumentPath(SelMacroText));
        else
            ShowPathInExplorer(SelMacroText);
    }
}

void TSWPhraseFrame::EditMacro()
{
    if (!InMacro || Memo->isReadOnly())
        return;
    const int row = GetMacroIndex(GetMacroKeyword(SelMacroText));
    // The key command's dialog reads the whole command.
    const QString arguments = row == 40 ? SelMacroText : GetMacroArguments(SelMacroText);
    const QString answer = RunInsertDialog ? RunInsertDialog(row, arguments) : RunMacroInsertDialog(row, arguments, this);
    if (answer.isEmpty())
        return;
    const QString text = Memo->toPlainText();
    const int start = SelMacroStart - 3;
    const QString command = QStringLiteral("{#") + SelMacroText + u'}';
    if (start < 0 || text.mid(start, command.size()) != command)
        return;
    const int caret = Memo->textCursor().position();
    QTextCursor c(Memo->document());
    c.setPosition(start);
    c.setPosition(start + int(command.size()), QTextCursor::KeepAnchor);
    c.insertText(answer);
    c.setPosition(std::min(caret, int(Memo->toPlainText().size())));
    Memo->setTextCursor(c);
}

void TSWPhraseFrame::ShowHintAt(int Pos, QPoint Global)
{
    fPendingHint.clear();
    Qt::CursorShape shape = Qt::IBeamCursor;
    const QTextBlock block = Memo->document()->findBlock(Pos);
    if (block.isValid()) {
        TMacroLexer lexer;
        lexer.SetLine(block.text(), TSynVekMacrosSyn::BlockEndState(block.previous()));
        const qsizetype inBlock = Pos - block.position();
        while (lexer.Next()) {
            if (inBlock < lexer.TokenStart() || inBlock >= lexer.TokenStart() + lexer.TokenLength())
                continue;
            const QString token = block.text().mid(lexer.TokenStart(), lexer.TokenLength()).trimmed();
            const QString text = Memo->toPlainText();
            if (lexer.TokenKind() == TtkTokenKind::tkMacro || lexer.TokenKind() == TtkTokenKind::tkKey) {
                shape = Qt::PointingHandCursor;
                const int title = GetMacroTitleID(GetMacroIndex(token));
                if (title > 0)
                    fPendingHint = FrameCaption(title, "");
            } else if (lexer.TokenKind() == TtkTokenKind::tkVal) {
                if (IsInAutotextArgument(text, Pos)) {
                    shape = Qt::PointingHandCursor;
                    fPendingHint = FrameCaption(2750, "Click to choose a phrase");
                } else if (IsInPathArgument(text, Pos)) {
                    shape = Qt::PointingHandCursor;
                    fPendingHint = FrameCaption(2751, "Click to choose a file");
                }
            }
            break;
        }
    }
    Memo->viewport()->setCursor(shape);
    if (!fPendingHint.isEmpty()) {
        fLastHintPos = Global;
        HintTimer.start();
    }
}

bool TSWPhraseFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    // Leaving the name field ends the copying of the name into the text.
    if (Watched == DescEdit() && Event->type() == QEvent::FocusOut)
        WasNew = false;
    if (Watched == Memo && Event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(Event);
        const int caret = Memo->textCursor().position();
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::NoModifier && caret == 0 && !fWasClicked) {
            // Tabbing through the frame does not put a tab at the start of the text.
            focusNextChild();
            return true;
        }
        if (k->text() == QLatin1String("#") && !Memo->isReadOnly()) {
            if (NeedsClosingBrace(Memo->toPlainText(), caret)) {
                QTextCursor c = Memo->textCursor();
                c.setPosition(caret);
                c.insertText(QStringLiteral("}"));
                c.setPosition(caret);
                Memo->setTextCursor(c);
            }
        }
    } else if (Watched == Memo->Gutter()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            fWasClicked = true;
            PressInGutter();
        } else if (Event->type() == QEvent::MouseButtonDblClick) {
            DoubleClicked();
        }
    } else if (Watched == Memo->viewport()) {
        if (Event->type() == QEvent::MouseButtonPress) {
            fWasClicked = true;
            PressAt(Memo->cursorForPosition(static_cast<QMouseEvent*>(Event)->position().toPoint()).position());
        } else if (Event->type() == QEvent::MouseButtonDblClick) {
            DoubleClicked();
        } else if (Event->type() == QEvent::MouseMove) {
            auto* m = static_cast<QMouseEvent*>(Event);
            ShowHintAt(Memo->cursorForPosition(m->position().toPoint()).position(), m->globalPosition().toPoint());
        }
    }
    return TVekFrame::eventFilter(Watched, Event);
}
