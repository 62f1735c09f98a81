#include "core/RtfText.h"

#include "core/StrParseU.h"

#include <QByteArray>
#include <QSet>
#include <QStringDecoder>
#include <vector>

bool IsRtfText(const QString& Text)
{
    const QStringView t = QStringView(Text).trimmed();
    return t.startsWith(QLatin1String("{\\rtf"));
}

namespace {

// Destinations whose content is not document text.
const QSet<QString>& SkippedDestinations()
{
    static const QSet<QString> names = {
        QStringLiteral("fonttbl"),   QStringLiteral("colortbl"),    QStringLiteral("stylesheet"),
        QStringLiteral("info"),      QStringLiteral("pict"),        QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"), QStringLiteral("fldinst"),     QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"), QStringLiteral("datastore"), QStringLiteral("latentstyles"),
        QStringLiteral("xmlnstbl"),  QStringLiteral("filetbl"),     QStringLiteral("objdata"),
        QStringLiteral("header"),    QStringLiteral("headerl"),     QStringLiteral("headerr"),
        QStringLiteral("headerf"),   QStringLiteral("footer"),      QStringLiteral("footerl"),
        QStringLiteral("footerr"),   QStringLiteral("footerf"),     QStringLiteral("private"),
    };
    return names;
}

struct GroupState {
    int UnicodeSkip = 1;  // \ucN: fallback characters after each \uN
    bool Skip = false;    // inside a destination without text
};

class RtfReader {
public:
    RtfReader(QStringView Rtf, TRtfSink& Sink) : fIn(Rtf), fSink(Sink) {}

    void Run()
    {
        fStack.push_back(GroupState{});
        while (fPos < fIn.size()) {
            const QChar c = fIn[fPos];
            if (c == u'{') {
                Flush();
                ++fPos;
                fStack.push_back(fStack.back());
                fGroupStart = true;
                fSink.GroupOpened();
                continue;
            }
            if (c == u'}') {
                Flush();
                ++fPos;
                fPendingSkip = 0;
                if (fStack.size() > 1) {
                    fStack.pop_back();
                    fSink.GroupClosed();
                }
                fGroupStart = false;
                fStarred = false;
                continue;
            }
            if (c == u'\\') {
                ReadControl();
                continue;
            }
            ++fPos;
            if (c == u'\r' || c == u'\n')
                continue;
            fGroupStart = false;
            if (ConsumeFallback())
                continue;
            Emit(c);
        }
        Flush();
    }

private:
    GroupState& State() { return fStack.back(); }

    // Characters that follow \uN are its fallback and are dropped.
    bool ConsumeFallback()
    {
        if (fPendingSkip <= 0)
            return false;
        --fPendingSkip;
        return true;
    }

    void Emit(QChar c) { EmitText(QStringView(&c, 1)); }

    void EmitText(QStringView s)
    {
        if (State().Skip)
            return;
        Flush();
        fSink.Text(s);
    }

    void Break(QStringView Word)
    {
        if (State().Skip)
            return;
        Flush();
        fSink.Break(Word);
    }

    // Bytes of \'hh escapes are collected and decoded together, so that double-byte
    // code pages come out whole.
    void Flush()
    {
        if (fBytes.isEmpty())
            return;
        QString text;
        if (fCodePage == 1252 || fCodePage == 0) {
            text = AnsiToString(fBytes);
        } else {
            QStringDecoder decoder(("windows-" + QByteArray::number(fCodePage)).constData());
            if (!decoder.isValid())
                decoder = QStringDecoder(("CP" + QByteArray::number(fCodePage)).constData());
            text = decoder.isValid() ? QString(decoder(fBytes)) : AnsiToString(fBytes);
        }
        fBytes.clear();
        fSink.Text(text);
    }

    void ReadControl()
    {
        ++fPos;  // the backslash
        if (fPos >= fIn.size())
            return;
        const QChar c = fIn[fPos];
        if (!c.isLetter() || c.unicode() > 127) {
            ++fPos;
            ControlSymbol(c);
            return;
        }
        const qsizetype start = fPos;
        while (fPos < fIn.size() && fIn[fPos].unicode() < 128 && fIn[fPos].isLetter())
            ++fPos;
        const QString word = fIn.mid(start, fPos - start).toString();
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (fPos < fIn.size() && fIn[fPos] == u'-') {
            negative = true;
            ++fPos;
        }
        int digits = 0;
        while (fPos < fIn.size() && fIn[fPos].isDigit() && fIn[fPos].unicode() < 128) {
            if (digits < 10)
                param = param * 10 + (fIn[fPos].unicode() - '0');
            ++digits;
            ++fPos;
        }
        hasParam = digits > 0;
        if (negative)
            param = -param;
        if (fPos < fIn.size() && fIn[fPos] == u' ')
            ++fPos;
        ControlWord(word, hasParam, int(param));
    }

    void ControlSymbol(QChar c)
    {
        const bool groupStart = fGroupStart;
        fGroupStart = false;
        switch (c.unicode()) {
        case '\'': {
            int value = 0;
            int n = 0;
            while (n < 2 && fPos < fIn.size()) {
                const int d = HexDigit(fIn[fPos]);
                if (d < 0)
                    break;
                value = value * 16 + d;
                ++fPos;
                ++n;
            }
            if (n == 0 || ConsumeFallback() || State().Skip)
                return;
            fBytes.append(char(value));
            return;
        }
        case '*':
            if (groupStart) {
                State().Skip = true;
                fStarred = true;
            }
            return;
        case '\\':
        case '{':
        case '}':
            if (!ConsumeFallback())
                Emit(c);
            return;
        case '~':
            if (!ConsumeFallback())
                Emit(QChar(0x00A0));
            return;
        case '_':
            if (!ConsumeFallback())
                Emit(QChar(0x2011));
            return;
        case '-':
            ConsumeFallback();
            return;
        case '\r':
        case '\n':
            if (!ConsumeFallback())
                Break(u"par");
            return;
        case '\t':
            if (!ConsumeFallback())
                Emit(u'\t');
            return;
        default:
            ConsumeFallback();
            return;
        }
    }

    static int HexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    }

    void ControlWord(const QString& Word, bool HasParam, int Param)
    {
        const bool groupStart = fGroupStart;
        fGroupStart = false;
        if (fStarred) {
            // A destination marked \* is read only when the sink asks for it.
            fStarred = false;
            if (fSink.ReadsDestination(Word)) {
                State().Skip = false;
                fSink.Control(Word, HasParam, Param, true);
            }
            return;
        }
        if (groupStart && SkippedDestinations().contains(Word)) {
            if (fSink.ReadsDestination(Word))
                fSink.Control(Word, HasParam, Param, true);
            else
                State().Skip = true;
            return;
        }
        if (Word == u"bin") {
            // Binary data: skip Param characters of the stream.
            if (HasParam && Param > 0)
                fPos = std::min<qsizetype>(fIn.size(), fPos + Param);
            return;
        }
        if (Word == u"ansicpg") {
            if (HasParam)
                fCodePage = Param;
            return;
        }
        if (Word == u"uc") {
            if (HasParam && Param >= 0)
                State().UnicodeSkip = Param;
            return;
        }
        if (Word == u"u") {
            if (!HasParam)
                return;
            const int code = Param < 0 ? Param + 65536 : Param;
            Emit(QChar(char16_t(code & 0xFFFF)));
            fPendingSkip = State().UnicodeSkip;
            return;
        }
        // Any other control word counts as one fallback character of a pending \uN.
        if (ConsumeFallback())
            return;
        if (Word == u"par" || Word == u"line" || Word == u"sect" || Word == u"page" || Word == u"row") {
            Break(Word);
        } else if (Word == u"tab" || Word == u"cell") {
            Emit(u'\t');
        } else if (Word == u"emdash") {
            Emit(QChar(0x2014));
        } else if (Word == u"endash") {
            Emit(QChar(0x2013));
        } else if (Word == u"bullet") {
            Emit(QChar(0x2022));
        } else if (Word == u"lquote") {
            Emit(QChar(0x2018));
        } else if (Word == u"rquote") {
            Emit(QChar(0x2019));
        } else if (Word == u"ldblquote") {
            Emit(QChar(0x201C));
        } else if (Word == u"rdblquote") {
            Emit(QChar(0x201D));
        } else if (Word == u"emspace") {
            Emit(QChar(0x2003));
        } else if (Word == u"enspace") {
            Emit(QChar(0x2002));
        } else if (Word == u"qmspace") {
            Emit(QChar(0x2005));
        } else if (Word == u"zwj") {
            Emit(QChar(0x200D));
        } else if (Word == u"zwnj") {
            Emit(QChar(0x200C));
        } else if (Word == u"ltrmark") {
            Emit(QChar(0x200E));
        } else if (Word == u"rtlmark") {
            Emit(QChar(0x200F));
        } else if (!State().Skip) {
            Flush();
            fSink.Control(Word, HasParam, Param, groupStart);
        }
    }

    QStringView fIn;
    TRtfSink& fSink;
    qsizetype fPos = 0;
    std::vector<GroupState> fStack;
    QByteArray fBytes;
    int fCodePage = 1252;
    int fPendingSkip = 0;
    bool fGroupStart = false;
    bool fStarred = false;  // a \* opened the group: the next word names its destination
};

// Collects the text; paragraph and line breaks become CR LF.
class PlainSink : public TRtfSink {
public:
    void Text(QStringView S) override
    {
        Out.append(S);
        fLastWasParagraph = false;
    }
    void Break(QStringView) override
    {
        Out.append(QLatin1String("\r\n"));
        fLastWasParagraph = true;
    }
    QString Result()
    {
        // The document's last paragraph mark closes the text; it adds no line.
        if (fLastWasParagraph && Out.endsWith(QLatin1String("\r\n")))
            Out.chop(2);
        return Out;
    }
    QString Out;

private:
    bool fLastWasParagraph = false;
};

}  // namespace

void ParseRtf(QStringView Rtf, TRtfSink& Sink)
{
    RtfReader(Rtf, Sink).Run();
}

QString RtfToPlainText(const QString& Rtf)
{
    if (!IsRtfText(Rtf))
        return Rtf;
    PlainSink sink;
    ParseRtf(Rtf, sink);
    return sink.Result();
}

void AppendRtfText(QString& Out, QStringView Text, QLatin1String LineBreak)
{
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        switch (c.unicode()) {
        case '\\':
            Out.append(QLatin1String("\\\\"));
            break;
        case '{':
            Out.append(QLatin1String("\\{"));
            break;
        case '}':
            Out.append(QLatin1String("\\}"));
            break;
        case '\t':
            Out.append(QLatin1String("\\tab "));
            break;
        case '\r':
            if (i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            Out.append(LineBreak);
            break;
        case '\n':
        case QChar::LineSeparator:
            Out.append(LineBreak);
            break;
        default:
            if (c.unicode() < 128) {
                Out.append(c);
            } else {
                Out.append(QLatin1String("\\u"));
                Out.append(QString::number(qint16(c.unicode())));
                Out.append(u'?');
            }
        }
    }
}

QString PlainTextToRtf(const QString& Text)
{
    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                                 "\r\n\\uc1\\pard\\f0\\fs20 ");
    out.reserve(out.size() + Text.size() + 16);
    AppendRtfText(out, Text, QLatin1String("\\par\r\n"));
    out.append(QLatin1String("\\par\r\n}"));
    return out;
}
