#include "app/ui/frames/PhraseFrame.h"
#include "macros/OfficeDocuments.h"

#include "app/FrameRules.h"
#include "app/RtfDocument.h"
#include "app/WebPages.h"
#include "app/ui/frames/RichTextBar.h"
#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "macros/Macros.h"
#include "macros/ui/MacroHighlighter.h"
#include "macros/ui/MacroMenuWidgets.h"
#include "model/VekFolder.h"
#include "model/VekPhrase.h"
#include "platform/DesktopShell.h"

#include <QAbstractTextDocumentLayout>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QAction* MakeAction(QWidget* Owner, const char* Name, const QString& Text, bool Checkable = false)
{
    auto* a = new QAction(Text, Owner);
    a->setObjectName(QLatin1String(Name));
    a->setCheckable(Checkable);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    Owner->addAction(a);
    return a;
}

}  // namespace

TPhraseFrame::TPhraseFrame(QWidget* Parent) : TVekFrame(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    DescLbl = AddDescriptionRow(layout);

    ContentLbl = new QLabel(this);
    ContentLbl->setObjectName(QStringLiteral("ContentLbl"));
    QFont bold = ContentLbl->font();
    bold.setBold(true);
    ContentLbl->setFont(bold);
    ContentLbl->setCursor(Qt::PointingHandCursor);
    ContentLbl->installEventFilter(this);
    layout->addWidget(ContentLbl);

    ViewControl = new QTabWidget(this);
    ViewControl->setObjectName(QStringLiteral("ViewControl"));
    ViewControl->tabBar()->hide();
    ViewControl->setDocumentMode(true);
    // The tab bar is hidden: Tab goes from the description straight to the editor.
    ViewControl->setFocusPolicy(Qt::NoFocus);
    ViewControl->tabBar()->setFocusPolicy(Qt::NoFocus);
    auto* page = new QWidget(ViewControl);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(2);
    RichMemo = new QTextEdit(page);
    RichMemo->setObjectName(QStringLiteral("RichMemo"));
    RichMemo->setAcceptRichText(true);
    RichMemo->setTabChangesFocus(false);
    RichMemo->document()->setDefaultFont(QFont(QStringLiteral("Arial")));
    MacroHighlighter = new TSynVekMacrosSyn(RichMemo->document());
    RichMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    WatchFocus(RichMemo);
    // Ctrl+click follows a link.
    RichMemo->viewport()->installEventFilter(this);
    RTFPanel = new TRichTextBar(RichMemo, this, page);
    pageLayout->addWidget(RTFPanel);
    pageLayout->addWidget(RichMemo, 1);
    ViewControl->addTab(page, QString());
    layout->addWidget(ViewControl, 1);

    auto* bottom = new QHBoxLayout;
    AbbrevLabel = new QLabel(this);
    AbbrevLabel->setObjectName(QStringLiteral("AbbrevLabel"));
    AbbrevEdit = new QLineEdit(this);
    AbbrevEdit->setObjectName(QStringLiteral("AbbrevEdit"));
    AbbrevLabel->setBuddy(AbbrevEdit);
    WatchFocus(AbbrevEdit);
    SimpleCombo = new QComboBox(this);
    SimpleCombo->setObjectName(QStringLiteral("SimpleCombo"));
    bottom->addWidget(AbbrevLabel);
    bottom->addWidget(AbbrevEdit, 1);
    bottom->addWidget(SimpleCombo);
    layout->addLayout(bottom);

    CharCountUpdateTimer.setObjectName(QStringLiteral("CharCountUpdateTimer"));
    CharCountUpdateTimer.setInterval(1000);
    CharCountUpdateTimer.setSingleShot(true);
    connect(&CharCountUpdateTimer, &QTimer::timeout, this, [this] { UpdateContentLabel(); });
    connect(RichMemo, &QTextEdit::textChanged, this, [this] {
        if (!SkipTextChange)
            CharCountUpdateTimer.start();
    });

    BuildPopup();
    Translate();
}

void TPhraseFrame::NewPhraseWizStep(int Step)
{
    const auto next = [this](int Next) { NewPhraseWizStep(Next); };
    if (Step == 0) {
        QLineEdit* desc = DescEdit();
        desc->setFocus();
        desc->selectAll();
        ShowWizardBalloon(QRect(desc->mapToGlobal(QPoint(0, 0)), desc->size()), false,
                          FTLanguage().TranslateStr(2810), 0, 2, next);
    } else if (Step == 1) {
        RichMemo->setFocus();
        const QPoint corner = RichMemo->mapToGlobal(QPoint(25, RichMemo->height() - 25));
        ShowWizardBalloonAt(QRect(corner, QSize(0, 0)), FTLanguage().TranslateStr(2811), 0, false, 1, 2, next);
    }
}

bool TPhraseFrame::Accepts(const TCustomVekData* Data) const
{
    return Data && Data->DataType() == VekDataTypes::Phrase;
}

TVekPhrase* TPhraseFrame::Phrase() const
{
    return Accepts(curData) ? static_cast<TVekPhrase*>(curData) : nullptr;
}

void TPhraseFrame::BuildPopup()
{
    PhrasePopup = new QMenu(this);
    PhrasePopup->setObjectName(QStringLiteral("PhrasePopup"));
    MacroItem = PhrasePopup->addMenu(QString());
    MacroItem->setObjectName(QStringLiteral("MacroItem"));
    PhrasePopup->addSeparator();
    EditUndo = MakeAction(this, "EditUndo", QString());
    EditUndo->setShortcut(QKeySequence::Undo);
    PhrasePopup->addAction(EditUndo);
    PhrasePopup->addSeparator();
    EditCut = MakeAction(this, "EditCut", QString());
    EditCopy = MakeAction(this, "EditCopy", QString());
    EditPaste = MakeAction(this, "EditPaste", QString());
    EditDelete = MakeAction(this, "EditDelete", QString());
    PhrasePopup->addActions({EditCut, EditCopy, EditPaste, EditDelete});
    PhrasePopup->addSeparator();
    EditSelectAll = MakeAction(this, "EditSelectAll", QString());
    PhrasePopup->addAction(EditSelectAll);
    // The editor has these keys itself; the entries only show them.
    EditCut->setShortcut(QKeySequence::Cut);
    EditCopy->setShortcut(QKeySequence::Copy);
    EditPaste->setShortcut(QKeySequence::Paste);
    EditSelectAll->setShortcut(QKeySequence::SelectAll);
    for (QAction* a : {EditUndo, EditCut, EditCopy, EditPaste, EditSelectAll})
        a->setShortcutContext(Qt::WidgetShortcut);

    connect(EditUndo, &QAction::triggered, RichMemo, &QTextEdit::undo);
    connect(EditCut, &QAction::triggered, RichMemo, &QTextEdit::cut);
    connect(EditCopy, &QAction::triggered, RichMemo, &QTextEdit::copy);
    connect(EditPaste, &QAction::triggered, RichMemo, &QTextEdit::paste);
    connect(EditDelete, &QAction::triggered, this, [this] {
        QTextCursor c = RichMemo->textCursor();
        c.removeSelectedText();
    });
    connect(EditSelectAll, &QAction::triggered, RichMemo, &QTextEdit::selectAll);
    connect(PhrasePopup, &QMenu::aboutToShow, this, [this] {
        FillMacroMenu();
        const bool editable = !RichMemo->isReadOnly();
        const bool selected = RichMemo->textCursor().hasSelection();
        EditUndo->setEnabled(editable && RichMemo->document()->isUndoAvailable());
        EditCut->setEnabled(editable && selected);
        EditCopy->setEnabled(selected);
        EditPaste->setEnabled(editable && RichMemo->canPaste());
        EditDelete->setEnabled(editable && selected);
        MacroItem->setEnabled(editable);
    });
    connect(RichMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { PhrasePopup->popup(RichMemo->viewport()->mapToGlobal(Pos)); });
}

void TPhraseFrame::FillMacroMenu()
{
    FillEditorMacroMenu(MacroItem, RichMemo);
}

void TPhraseFrame::DoInsertMacro(int Tag)
{
    InsertMacroIntoEditor(RichMemo, Tag);
}

void TPhraseFrame::BindMacroActions(const std::function<QAction*(const char*)>& Action,
                                    std::function<void()> OnMacroUsed)
{
    // Text: the command as it stands; otherwise the row's dialog (or bare command).
    struct TMacroAction {
        const char* Name;
        int Row;
        const char* Text;
        bool MarksUse;
    };
    static const TMacroAction actions[] = {
        {"MacroCalendarAct", 14, "{#calendar}", true},    {"MacroClbCopyAct", 7, "{#clipboard -copy}", true},
        {"MacroClbInsertAct", 8, nullptr, true},          {"MacroClbSetAct", 9, "{#setclipboard}", false},
        {"MacroDateAct", 12, nullptr, true},              {"MacroDateTimeAct", 11, nullptr, false},
        {"MacroRndAct", 3, nullptr, false},               {"MacroTimeAct", 13, nullptr, true}};
    for (const TMacroAction& m : actions) {
        QAction* a = Action(m.Name);
        if (!a)
            continue;
        connect(a, &QAction::triggered, this, [this, m, OnMacroUsed] {
            if (isHidden())
                return;
            if (m.Text)
                DoInsertText(QLatin1String(m.Text));
            else
                DoInsertMacro(m.Row);
            if (m.MarksUse && OnMacroUsed)
                OnMacroUsed();
        });
    }
}

void TPhraseFrame::Translate()
{
    DescLbl->setText(FrameCaption(40, "&Description"));
    AbbrevLabel->setText(FrameCaption(42, "&Autotext"));
    const int entry = SimpleCombo->currentIndex();
    const bool skip = SkipCheck;
    SkipCheck = true;
    SimpleCombo->clear();
    SimpleCombo->addItems({FrameCaption(2675, "No confirmation"), FrameCaption(2676, "After word-ending character"),
                           FrameCaption(2677, "After confirmation")});
    SimpleCombo->setCurrentIndex(entry);
    SkipCheck = skip;
    MacroItem->setTitle(FrameCaption(543, "Insert Macro"));
    EditUndo->setText(FrameCaption(160, "&Undo"));
    EditCut->setText(FrameCaption(161, "Cu&t"));
    EditCopy->setText(FrameCaption(162, "&Copy"));
    EditPaste->setText(FrameCaption(163, "&Paste"));
    EditDelete->setText(FrameCaption(164, "&Delete"));
    EditSelectAll->setText(FrameCaption(165, "Select &All"));
    UpdateContentLabel();
    if (curData)
        UpdateControls();
}

void TPhraseFrame::SetCountMode(int Value)
{
    fCountMode = Value >= 0 && Value <= 2 ? Value : 0;
    UpdateContentLabel();
}

void TPhraseFrame::UpdateContentLabel()
{
    CharCountUpdateTimer.stop();
    const QString label = FrameCaption(152, "Phrase text:");
    if (fCountMode == 0) {
        ContentLbl->setText(label);
        return;
    }
    ContentLbl->setText(CountLabelText(label, GetCleanPlainText(), fCountMode,
                                       FrameCaption(2995, " (%d words, %d characters)"),
                                       FrameCaption(2996, " (%d words, %d characters without blanks)")));
}

QString TPhraseFrame::GetCleanPlainText() const { return DocumentToPlainText(*RichMemo->document()); }

void TPhraseFrame::LoadFields()
{
    TVekPhrase* p = Phrase();
    SkipTextChange = true;
    AbbrevEdit->setText(p->Autotext());
    const int entry = SimpleEntryOf(*p);
    SimpleCombo->setCurrentIndex(entry <= 2 ? entry : -1);

    const TPhraseViewMode mode = p->ViewMode();
    // Pictures, HTML and OLE documents are shown, never edited: saving cannot lose them.
    fContentEditable = (mode == 0 || mode == 1) && !p->Metafile() && !p->HasOLE() && p->HTMLTextField().isEmpty();
    fWasPlain = p->RichTextField().isEmpty();
    fViewMode = fContentEditable ? 1 : mode;
    QTextDocument* doc = RichMemo->document();
    const QByteArray ole = mode == 4 ? p->OLEBytes() : QByteArray();
    if (IsOdtBytes(ole)) {
        // A word processor phrase shows its document's text and formatting.
        const TDocumentText text = ReadOdtBytes(ole);
        RichMemo->setHtml(text.Ok() ? text.Html : text.Error.toHtmlEscaped());
    } else if (fContentEditable || mode == 4) {
        LoadRtfIntoDocument(*doc, p->RichText());
    } else if (mode == 3) {
        RichMemo->setHtml(p->HTMLText());
    } else {
        doc->clear();
        QImage image;
        if (p->GetGraphic(image)) {
            doc->addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("phrase-picture")), image);
            QTextImageFormat f;
            f.setName(QStringLiteral("phrase-picture"));
            QTextCursor(doc).insertImage(f);
        }
    }
    RichMemo->moveCursor(QTextCursor::Start);
    doc->clearUndoRedoStacks();
    doc->setModified(false);
    CharCountUpdateTimer.stop();
    UpdateContentLabel();
    SkipTextChange = false;
}

void TPhraseFrame::UpdateControls()
{
    TVekPhrase* p = Phrase();
    if (!p || !p->ParentData())
        return;
    DoEnabled = p->CheckCanChange(false, false);
    for (QWidget* w : {static_cast<QWidget*>(DescEdit()), static_cast<QWidget*>(AbbrevEdit),
                       static_cast<QWidget*>(AbbrevLabel), static_cast<QWidget*>(SimpleCombo),
                       static_cast<QWidget*>(RichMemo), static_cast<QWidget*>(ContentLbl)})
        w->setEnabled(DoEnabled);
    RichMemo->setReadOnly(!fContentEditable || !DoEnabled);
    RTFPanel->setVisible(DoEnabled && fContentEditable);
    RTFPanel->SetActionsEnabled(DoEnabled && fContentEditable);
}

void TPhraseFrame::SaveFields()
{
    TVekPhrase* p = Phrase();
    QTextDocument* doc = RichMemo->document();
    if (fContentEditable && doc->isModified()) {
        const QString plain = DocumentToPlainText(*doc);
        // A plain phrase stays plain until the user formats it.
        const QString rtf = fWasPlain && DocumentIsPlain(*doc) ? QString() : DocumentToRtf(*doc);
        p->SetData(plain, rtf, QString(), nullptr, nullptr, QString(), QString(), QString());
        fWasPlain = rtf.isEmpty();
        doc->setModified(false);
    }
    p->SetAutotext(AbbrevEdit->text());
    ApplySimpleEntry(*p, SimpleCombo->currentIndex(), false);
}

void TPhraseFrame::DoInsertText(const QString& S)
{
    if (RichMemo->isReadOnly())
        return;
    RichMemo->textCursor().insertText(S);
    if (RichMemo->isVisible())
        RichMemo->setFocus();
}

bool TPhraseFrame::FollowLink(const QString& Target)
{
    const QString target = Target.trimmed();
    // A link written without its scheme ("www.example.org") is a web address.
    QUrl address(target);
    if (address.scheme().isEmpty())
        address = QUrl::fromUserInput(target);
    static const QStringList opened = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                       QStringLiteral("mailto")};
    QString error;
    if (target.isEmpty() || !address.isValid() || !opened.contains(address.scheme().toLower()))
        error = QStringLiteral("\"%1\" is not a web, FTP or mail address: such links are not opened.").arg(target);
    else if (OpenWebPage(Desktop().Shell(), address, &error))
        return true;
    const QString message = SafeFormat(FrameCaption(3941, "The page could not be opened: %s"), {error});
    Logger().Add(message, true, lmUI);
    ShowMessageBox(message, FrameCaption(825, "Error"), mbOK);
    return false;
}

bool TPhraseFrame::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ContentLbl && Event->type() == QEvent::MouseButtonRelease) {
        SetCountMode((fCountMode + 1) % 3);
        return true;
    }
    if (Watched == RichMemo->viewport() && Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier)) {
            const QString target = RichMemo->anchorAt(mouse->position().toPoint());
            if (!target.isEmpty()) {
                FollowLink(target);
                return true;
            }
        }
    }
    return TVekFrame::eventFilter(Watched, Event);
}
