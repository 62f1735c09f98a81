#include "app/ui/frames/RichTextBar.h"

#include "core/Logger.h"

#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>

TParagraphSpacing ParagraphSpacingOf(const QTextBlockFormat& Format)
{
    return {Format.leftMargin(), Format.rightMargin(), Format.textIndent(), Format.topMargin(),
            Format.bottomMargin()};
}

void ApplyParagraphSpacing(QTextBlockFormat& Format, const TParagraphSpacing& Spacing)
{
    Format.setLeftMargin(Spacing.LeftIndent);
    Format.setRightMargin(Spacing.RightIndent);
    Format.setTextIndent(Spacing.FirstLine);
    Format.setTopMargin(Spacing.Before);
    Format.setBottomMargin(Spacing.After);
}

namespace {

bool AskParagraphByDialog(QWidget* Parent, const QString& Title, TParagraphSpacing& Spacing)
{
    QDialog dlg(Parent);
    dlg.setObjectName(QStringLiteral("ParagraphDlg"));
    dlg.setWindowTitle(Title);
    auto* form = new QFormLayout(&dlg);
    const auto spin = [&](const char* Name, const QString& Label, double Value, double Min) {
        auto* s = new QDoubleSpinBox(&dlg);
        s->setObjectName(QLatin1String(Name));
        s->setRange(Min, 1000);
        s->setDecimals(1);
        s->setSuffix(QStringLiteral(" pt"));
        s->setValue(Value);
        form->addRow(Label, s);
        return s;
    };
    QDoubleSpinBox* left = spin("LeftEdit", QStringLiteral("&Left indent:"), Spacing.LeftIndent, 0);
    QDoubleSpinBox* right = spin("RightEdit", QStringLiteral("&Right indent:"), Spacing.RightIndent, 0);
    QDoubleSpinBox* first = spin("FirstEdit", QStringLiteral("&First line:"), Spacing.FirstLine, -1000);
    QDoubleSpinBox* before = spin("BeforeEdit", QStringLiteral("Space &before:"), Spacing.Before, 0);
    QDoubleSpinBox* after = spin("AfterEdit", QStringLiteral("Space &after:"), Spacing.After, 0);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    form->addRow(buttons);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    Spacing = {left->value(), right->value(), first->value(), before->value(), after->value()};
    return true;
}

}  // namespace

TRichTextBar::TRichTextBar(QTextEdit* Editor, QWidget* ShortcutOwner, QWidget* Parent)
    : QToolBar(Parent), fEditor(Editor)
{
    setObjectName(QStringLiteral("RTFPanel"));
    setIconSize(QSize(16, 16));
    // Short button texts keep the whole bar in a narrow frame; the tooltip names each.
    const auto make = [&](const char* Name, const QString& Text, bool Checkable = false,
                          const QString& Tip = QString()) {
        auto* a = new QAction(Text, this);
        a->setObjectName(QLatin1String(Name));
        if (!Tip.isEmpty())
            a->setToolTip(Tip);
        a->setCheckable(Checkable);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ShortcutOwner->addAction(a);
        return a;
    };
    FontAct = make("FontAct", QStringLiteral("Font"), false, QStringLiteral("Font..."));
    BoldAct = make("BoldAct", QStringLiteral("B"), true);
    ItalicAct = make("ItalicAct", QStringLiteral("I"), true);
    UnderlineAct = make("UnderlineAct", QStringLiteral("U"), true);
    BoldAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_B));
    ItalicAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    UnderlineAct->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    QFont f = BoldAct->font();
    f.setBold(true);
    BoldAct->setFont(f);
    f = ItalicAct->font();
    f.setItalic(true);
    ItalicAct->setFont(f);
    f = UnderlineAct->font();
    f.setUnderline(true);
    UnderlineAct->setFont(f);
    AlignLeftAct = make("AlignLeftAct", QStringLiteral("\u21E4"), true, QStringLiteral("Align left"));
    AlignCenterAct = make("AlignCenterAct", QStringLiteral("\u2194"), true, QStringLiteral("Center"));
    AlignRightAct = make("AlignRightAct", QStringLiteral("\u21E5"), true, QStringLiteral("Align right"));
    AlignJustifyAct = make("AlignJustifyAct", QStringLiteral("\u2630"), true, QStringLiteral("Justify"));
    auto* align = new QActionGroup(this);
    for (QAction* a : {AlignLeftAct, AlignCenterAct, AlignRightAct, AlignJustifyAct})
        align->addAction(a);
    ParagraphAct = make("ParagraphAct", QStringLiteral("\u00B6"), false, QStringLiteral("Paragraph..."));
    BulletsAct = make("BulletsAct", QStringLiteral("\u2022"), true, QStringLiteral("Bullets"));
    NumberingAct = make("NumberingAct", QStringLiteral("1."), true, QStringLiteral("Numbering"));
    PictureAct = make("PictureAct", QStringLiteral("Picture"), false, QStringLiteral("Insert picture..."));
    HyperlinkAct = make("HyperlinkAct", QStringLiteral("Link"), false, QStringLiteral("Insert hyperlink..."));

    addAction(FontAct);
    addSeparator();
    addActions({BoldAct, ItalicAct, UnderlineAct});
    addSeparator();
    addActions({AlignLeftAct, AlignCenterAct, AlignRightAct, AlignJustifyAct});
    addSeparator();
    addAction(ParagraphAct);
    addSeparator();
    addActions({BulletsAct, NumberingAct});
    addSeparator();
    addActions({PictureAct, HyperlinkAct});

    const auto mergeChars = [this](const QTextCharFormat& F) {
        fEditor->mergeCurrentCharFormat(F);
        fEditor->setFocus();
    };
    connect(FontAct, &QAction::triggered, this, [this, mergeChars] {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, fEditor->currentFont(), this);
        if (!ok)
            return;
        QTextCharFormat c;
        c.setFontFamilies(QStringList{font.family()});
        if (font.pointSizeF() > 0)
            c.setFontPointSize(font.pointSizeF());
        mergeChars(c);
    });
    connect(BoldAct, &QAction::triggered, this, [mergeChars](bool On) {
        QTextCharFormat c;
        c.setFontWeight(On ? QFont::Bold : QFont::Normal);
        mergeChars(c);
    });
    connect(ItalicAct, &QAction::triggered, this, [mergeChars](bool On) {
        QTextCharFormat c;
        c.setFontItalic(On);
        mergeChars(c);
    });
    connect(UnderlineAct, &QAction::triggered, this, [mergeChars](bool On) {
        QTextCharFormat c;
        c.setFontUnderline(On);
        mergeChars(c);
    });
    const std::pair<QAction*, Qt::Alignment> aligns[] = {{AlignLeftAct, Qt::AlignLeft},
                                                         {AlignCenterAct, Qt::AlignHCenter},
                                                         {AlignRightAct, Qt::AlignRight},
                                                         {AlignJustifyAct, Qt::AlignJustify}};
    for (const auto& [action, alignment] : aligns)
        connect(action, &QAction::triggered, this, [this, a = alignment] { fEditor->setAlignment(a); });
    connect(ParagraphAct, &QAction::triggered, this, [this] { EditParagraph(); });
    connect(BulletsAct, &QAction::triggered, this, [this] { ToggleList(false); });
    connect(NumberingAct, &QAction::triggered, this, [this] { ToggleList(true); });
    connect(PictureAct, &QAction::triggered, this, [this] { InsertPicture(); });
    connect(HyperlinkAct, &QAction::triggered, this, [this] { InsertHyperlink(); });
    connect(fEditor, &QTextEdit::currentCharFormatChanged, this, [this] { Sync(); });
    connect(fEditor, &QTextEdit::cursorPositionChanged, this, [this] { Sync(); });
}

void TRichTextBar::SetActionsEnabled(bool Value)
{
    for (QAction* a : actions())
        a->setEnabled(Value);
}

void TRichTextBar::Sync()
{
    const QTextCharFormat f = fEditor->currentCharFormat();
    BoldAct->setChecked(f.fontWeight() >= QFont::Bold);
    ItalicAct->setChecked(f.fontItalic());
    UnderlineAct->setChecked(f.fontUnderline());
    const Qt::Alignment a = fEditor->alignment() & Qt::AlignHorizontal_Mask;
    AlignCenterAct->setChecked(a & Qt::AlignHCenter);
    AlignRightAct->setChecked(a & Qt::AlignRight);
    AlignJustifyAct->setChecked(a & Qt::AlignJustify);
    AlignLeftAct->setChecked(!(a & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)));
    const QTextList* list = fEditor->textCursor().currentList();
    NumberingAct->setChecked(list && list->format().style() == QTextListFormat::ListDecimal);
    BulletsAct->setChecked(list && list->format().style() != QTextListFormat::ListDecimal);
}

void TRichTextBar::ToggleList(bool Numbered)
{
    QTextCursor c = fEditor->textCursor();
    const QTextListFormat::Style style = Numbered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    c.beginEditBlock();
    if (QTextList* list = c.currentList(); list && list->format().style() == style) {
        // The same kind again ends the list for the selected paragraphs.
        const QTextBlock last = c.document()->findBlock(c.selectionEnd());
        for (QTextBlock b = c.document()->findBlock(c.selectionStart()); b.isValid(); b = b.next()) {
            if (QTextList* l = b.textList())
                l->remove(b);
            QTextCursor bc(b);
            QTextBlockFormat bf = bc.blockFormat();
            bf.setIndent(0);
            bc.setBlockFormat(bf);
            if (b == last)
                break;
        }
    } else {
        QTextListFormat lf;
        lf.setStyle(style);
        c.createList(lf);
    }
    c.endEditBlock();
    Sync();
    fEditor->setFocus();
}

void TRichTextBar::EditParagraph()
{
    QTextCursor c = fEditor->textCursor();
    TParagraphSpacing spacing = ParagraphSpacingOf(c.blockFormat());
    const bool ok =
        AskParagraph ? AskParagraph(spacing) : AskParagraphByDialog(this, ParagraphAct->toolTip(), spacing);
    if (!ok)
        return;
    // Every paragraph of the selection takes the values.
    QTextBlockFormat f;
    ApplyParagraphSpacing(f, spacing);
    c.mergeBlockFormat(f);
    fEditor->setFocus();
}

void TRichTextBar::InsertPicture()
{
    const QString file = AskPictureFile ? AskPictureFile()
                                        : QFileDialog::getOpenFileName(
                                              this, QString(), QString(),
                                              QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif)"));
    if (file.isEmpty())
        return;
    QImage image;
    if (!image.load(file)) {
        Logger().Add(QStringLiteral("Picture not inserted, not readable: ") + file, true, lmUI);
        return;
    }
    const QString name = QStringLiteral("picture-") + QString::number(qint64(image.cacheKey()));
    fEditor->document()->addResource(QTextDocument::ImageResource, QUrl(name), image);
    QTextImageFormat f;
    f.setName(name);
    fEditor->textCursor().insertImage(f);
}

void TRichTextBar::InsertHyperlink()
{
    QTextCursor c = fEditor->textCursor();
    const QString current = c.charFormat().anchorHref();
    QString url;
    if (AskHyperlink) {
        url = AskHyperlink(current);
    } else {
        bool ok = false;
        url = QInputDialog::getText(this, HyperlinkAct->toolTip(), QStringLiteral("URL:"), QLineEdit::Normal, current,
                                    &ok);
        if (!ok)
            return;
    }
    url = url.trimmed();
    QTextCharFormat f;
    f.setAnchor(!url.isEmpty());
    f.setAnchorHref(url);
    f.setFontUnderline(!url.isEmpty());
    f.setForeground(url.isEmpty() ? fEditor->palette().text() : QBrush(Qt::blue));
    if (!c.hasSelection() && !url.isEmpty()) {
        c.insertText(url, f);
        c.setCharFormat(QTextCharFormat());
        return;
    }
    c.mergeCharFormat(f);
}
