#include "core/XMLConfigFile.h"
#include "core/SaveFile.h"
#include "core/GenFuncU.h"

#include "core/StrParseU.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QTextStream>
#include <QXmlStreamReader>
#include <cctype>
#include <climits>
#include <cmath>

namespace {

QString RemoveBlanks(const QString& S)
{
    QString r = S;
    r.remove(u' ');
    return r;
}

// Plain element names only: a letter or "_" first, then letters, digits, ".", "-"
// or "_" (no namespace prefixes, no XPath syntax).
bool IsPlainName(const QString& S)
{
    if (S.isEmpty())
        return false;
    const QChar first = S.front();
    if (!first.isLetter() && first != u'_')
        return false;
    for (QChar c : S) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

QDomElement ChildNamed(const QDomElement& parent, const QString& name)
{
    return parent.firstChildElement(name);
}

void SetElementText(QDomDocument& doc, QDomElement& e, const QString& text)
{
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    e.appendChild(doc.createTextNode(text));
}

// Whether the elements of Data nest deeper than Limit, read without building a tree
// (a document object of that depth would be written and freed recursively).
bool NestsDeeperThan(const QByteArray& Data, int Limit)
{
    // Every element opens with "<" and a name: a text with no more of those than Limit
    // cannot nest deeper, and is not read twice.
    qsizetype opens = 0;
    for (qsizetype at = Data.indexOf('<'); at >= 0 && opens <= Limit; at = Data.indexOf('<', at + 1)) {
        const char next = at + 1 < Data.size() ? Data[at + 1] : '\0';
        if (next != '/' && next != '?' && next != '!')
            ++opens;
    }
    if (opens <= Limit)
        return false;
    QXmlStreamReader r(Data);
    int depth = 0;
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement && ++depth > Limit)
            return true;
        if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

// Parses Data into Doc as QDomDocument::setContent(Data) does. Each text gets a reader
// of its own: a reader kept and cleared for the next text was seen to hand the
// document builder a view beyond the end of its buffer after some damaged texts.
bool SetDocumentContent(QDomDocument& Doc, const QByteArray& Data)
{
    QXmlStreamReader reader(Data);
    reader.setNamespaceProcessing(false);
    return Doc.setContent(&reader, false);
}

constexpr QLatin1String kDeclarationData("version=\"1.0\" encoding=\"utf-8\"");

// Whether a text node keeps its place when the document is written and read back:
// reading drops text of blanks alone (whatever counts as a blank).
bool HoldsMoreThanBlanks(const QString& Text)
{
    for (QChar c : Text)
        if (!c.isSpace())
            return true;
    return false;
}

// Whether the document, written indented and read back, is the same document: the
// declaration of a UTF-8 document, one document element, and below it elements that
// hold either elements only or one text of more than blanks, each with at most one
// attribute (attributes are written in no fixed order). Writing such a document
// adds nothing that reading it takes away; any other (text beside elements, blank
// text, comments, CDATA, a document type) is read back before it is written.
bool ReadsBackAsItStands(const QDomDocument& Doc)
{
    QDomNode top = Doc.firstChild();
    if (!top.isProcessingInstruction() || top.nodeName() != QLatin1String("xml") ||
        top.toProcessingInstruction().data() != kDeclarationData)
        return false;
    top = top.nextSibling();
    if (!top.isElement() || !top.nextSibling().isNull())
        return false;
    // Depth first without recursion: the elements may nest deeply.
    QDomNode n = top;
    while (!n.isNull()) {
        if (n.attributes().count() > 1)
            return false;
        const QDomNode first = n.firstChild();
        if (first.nodeType() == QDomNode::TextNode) {
            if (!first.nextSibling().isNull() || !HoldsMoreThanBlanks(first.nodeValue()))
                return false;
        } else if (!first.isNull()) {
            for (QDomNode c = first; !c.isNull(); c = c.nextSibling())
                if (!c.isElement())
                    return false;
            n = first;
            continue;
        }
        // Next: the following sibling of this element or of the nearest ancestor below top.
        while (n != top && n.nextSibling().isNull())
            n = n.parentNode();
        n = n == top ? QDomNode() : n.nextSibling();
    }
    return true;
}

} // namespace

TXMLConfigFile::TXMLConfigFile(const QString& AFileName, const QString& Header) : fFileName(AFileName)
{
    bool loaded = false;
    QFile f(AFileName);
    // Read straight into one block: the file is small and read once.
    qint64 size = 0;
    if (f.open(QIODevice::ReadOnly | QIODevice::Unbuffered) && (size = f.size()) <= MaxFileSize) {
        const QByteArray data = ReadAtMost(f, MaxFileSize, size);
        if (data.size() <= MaxFileSize && !data.trimmed().isEmpty() && !NestsDeeperThan(data, MaxDepth))
            loaded = SetDocumentContent(fXML, data) && !fXML.documentElement().isNull();
    }
    if (!loaded)
        SetFromHeader(Header);
    NormalizeDeclaration();
}

void TXMLConfigFile::SetFromHeader(const QString& Header)
{
    // The few headers there are are parsed once; each file gets a copy of its own.
    static QMutex lock;
    static QHash<QString, QDomDocument> parsed;
    QMutexLocker locked(&lock);
    auto it = parsed.constFind(Header);
    if (it == parsed.constEnd()) {
        QDomDocument doc;
        if (!doc.setContent(Header) || doc.documentElement().isNull()) {
            // A header that is no XML still gives a usable, empty document.
            doc = QDomDocument();
            doc.appendChild(doc.createElement(QStringLiteral("xml")));
        }
        if (parsed.size() >= 16)
            parsed.clear();
        it = parsed.insert(Header, doc);
    }
    fXML = it->cloneNode(true).toDocument();
}

void TXMLConfigFile::NormalizeDeclaration()
{
    // Whatever the loaded file declared, the document is written as UTF-8.
    QDomNode first = fXML.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == QLatin1String("xml"))
        fXML.removeChild(first);
    fXML.insertBefore(fXML.createProcessingInstruction(QStringLiteral("xml"), QString(kDeclarationData)), fXML.firstChild());
}

void TXMLConfigFile::UpdateFile()
{
    // Reformat: one element per line, nested elements indented. The text is read back
    // and written again, which drops the blanks a document holds between its elements;
    // a document that reads back as it stands is written once.
    QByteArray out = FormattedText();
    if (!ReadsBackAsItStands(fXML)) {
        QDomDocument reloaded;
        if (SetDocumentContent(reloaded, out))
            fXML = reloaded;
        NormalizeDeclaration();
        out = FormattedText();
    }
    QString error;
    if (!WriteFileAtomically(fFileName, out, &error))
        throw EVekError(QStringLiteral("Cannot write the settings file %1: %2").arg(fFileName, error));
}

QByteArray TXMLConfigFile::FormattedText()
{
    // The document as QDomDocument::toByteArray(2) writes it. Its declaration is written
    // here: the document's own writer looks its encoding up with a regular expression
    // made anew for every document, which costs more than the rest of a small file.
    QDomNode first = fXML.firstChild();
    if (!first.isProcessingInstruction() || first.nodeName() != QLatin1String("xml"))
        return fXML.toByteArray(2);
    const QDomProcessingInstruction declaration = first.toProcessingInstruction();
    fXML.removeChild(first);
    QByteArray out = QStringLiteral("<?xml %1?>\n").arg(declaration.data()).toUtf8();
    out += fXML.toByteArray(2);
    fXML.insertBefore(first, fXML.firstChild());
    return out;
}

QDomElement TXMLConfigFile::SelectElement(const QString& APath) const
{
    QString path = APath.trimmed();
    QDomElement e = fXML.documentElement();
    if (e.isNull())
        return e;
    if (path.startsWith(u'/')) {
        // Absolute: the first step names the document element.
        const QStringList steps = path.mid(1).split(u'/');
        if (steps.isEmpty() || steps.front() != e.tagName())
            return QDomElement();
        path = steps.mid(1).join(u'/');
    }
    if (path.isEmpty())
        return e;
    for (const QString& step : path.split(u'/')) {
        if (step.isEmpty() || step == QLatin1String("."))
            continue;
        if (!IsPlainName(step))
            return QDomElement();
        e = ChildNamed(e, step);
        if (e.isNull())
            return e;
    }
    return e;
}

void TXMLConfigFile::ForceNodes(const QString& APath)
{
    QString path = APath;
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    QDomElement e = fXML.documentElement();
    if (e.isNull())
        return;
    for (const QString& step : path.split(u'/', Qt::SkipEmptyParts)) {
        if (!IsPlainName(step))
            return;
        QDomElement child = ChildNamed(e, step);
        if (child.isNull())
            child = e.appendChild(fXML.createElement(step)).toElement();
        e = child;
    }
}

void TXMLConfigFile::WriteValue(const QString& APath, const QString& Name, const QString& Value)
{
    const QString name = RemoveBlanks(Name);
    if (!IsPlainName(name))
        return;
    QDomElement parent = SelectElement(APath);
    if (parent.isNull())
        return;
    QDomElement child = ChildNamed(parent, name);
    if (child.isNull())
        child = parent.appendChild(fXML.createElement(name)).toElement();
    if (!Value.isEmpty())
        SetElementText(fXML, child, Value);
}

QString TXMLConfigFile::SelectXPath(const QString& APath) const
{
    const QDomElement e = SelectElement(APath);
    return e.isNull() ? QString() : e.text();
}

bool TXMLConfigFile::PathExists(const QString& APath) const
{
    return !SelectElement(APath).isNull();
}

void TXMLConfigFile::DeleteNode(const QString& AParent, const QString& ANode)
{
    QDomElement parent = SelectElement(AParent);
    if (parent.isNull() || !IsPlainName(ANode))
        return;
    QDomElement child = ChildNamed(parent, ANode);
    if (!child.isNull())
        parent.removeChild(child);
}

QDomElement TXMLConfigFile::FindValue(const QString& Section, const QString& Name, bool Create)
{
    const QString section = RemoveBlanks(Section);
    const QString name = RemoveBlanks(Name);
    if (!IsPlainName(section) || !IsPlainName(name))
        return QDomElement();
    QDomElement container = fXML.documentElement().firstChildElement();
    if (container.isNull())
        return container;
    QDomElement s = ChildNamed(container, section);
    if (s.isNull()) {
        if (!Create)
            return s;
        s = container.appendChild(fXML.createElement(section)).toElement();
    }
    QDomElement v = ChildNamed(s, name);
    if (v.isNull() && Create)
        v = s.appendChild(fXML.createElement(name)).toElement();
    return v;
}

QDomElement TXMLConfigFile::FindValue(const QString& Section, const QString& Name) const
{
    return const_cast<TXMLConfigFile*>(this)->FindValue(Section, Name, false);
}

QString TXMLConfigFile::ReadString(const QString& Section, const QString& Name, const QString& Default) const
{
    const QDomElement v = FindValue(Section, Name);
    return v.isNull() ? Default : v.text();
}

void TXMLConfigFile::WriteString(const QString& Section, const QString& Name, const QString& Value)
{
    QDomElement v = FindValue(Section, Name, true);
    if (!v.isNull())
        SetElementText(fXML, v, Value);
}

int TXMLConfigFile::ReadInteger(const QString& Section, const QString& Name, int Default) const
{
    const QDomElement v = FindValue(Section, Name);
    if (v.isNull())
        return Default;
    bool ok = false;
    const int r = v.text().trimmed().toInt(&ok, 10);
    return ok ? r : Default;
}

void TXMLConfigFile::WriteInteger(const QString& Section, const QString& Name, int Value)
{
    WriteString(Section, Name, QString::number(Value));
}

bool TXMLConfigFile::ReadBool(const QString& Section, const QString& Name, bool Default) const
{
    const QDomElement v = FindValue(Section, Name);
    return v.isNull() ? Default : v.text() != QLatin1String("0");
}

void TXMLConfigFile::WriteBool(const QString& Section, const QString& Name, bool Value)
{
    WriteString(Section, Name, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString TXMLConfigFile::FloatToConfigText(double Value)
{
    QString s = QString::number(Value, 'g', 15);
    s.replace(u'.', u',');
    return s.toUpper();
}

bool TXMLConfigFile::ConfigTextToFloat(const QString& Text, double& Value)
{
    QString s = Text.trimmed();
    if (s.isEmpty() || s.contains(u'.'))
        return false;
    s.replace(u',', u'.');
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    Value = d;
    return true;
}

double TXMLConfigFile::ReadFloat(const QString& Section, const QString& Name, double Default) const
{
    const QDomElement v = FindValue(Section, Name);
    double d = Default;
    if (v.isNull() || !ConfigTextToFloat(v.text(), d))
        return Default;
    return d;
}

void TXMLConfigFile::WriteFloat(const QString& Section, const QString& Name, double Value)
{
    WriteString(Section, Name, FloatToConfigText(Value));
}

namespace {
const QDate kDayZero(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

double TXMLConfigFile::DateTimeToDays(const QDateTime& Value)
{
    const QDateTime local = Value.toLocalTime();
    return double(kDayZero.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime TXMLConfigFile::DaysToDateTime(double Days)
{
    const double whole = std::floor(Days);
    const qint64 ms = qRound64((Days - whole) * kMsPerDay);
    return QDateTime(kDayZero.addDays(qint64(whole)), QTime(0, 0)).addMSecs(ms);
}

QDateTime TXMLConfigFile::ReadDateTime(const QString& Section, const QString& Name, const QDateTime& Default) const
{
    const QDomElement v = FindValue(Section, Name);
    double d = 0;
    // About ±2.7 million years around 1899 keeps QDate in range.
    if (v.isNull() || !ConfigTextToFloat(v.text(), d) || std::fabs(d) > 1e9)
        return Default;
    return DaysToDateTime(d);
}

void TXMLConfigFile::WriteDateTime(const QString& Section, const QString& Name, const QDateTime& Value)
{
    WriteFloat(Section, Name, DateTimeToDays(Value));
}

int TXMLConfigFile::ReadBinaryStream(const QString& Section, const QString& Name, QIODevice& Value) const
{
    const QDomElement v = FindValue(Section, Name);
    if (v.isNull())
        return 0;
    const QString hex = v.text().trimmed();
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return 0;
    for (QChar c : hex) {
        if (!isxdigit(c.toLatin1()) || c.unicode() > 127)
            return 0;
    }
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    const qint64 pos = Value.pos();
    if (Value.write(bytes) != bytes.size())
        return 0;
    Value.seek(pos);
    return int(qMin<qint64>(Value.size() - pos, INT_MAX));
}

void TXMLConfigFile::WriteBinaryStream(const QString& Section, const QString& Name, QIODevice& Value)
{
    const QByteArray bytes = Value.readAll();
    WriteString(Section, Name, QString::fromLatin1(bytes.toHex().toUpper()));
}

QString TXMLConfigFile::ReadXML(const QString& Section, const QString& Name, const QString& Default) const
{
    const QDomElement v = FindValue(Section, Name);
    if (v.isNull())
        return Default;
    QString text;
    QTextStream ts(&text);
    v.save(ts, -1);
    return text;
}

bool TXMLConfigFile::WriteXML(const QString& Section, const QString& Name, const QString& Value)
{
    QDomDocument fragment;
    if (!fragment.setContent(Value) || fragment.documentElement().isNull())
        return false;
    QDomElement v = FindValue(Section, Name, true);
    if (v.isNull())
        return false;
    while (!v.firstChild().isNull())
        v.removeChild(v.firstChild());
    v.appendChild(fXML.importNode(fragment.documentElement(), true));
    return true;
}

bool TXMLConfigFile::ValueExists(const QString& Section, const QString& Name) const
{
    return !FindValue(Section, Name).isNull();
}
