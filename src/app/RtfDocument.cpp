#include "app/RtfDocument.h"

#include "core/RtfText.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QUrl>
#include <QVariant>
#include <vector>

namespace {

const QString kDefaultFont = QStringLiteral("Arial");
// Pictures larger than this (hex digits) are dropped: a phrase is not a picture store.
constexpr qsizetype kMaxPictureHex = 64 * 1024 * 1024;

enum class Dest { Text, FontTable, FieldInst, Picture, Ignored };
enum class ListKind { None, Bullet, Decimal };

struct CharState {
    bool Bold = false, Italic = false, Underline = false;
    int Font = -1;      // \fN
    int HalfPoints = 0; // \fsN; 0: the document's size
};

struct GroupState {
    Dest Where = Dest::Text;
    CharState Chars;
    QString Href;       // inside a hyperlink field's result
};

struct ParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    ListKind List = ListKind::None;
    // Indents and spacing in twips: left, right, first line, before, after.
    int Left = 0, Right = 0, First = 0, Before = 0, After = 0;
};

// Paragraph measures beyond 22 inches are not a layout but damage: they are ignored.
constexpr int kMaxTwips = 31680;

class DocumentSink : public TRtfSink {
public:
    explicit DocumentSink(QTextDocument& Doc) : fDoc(Doc), fCursor(&Doc)
    {
        fStack.push_back(GroupState{});
        fBlockStarted = false;
    }

    void GroupOpened() override
    {
        FlushText();
        fStack.push_back(fStack.back());
    }

    void GroupClosed() override
    {
        FlushText();
        if (fStack.size() <= 1)
            return;
        const GroupState closed = fStack.back();
        fStack.pop_back();
        if (closed.Where == Dest::FieldInst && fStack.back().Where != Dest::FieldInst)
            fStack.back().Href = HyperlinkTarget(fFieldInst);
        else if (closed.Where == Dest::Picture && fStack.back().Where != Dest::Picture)
            InsertPicture();
        else if (closed.Where == Dest::FontTable && fStack.back().Where == Dest::FontTable)
            EndFontName();
    }

    bool ReadsDestination(QStringView Word) override
    {
        return Word == u"fonttbl" || Word == u"fldinst" || Word == u"pn" || Word == u"pict";
    }

    void Text(QStringView S) override
    {
        GroupState& g = fStack.back();
        switch (g.Where) {
        case Dest::Text:
            InsertText(S);
            return;
        case Dest::FontTable:
            fFontName.append(S);
            if (fFontName.contains(u';'))
                EndFontName();
            return;
        case Dest::FieldInst:
            if (fFieldInst.size() < 4096)
                fFieldInst.append(S);
            return;
        case Dest::Picture:
            if (fPictureHex.size() < kMaxPictureHex)
                fPictureHex.append(S.toLatin1());
            return;
        case Dest::Ignored:
            return;
        }
    }

    void Break(QStringView Word) override
    {
        FlushText();
        if (fStack.back().Where != Dest::Text)
            return;
        if (Word == u"line") {
            const QChar sep(QChar::LineSeparator);
            InsertText(QStringView(&sep, 1));
            return;
        }
        StartBlock();
        fPendingBlock = true;
        fBlockStarted = false;
    }

    void Control(QStringView Word, bool HasParam, int Param, bool GroupStart) override
    {
        FlushText();
        GroupState& g = fStack.back();
        if (GroupStart) {
            if (Word == u"fonttbl") {
                g.Where = Dest::FontTable;
                return;
            }
            if (Word == u"fldinst") {
                g.Where = Dest::FieldInst;
                fFieldInst.clear();
                return;
            }
            if (Word == u"pict") {
                g.Where = Dest::Picture;
                fPictureHex.clear();
                fPictureFormat.clear();
                return;
            }
            if (Word == u"pn" || Word == u"pntext" || Word == u"listtext") {
                // The numbering definition sets the paragraph's list; its texts are
                // the number or bullet the reader would draw itself.
                g.Where = Dest::Ignored;
            }
        }
        const bool on = !HasParam || Param != 0;
        if (g.Where == Dest::FontTable) {
            if (Word == u"f" && HasParam)
                fFontNumber = Param;
            return;
        }
        if (g.Where == Dest::Picture) {
            if (Word == u"pngblip")
                fPictureFormat = "PNG";
            else if (Word == u"jpegblip")
                fPictureFormat = "JPG";
            return;
        }
        if (Word == u"pnlvlblt") {
            fPara.List = ListKind::Bullet;
            return;
        }
        if (Word == u"pnlvlbody" || Word == u"pndec") {
            if (fPara.List == ListKind::None || Word == u"pndec")
                fPara.List = ListKind::Decimal;
            return;
        }
        if (g.Where != Dest::Text)
            return;
        CharState& c = g.Chars;
        if (Word == u"b")
            c.Bold = on;
        else if (Word == u"i")
            c.Italic = on;
        else if (Word == u"ul")
            c.Underline = on;
        else if (Word == u"ulnone")
            c.Underline = false;
        else if (Word == u"f" && HasParam)
            c.Font = Param;
        else if (Word == u"fs" && HasParam)
            c.HalfPoints = Param > 0 && Param <= 3276 ? Param : 0;
        else if (Word == u"plain")
            c = CharState{};
        else if (Word == u"pard")
            fPara = ParaState{};
        else if (Word == u"ql")
            fPara.Align = Qt::AlignLeft;
        else if (Word == u"qc")
            fPara.Align = Qt::AlignHCenter;
        else if (Word == u"qr")
            fPara.Align = Qt::AlignRight;
        else if (Word == u"qj")
            fPara.Align = Qt::AlignJustify;
        else if (HasParam && Param >= -kMaxTwips && Param <= kMaxTwips) {
            const bool positive = Param >= 0;
            if (Word == u"li" && positive)
                fPara.Left = Param;
            else if (Word == u"ri" && positive)
                fPara.Right = Param;
            else if (Word == u"fi")
                fPara.First = Param;
            else if (Word == u"sb" && positive)
                fPara.Before = Param;
            else if (Word == u"sa" && positive)
                fPara.After = Param;
        }
    }

    QTextCursor& Cursor() { return fCursor; }

    void Finish()
    {
        FlushText();
        if (fBlockStarted)
            StartBlock();
    }

private:
    void EndFontName()
    {
        QString name = fFontName;
        const qsizetype semi = name.indexOf(u';');
        if (semi >= 0)
            name.truncate(semi);
        name = name.trimmed();
        if (fFontNumber >= 0 && !name.isEmpty() && fFonts.size() < 4096)
            fFonts.insert(fFontNumber, name);
        fFontName.clear();
    }

    static QString HyperlinkTarget(const QString& Instruction)
    {
        static const QRegularExpression re(QStringLiteral(R"re(^\s*HYPERLINK\s+(?:"([^"]*)"|(\S+)))re"),
                                           QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(Instruction);
        if (!m.hasMatch())
            return {};
        return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    }

    QTextCharFormat CurrentFormat() const
    {
        const GroupState& g = fStack.back();
        QTextCharFormat f;
        if (g.Chars.Bold)
            f.setFontWeight(QFont::Bold);
        if (g.Chars.Italic)
            f.setFontItalic(true);
        if (g.Chars.Underline)
            f.setFontUnderline(true);
        const QString family = fFonts.value(g.Chars.Font);
        if (!family.isEmpty() && family != kDefaultFont)
            f.setFontFamilies(QStringList{family});
        if (g.Chars.HalfPoints > 0)
            f.setFontPointSize(g.Chars.HalfPoints / 2.0);
        if (!g.Href.isEmpty()) {
            f.setAnchor(true);
            f.setAnchorHref(g.Href);
            f.setFontUnderline(true);
            f.setForeground(Qt::blue);
        }
        return f;
    }

    void OpenPendingBlock()
    {
        if (fPendingBlock) {
            fCursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
            fPendingBlock = false;
        }
        fBlockStarted = true;
    }

    // Text is gathered until the format can change, so a long run is one insertion.
    void InsertText(QStringView S)
    {
        if (fPendingBlock)
            OpenPendingBlock();
        fBlockStarted = true;
        fText.append(S);
    }

    void FlushText()
    {
        if (fText.isEmpty())
            return;
        fCursor.insertText(fText, CurrentFormat());
        fText.clear();
    }

    void InsertPicture()
    {
        if (fStack.back().Where != Dest::Text)
            return;
        const QByteArray bytes = QByteArray::fromHex(fPictureHex);
        fPictureHex.clear();
        QImage image;
        if (fPictureFormat.isEmpty() || !image.loadFromData(bytes, fPictureFormat.constData()))
            return;
        OpenPendingBlock();
        const QString name = QStringLiteral("picture%1").arg(++fPictureCount);
        fDoc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextImageFormat f;
        f.setName(name);
        fCursor.insertImage(f);
    }

    // Gives the block of the cursor the paragraph's alignment and list.
    void StartBlock()
    {
        OpenPendingBlock();
        QTextBlockFormat bf = fCursor.blockFormat();
        bf.setAlignment(fPara.Align);
        bf.setTopMargin(fPara.Before / 20.0);
        bf.setBottomMargin(fPara.After / 20.0);
        // A list item's indents are the list's own.
        if (fPara.List == ListKind::None) {
            bf.setLeftMargin(fPara.Left / 20.0);
            bf.setRightMargin(fPara.Right / 20.0);
            bf.setTextIndent(fPara.First / 20.0);
        }
        fCursor.setBlockFormat(bf);
        if (fPara.List == ListKind::None) {
            fList = nullptr;
            return;
        }
        const QTextListFormat::Style style =
            fPara.List == ListKind::Bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
        if (fList && fList->format().style() == style) {
            fList->add(fCursor.block());
        } else {
            QTextListFormat lf;
            lf.setStyle(style);
            fList = fCursor.createList(lf);
        }
    }

    QTextDocument& fDoc;
    QTextCursor fCursor;
    std::vector<GroupState> fStack;
    ParaState fPara;
    QMap<int, QString> fFonts;
    QString fFontName;
    int fFontNumber = -1;
    QString fText;
    QString fFieldInst;
    QByteArray fPictureHex;
    QByteArray fPictureFormat;
    int fPictureCount = 0;
    QTextList* fList = nullptr;
    bool fPendingBlock = false;
    bool fBlockStarted = false;
};

QString FamilyOf(const QTextCharFormat& F)
{
    const QStringList families = F.fontFamilies().toStringList();
    return families.isEmpty() ? QString() : families.first();
}

QString PictureRtf(const QTextDocument& Doc, const QTextImageFormat& F)
{
    const QVariant res = Doc.resource(QTextDocument::ImageResource, QUrl(F.name()));
    QImage image = res.value<QImage>();
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    // Sizes in twips at 96 dots per inch.
    return QStringLiteral("{\\pict\\pngblip\\picw%1\\pich%2\\picwgoal%3\\pichgoal%4 %5}")
        .arg(image.width())
        .arg(image.height())
        .arg(image.width() * 15)
        .arg(image.height() * 15)
        .arg(QString::fromLatin1(bytes.toHex()));
}

}  // namespace

void LoadRtfIntoDocument(QTextDocument& Doc, const QString& Rtf)
{
    Doc.clear();
    Doc.setDefaultFont(QFont(kDefaultFont));
    if (!IsRtfText(Rtf)) {
        QString text = Rtf;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(u'\r', u'\n');
        Doc.setPlainText(text);
        return;
    }
    // One edit block: the document is laid out once at its end, not after every run
    // of text (a shown editor's document would otherwise lay out its text again and
    // again, seconds for a long rich phrase).
    DocumentSink sink(Doc);
    sink.Cursor().beginEditBlock();
    ParseRtf(Rtf, sink);
    sink.Finish();
    sink.Cursor().endEditBlock();
}

QString DocumentToRtf(const QTextDocument& Doc)
{
    // Font 0 is the default; the others follow in order of use.
    QStringList fonts{kDefaultFont};
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QString family = FamilyOf(it.fragment().charFormat());
            if (!family.isEmpty() && !fonts.contains(family))
                fonts.append(family);
        }
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 ").arg(i);
        AppendRtfText(out, fonts[i], QLatin1String(" "));
        out += QStringLiteral(";}");
    }
    out += QStringLiteral("}\r\n\\uc1");

    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        out += QStringLiteral("\\pard");
        const Qt::Alignment align = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            out += QStringLiteral("\\qc");
        else if (align & Qt::AlignRight)
            out += QStringLiteral("\\qr");
        else if (align & Qt::AlignJustify)
            out += QStringLiteral("\\qj");
        if (QTextList* list = b.textList()) {
            const bool bullet = list->format().style() == QTextListFormat::ListDisc
                                || list->format().style() == QTextListFormat::ListCircle
                                || list->format().style() == QTextListFormat::ListSquare;
            if (bullet)
                out += QStringLiteral("{\\pntext\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\'B7}}");
            else
                out += QStringLiteral("{\\pntext %1.\\tab}{\\*\\pn\\pnlvlbody\\pnindent0\\pnstart1\\pndec{\\pntxta.}}")
                           .arg(list->itemNumber(b) + 1);
            out += QStringLiteral("\\fi-360\\li720");
        } else {
            const QTextBlockFormat bf = b.blockFormat();
            for (const auto& [word, points] : {std::pair{"\\li", bf.leftMargin()}, std::pair{"\\ri", bf.rightMargin()},
                                               std::pair{"\\fi", bf.textIndent()}})
                if (const int twips = qRound(points * 20))
                    out += QLatin1String(word) + QString::number(twips);
        }
        const QTextBlockFormat spacing = b.blockFormat();
        for (const auto& [word, points] :
             {std::pair{"\\sb", spacing.topMargin()}, std::pair{"\\sa", spacing.bottomMargin()}})
            if (const int twips = qRound(points * 20))
                out += QLatin1String(word) + QString::number(twips);
        out += QStringLiteral("\\plain ");
        QString openHref;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            const QString href = f.isAnchor() ? f.anchorHref() : QString();
            if (href != openHref) {
                if (!openHref.isEmpty())
                    out += QStringLiteral("}}");
                if (!href.isEmpty()) {
                    QString target;
                    AppendRtfText(target, href, QLatin1String(" "));
                    target.replace(u'"', QLatin1String("%22"));
                    out += QStringLiteral("{\\field{\\*\\fldinst{HYPERLINK \"%1\" \\\\o \"Click here!\"}}{\\fldrslt")
                               .arg(target);
                }
                openHref = href;
            }
            if (f.isImageFormat()) {
                out += PictureRtf(Doc, f.toImageFormat());
                continue;
            }
            QString controls;
            if (f.fontWeight() >= QFont::Bold)
                controls += QStringLiteral("\\b");
            if (f.fontItalic())
                controls += QStringLiteral("\\i");
            if (f.fontUnderline() && href.isEmpty())
                controls += QStringLiteral("\\ul");
            const QString family = FamilyOf(f);
            if (!family.isEmpty())
                controls += QStringLiteral("\\f%1").arg(fonts.indexOf(family));
            if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
                controls += QStringLiteral("\\fs%1").arg(qRound(f.fontPointSize() * 2));
            out += u'{';
            if (!controls.isEmpty())
                out += controls + u' ';  // the blank ends the last control word
            AppendRtfText(out, frag.text(), QLatin1String("\\line "));
            out += u'}';
        }
        if (!openHref.isEmpty())
            out += QStringLiteral("}}");
        out += QStringLiteral("\\par\r\n");
    }
    out += u'}';
    return out;
}

QString DocumentToPlainText(const QTextDocument& Doc)
{
    QString out;
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        if (b != Doc.begin())
            out += QStringLiteral("\r\n");
        QString text = b.text();
        text.remove(QChar::ObjectReplacementCharacter);
        text.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        out += text;
    }
    return out;
}

bool DocumentIsPlain(const QTextDocument& Doc)
{
    for (QTextBlock b = Doc.begin(); b.isValid(); b = b.next()) {
        if (b.textList() || (b.blockFormat().alignment() & (Qt::AlignHCenter | Qt::AlignRight | Qt::AlignJustify)))
            return false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat() || f.isAnchor() || f.fontWeight() >= QFont::Bold || f.fontItalic()
                || f.fontUnderline() || !FamilyOf(f).isEmpty()
                || (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0))
                return false;
        }
    }
    return true;
}
