// Writing XML: escaping text for element content and back, and writing a tag with
// its value (plain, escaped or as base64 of its UTF-8).

#include "core/ThreadScratch.h"
#include "core/VekXMLParser.h"

#include <QStringEncoder>
#include <vector>

namespace {
// True when the code unit at I belongs to a character XML 1.0 allows (a surrogate
// counts when it is one half of a pair).
bool IsXmlChar(QStringView Text, qsizetype I)
{
    const char16_t c = Text[I].unicode();
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(c))
        return I + 1 < Text.size() && QChar::isLowSurrogate(Text[I + 1].unicode());
    if (QChar::isLowSurrogate(c))
        return I > 0 && QChar::isHighSurrogate(Text[I - 1].unicode());
    return true;
}

void AppendEscaped(QString& Out, QStringView Text)
{
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const char16_t c = Text[i].unicode();
        const char* ent = nullptr;
        switch (c) {
        case u'&': ent = "&amp;"; break;
        case u'<': ent = "&lt;"; break;
        case u'>': ent = "&gt;"; break;
        case u'"': ent = "&quot;"; break;
        case u'\'': ent = "&apos;"; break;
        default:
            if (IsXmlChar(Text, i))
                continue;
            ent = ""; // a character XML 1.0 forbids: no reader would take the text
        }
        Out.append(Text.mid(runStart, i - runStart));
        Out.append(QLatin1String(ent));
        runStart = i + 1;
    }
    Out.append(Text.mid(runStart));
}
}  // namespace

QString XMLEscapeText(QStringView Text)
{
    QString r;
    r.reserve(Text.size() + 16);
    AppendEscaped(r, Text);
    return r;
}

QString XMLUnescapeText(QStringView Text)
{
    if (!Text.contains(u'&'))
        return Text.toString();
    QString r;
    r.reserve(Text.size());
    qsizetype i = 0;
    while (i < Text.size()) {
        const QChar c = Text[i];
        if (c != u'&') {
            r.append(c);
            ++i;
            continue;
        }
        const qsizetype semi = Text.indexOf(u';', i + 1);
        // Entity names are short; a far ";" belongs to other text.
        if (semi < 0 || semi - i > 12) {
            r.append(c);
            ++i;
            continue;
        }
        const QStringView name = Text.mid(i + 1, semi - i - 1);
        QString repl;
        if (name == u"amp")
            repl = QStringLiteral("&");
        else if (name == u"lt")
            repl = QStringLiteral("<");
        else if (name == u"gt")
            repl = QStringLiteral(">");
        else if (name == u"quot")
            repl = QStringLiteral("\"");
        else if (name == u"apos")
            repl = QStringLiteral("'");
        else if (name.size() >= 2 && name[0] == u'#') {
            bool ok = false;
            uint code = 0;
            if (name[1] == u'x' || name[1] == u'X')
                code = name.mid(2).toUInt(&ok, 16);
            else
                code = name.mid(1).toUInt(&ok, 10);
            const bool digitsOnly = !name.mid(1).contains(u'+') && !name.mid(1).contains(u'-');
            if (ok && digitsOnly && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t cp = code;
                repl = QString::fromUcs4(&cp, 1);
            }
        }
        if (repl.isNull()) {
            // Unknown entity: kept as it stands.
            r.append(c);
            ++i;
            continue;
        }
        r.append(repl);
        i = semi + 1;
    }
    return r;
}

void AppendXMLTag(QString& Out, QStringView Tag, QStringView Value, bool Open, bool Close,
                  bool Encode)
{
    if (Open) {
        Out.append(u'<');
        Out.append(Tag);
        Out.append(u'>');
        if (!Value.isEmpty()) {
            if (!Encode) {
                Out.append(Value);
            } else if (XMLPlainExport.load(std::memory_order_relaxed)) {
                AppendEscaped(Out, Value);
            } else {
                // UTF-8 into a reused buffer: no allocation per value.
                struct TUtf8Room;
                std::vector<char>& utf8 = ThreadScratch<TUtf8Room, std::vector<char>>();
                QStringEncoder encoder(QStringConverter::Utf8);
                const qsizetype need = encoder.requiredSpace(Value.size());
                if (utf8.size() < size_t(need))
                    utf8.resize(size_t(need));
                const char* end = encoder.appendToBuffer(utf8.data(), Value);
                AppendBase64(Out, utf8.data(), end - utf8.data());
            }
        } else if (!Close) {
            Out.append(QLatin1String("\r\n"));
        }
    }
    if (Close) {
        Out.append(QLatin1String("</"));
        Out.append(Tag);
        Out.append(QLatin1String(">\r\n"));
    }
}

QString GenXMLTag(const QString& Tag, const QString& Value, bool Open, bool Close, bool Encode)
{
    QString r;
    AppendXMLTag(r, Tag, Value, Open, Close, Encode);
    return r;
}
