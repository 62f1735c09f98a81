#include "exchange/CommandFileImport.h"

#include "core/RtfText.h"
#include "exchange/ImportStream.h"

#include <QDomDocument>
#include <QIODevice>

namespace {

constexpr int MaxGroupDepth = 100;

const QLatin1String DAPlaceholderNames[] = {
    QLatin1String("Env("),     QLatin1String("Input("),  QLatin1String("Date("),    QLatin1String("Ascii("),
    QLatin1String("Key("),     QLatin1String("Clip("),   QLatin1String("Autotext("), QLatin1String("ToLower("),
    QLatin1String("ToUpper("), QLatin1String("Cur("),    QLatin1String("|"),
};

// Strips the first and last character (the quotes around an input piece).
QString Unquote(const QString& S) { return S.size() >= 2 ? S.mid(1, S.size() - 2) : QString(); }

QString InputPlaceholder(const QString& Arg)
{
    const QStringList pieces = Arg.split(u',', Qt::SkipEmptyParts);
    QString r = QStringLiteral("{#input");
    if (pieces.size() >= 2)
        r += QStringLiteral(" -head ") + Unquote(pieces[pieces.size() - 2]);
    if (!pieces.isEmpty())
        r += QStringLiteral(" -def ") + Unquote(pieces.last());
    return r + u'}';
}

QString DatePlaceholder(const QString& Arg)
{
    const QString a = Arg.left(Arg.indexOf(u',') < 0 ? Arg.size() : Arg.indexOf(u','));
    const qsizetype brace = a.indexOf(u'{');
    QString r = QStringLiteral("{#datetime -f ") + (brace < 0 ? a : a.left(brace));
    if (brace >= 0 && brace < a.size() - 1) {
        r += QStringLiteral(" -s ");
        for (qsizetype i = brace + 1; i < a.size(); ++i) {
            r += a[i];
            if (QStringLiteral("dmnsh").contains(a[i].toLower()))
                break;
        }
    }
    return r + u'}';
}

const char* ConfirmValues(const QString& Text)
{
    if (Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || Text == u"0")
        return "-1\0" "1\0" "0";
    if (Text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || Text == u"1")
        return "0\0" "1\0" "0";
    if (Text == u"2")
        return "-1\0" "2\0" "2";
    return nullptr;
}

class TDAWriter {
public:
    TDAWriter(TImportStream& Out, bool IsDat, QStringList& Names) : fOut(Out), fIsDat(IsDat), fNames(Names) {}

    void Group(const QDomElement& Node, int Depth)
    {
        if (Depth > MaxGroupDepth)
            throw EImportError(QStringLiteral("groups nested more than %1 levels deep").arg(MaxGroupDepth));
        if (Node.hasAttribute(QStringLiteral("description")))
            fOut.Encoded(u"description", Node.attribute(QStringLiteral("description")));
        const QString entry = fIsDat ? QStringLiteral("Text") : QStringLiteral("Command");
        for (QDomElement c = Node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const QString n = c.tagName();
            if (n.compare(QLatin1String("Group"), Qt::CaseInsensitive) == 0) {
                OpenFolder();
                Group(c, Depth + 1);
            } else if (n.compare(entry, Qt::CaseInsensitive) == 0) {
                fOut.Open(u"phrase");
                Entry(c);
            } else if (!fIsDat && n.compare(QLatin1String("Text"), Qt::CaseInsensitive) == 0) {
                fOut.Encoded(u"description", c.text());
            } else if (n.compare(QLatin1String("Abbreviation"), Qt::CaseInsensitive) == 0) {
                fOut.Encoded(u"autotext", c.text());
            } else if (n.compare(QLatin1String("Confirm"), Qt::CaseInsensitive) == 0) {
                Confirm(c.text());
            }
        }
        fOut.Close(u"folder");
    }

    void OpenFolder()
    {
        fOut.Open(u"folder");
        fOut.Raw(u"inheritao", u"0");
        fOut.Raw(u"inheritsubs", u"0");
    }

private:
    QString Convert(const QString& T) { return ConvertDAPlaceholders(EscapeMacroText(T), fNames); }

    void Confirm(const QString& Text)
    {
        const char* v = ConfirmValues(Text);
        if (!v)
            return;
        const char* left = v + strlen(v) + 1;
        const char* right = left + strlen(left) + 1;
        fOut.Raw(u"autopaste", QString::fromLatin1(v));
        fOut.Raw(u"amodeleft", QString::fromLatin1(left));
        fOut.Raw(u"amoderight", QString::fromLatin1(right));
    }

    void Entry(const QDomElement& Node)
    {
        const QDomElement type = Node.firstChildElement(QStringLiteral("ObjectType"));
        if (!type.isNull()) {
            bool ok = false;
            int kind = type.text().trimmed().toInt(&ok);
            if (!ok)
                kind = 1;
            QString t = Node.firstChildElement(QStringLiteral("Target")).text();
            switch (kind) {
            case 1:
                if (Node.firstChildElement(QStringLiteral("UseRichText")).text() == u"True") {
                    fOut.Encoded(u"rtf", t);
                    break;
                }
                if (t.contains(QLatin1String("{\\rtf1\\")))
                    t = RtfToPlainText(t);
                fOut.Encoded(u"text", Convert(t));
                break;
            case 2: fOut.Encoded(u"text", QStringLiteral("{#run ") + Convert(t) + u'}'); break;
            case 3: fOut.Encoded(u"text", QStringLiteral("{#url ") + Convert(t) + u'}'); break;
            case 4: {
                static const char* const parts[][2] = {{"MailTo", " -to "},         {"MailCC", " -cc "},
                                                       {"MailBcc", " -bcc "},       {"MailSubject", " -subject "},
                                                       {"MailBody", " -body "},     {"MailAttachment", " -attach "}};
                QString m;
                for (const auto& p : parts) {
                    const QDomElement e = Node.firstChildElement(QLatin1String(p[0]));
                    if (!e.isNull())
                        m += QLatin1String(p[1]) + e.text();
                }
                fOut.Encoded(u"text", QStringLiteral("{#mail") + Convert(m) + u'}');
                break;
            }
            default: break;
            }
        } else if (fIsDat) {
            QString t = Convert(Node.firstChildElement(QStringLiteral("target")).text());
            t.replace(QLatin1String("\n\n"), QLatin1String("\r\n"));
            fOut.Encoded(u"text", t);
        }
        if (Node.hasAttribute(QStringLiteral("description")))
            fOut.Encoded(u"description", Node.attribute(QStringLiteral("description")));
        else if (const QDomElement d = Node.firstChildElement(QStringLiteral("Text")); !d.isNull())
            fOut.Encoded(u"description", d.text());
        if (const QDomElement a = Node.firstChildElement(QStringLiteral("Abbreviation")); !a.isNull())
            fOut.Encoded(u"autotext", a.text());
        if (const QDomElement c = Node.firstChildElement(QStringLiteral("Confirm")); !c.isNull())
            Confirm(c.text());
        fOut.Close(u"phrase");
    }

    TImportStream& fOut;
    bool fIsDat;
    QStringList& fNames;
};

} // namespace

QString ConvertDAKeys(const QString& Arguments)
{
    QString openings, chars, count;
    int opened = 0;
    for (const QString& w : Arguments.split(u' ', Qt::SkipEmptyParts)) {
        const QString cmd = ToolKeyCommand(w);
        if (!cmd.isEmpty()) {
            openings += cmd + u' ';
            ++opened;
        } else if (w.size() >= 3 && w[1] == u':') {
            count = w.mid(2);
        } else {
            chars += w.toLower();
        }
    }
    if (opened == 0) {
        QString r = QStringLiteral("{#NONE -chars ") + chars;
        if (!count.isEmpty())
            r += QStringLiteral(" -count ") + count;
        return r + u'}';
    }
    QString r = openings;
    if (!chars.isEmpty())
        r += QStringLiteral("-chars ") + chars + u' ';
    if (!count.isEmpty())
        r += QStringLiteral("-count ") + count;
    while (r.endsWith(u' '))
        r.chop(1);
    return r + QString(opened, u'}');
}

QString ConvertDAPlaceholders(const QString& Text, QStringList& InsertNames)
{
    QString t = Text;
    qsizetype hash = t.indexOf(u'#');
    while (hash >= 0) {
        int which = -1;
        for (int i = 0; i < 11; ++i)
            if (QStringView(t).mid(hash + 1).startsWith(DAPlaceholderNames[i], Qt::CaseInsensitive)) {
                which = i;
                break;
            }
        if (which < 0) {
            hash = t.indexOf(u'#', hash + 1);
            continue;
        }
        QString result;
        qsizetype end = hash + 1; // last character of the placeholder
        if (which == 10) {
            result = QStringLiteral("{#cursor}");
        } else {
            const qsizetype argStart = hash + 1 + DAPlaceholderNames[which].size();
            const qsizetype close = t.indexOf(u')', hash);
            // A placeholder without its ")" is left as it stands.
            if (close < 0 || close < argStart - 1) {
                hash = t.indexOf(u'#', hash + 1);
                continue;
            }
            end = close;
            const QString arg = t.mid(argStart, qMax<qsizetype>(0, close - argStart));
            switch (which) {
            case 0: result = QStringLiteral("{#env %") + arg + QStringLiteral("%}"); break;
            case 1: result = InputPlaceholder(arg); break;
            case 2: result = DatePlaceholder(arg); break;
            case 3: result = QStringLiteral("{#asc ") + arg + u'}'; break;
            case 4: result = ConvertDAKeys(arg); break;
            case 5: result = QStringLiteral("{#insertclipboard}"); break;
            case 6:
                result = QStringLiteral("{#insert ") + arg + u'}';
                if (!InsertNames.contains(arg))
                    InsertNames.append(arg);
                break;
            case 7: result = QStringLiteral("{#lowercase ") + arg + u'}'; break;
            case 8: result = QStringLiteral("{#uppercase ") + arg + u'}'; break;
            default: result = QStringLiteral("{#cursor}"); break;
            }
        }
        t.replace(hash, end - hash + 1, result);
        hash = t.indexOf(u'#', hash + result.size());
    }
    return t;
}

void ReadCommandFile(QIODevice& Device, const QString& Name, bool IsDat, TImportStream& Stream, QStringList& InsertNames)
{
    const QByteArray bytes = ReadImportDevice(Device, Name);
    QDomDocument doc;
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(bytes, &message, &line, &column))
        throw EImportError(QStringLiteral("%1, line %2, column %3: %4").arg(Name).arg(line).arg(column).arg(message));
    const QDomElement list = IsDat ? doc.documentElement() : doc.documentElement().firstChildElement();
    TDAWriter writer(Stream, IsDat, InsertNames);
    int groups = 0;
    for (QDomElement g = list.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        if (g.tagName().compare(QLatin1String("Group"), Qt::CaseInsensitive) != 0)
            continue;
        writer.OpenFolder();
        writer.Group(g, 1);
        ++groups;
    }
    if (groups == 0)
        throw EImportError(QStringLiteral("%1 holds no group of commands").arg(Name));
}
