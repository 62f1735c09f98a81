#include "exchange/ItemXmlImport.h"

#include "core/StrParseU.h"
#include "core/VekXMLParser.h"
#include "exchange/ImportStream.h"
#include "input/ExShortcuts.h"
#include "model/PhraseArchive.h"

#include <QIODevice>
#include <QList>

namespace {

// Deeper nesting than this is no item file: it would only exhaust the tree's stack.
constexpr int MaxOpenElements = 200;

struct TGTVarRec {
    QString GTXDesc, Decription, Text, Autotext;
    bool IsMemo = false, IsInput = false;
};

QString CleanGTXName(const QString& Text, bool KeepBlanks)
{
    QString r = Text.trimmed();
    if (!KeepBlanks)
        r.replace(u' ', u'_');
    for (QChar& c : r)
        if (c.unicode() < 32)
            c = u' ';
    return r;
}

// "{$name args}" macros of the tool, one kind after the other.
void ReplaceLoops(QString& T)
{
    qsizetype open;
    while ((open = T.indexOf(QLatin1String("{$loop "), 0, Qt::CaseInsensitive)) >= 0) {
        const qsizetype close = T.indexOf(u'}', open);
        if (close < 0)
            break;
        const QString n = T.mid(open + 7, close - open - 7).trimmed();
        T.remove(open, close - open + 1);
        const qsizetype end = T.indexOf(QLatin1String("{$endloop}"), 0, Qt::CaseInsensitive);
        if (end >= 0)
            T.replace(end, 10, QStringLiteral(" -count ") + n + u'}');
        T.insert(open, QLatin1String("{#loop "));
    }
}

// Takes the arguments of every "{$Name ...}" macro out and puts Make(arguments) there.
template <class F>
void ReplaceMacro(QString& T, QLatin1String Name, F Make)
{
    qsizetype open, from = 0;
    while ((open = T.indexOf(Name, from, Qt::CaseInsensitive)) >= 0) {
        const qsizetype close = T.indexOf(u'}', open);
        if (close < 0)
            break;
        const QString args = T.mid(open + Name.size(), close - open - Name.size());
        const QString result = Make(args);
        T.replace(open, close - open + 1, result);
        from = open + result.size();
    }
}

QString KeyMacro(QString A)
{
    A.replace(u'+', u' ');
    QString count;
    const qsizetype comma = A.indexOf(u',');
    if (comma >= 0) {
        count = QStringLiteral(" -count ") + A.mid(comma + 1).trimmed();
        A = A.left(comma);
    }
    QString r;
    int opened = 0;
    for (const QString& w : A.split(u' ', Qt::SkipEmptyParts)) {
        const QString cmd = ToolKeyCommand(w);
        if (!cmd.isEmpty()) {
            if (!r.isEmpty())
                r += u' ';
            r += cmd;
            ++opened;
        } else {
            r += QStringLiteral(" -chars ") + w;
        }
    }
    if (opened == 0) {
        r.prepend(QLatin1String("{#NONE"));
        opened = 1;
    }
    return r + count + QString(opened, u'}');
}

class TGTXReader {
public:
    TGTXReader(TImportStream& Stream) : fOut(Stream) {}

    void Opened(const QString& Name)
    {
        if (Name == u"Folder") {
            fOut.Open(u"folder");
            fOut.Raw(u"inheritao", u"0");
            fMode = 1;
        } else if (Name == u"ItemText" || Name == u"ItemHyperlink" || Name == u"ItemEMail" || Name == u"ItemRTFText") {
            // Each item has its own variables: an item without them must not take over
            // the previous item's fields and variables folder.
            fVars.clear();
            fOut.Open(u"phrase");
            fMode = Name == u"ItemRTFText" ? 3 : 2;
        } else if (Name == u"Variables") {
            fVars.clear();
            fInVariables = true;
            fNoCollect = false;
        } else if (Name == u"VariableLogical") {
            fInLogical = true;
        }
    }

    void Closed(const QString& Name, const QString& Text)
    {
        if (fMode == 0)
            return;
        if (Name == u"Folder") {
            fOut.Close(u"folder");
        } else if (Name == u"ItemText" || Name == u"ItemRTFText" || Name == u"ItemHyperlink" || Name == u"ItemEMail") {
            fOut.Close(u"phrase");
            WriteVariables();
        } else if (Name == u"Caption" && !fInVariables) {
            fLastCaption = Text;
            fOut.Encoded(u"description", Text);
        } else if (Name == u"Abbreviation") {
            fOut.Encoded(u"autotext", Text);
        } else if (Name == u"Hotkey") {
            fOut.Raw(u"shortcut", QString::number(TextToHotkey(Text)));
        } else if (Name == u"SendSeparatorKey") {
            fOut.Raw(u"remchar", Text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ? u"-1" : u"0");
        } else if (Name == u"Content") {
            if (fMode == 3) {
                bool ok = true;
                const QString rtf = UnzipGTXRTF(Text, ok);
                fOut.Encoded(u"rtf", ok ? rtf : QString());
            } else {
                fOut.Encoded(u"text", Substitute(ConvertGTXMacros(EscapeMacroText(Text))));
            }
        } else if (Name == u"URL") {
            fOut.Encoded(u"text", QStringLiteral("{#url %1}").arg(EscapeMacroText(Text)));
        } else if (Name == u"EMail") {
            fOut.Encoded(u"text", QStringLiteral("{#mail %1}").arg(EscapeMacroText(Text)));
        } else if (Name == u"Variables") {
            fInVariables = false;
        } else if (Name == u"VariableLogical") {
            fInLogical = false;
        } else if (Name == u"Caption") {
            fVarName = Text;
            fVarAutotext = QStringLiteral("##") + CleanGTXName(Text, false);
        } else if (Name == u"DefaultValue" && !fInLogical) {
            fVarDefault = Text;
        } else if (Name == u"Value") {
            bool ok = false;
            const int v = Text.trimmed().toInt(&ok);
            fNoCollect = ok && v >= 1;
        } else if (Name == u"FalseValue" || Name == u"TrueValue" || IsNumberedValue(Name)) {
            fVars.append({fVarName, CleanGTXName(Text, true), Text, fVarAutotext, false, false});
        } else if ((Name == u"VariableText" || Name == u"VariableMemo") && !fNoCollect) {
            fVars.append({fVarName, CleanGTXName(fVarName, true), fVarDefault, fVarAutotext, Name == u"VariableMemo",
                          true});
        }
    }

    TImportStream& fOut;
    int fMode = 0;

private:
    static bool IsNumberedValue(const QString& Name)
    {
        if (!Name.startsWith(QLatin1String("Value")) || Name.size() == 5)
            return false;
        bool ok = false;
        Name.mid(5).toInt(&ok);
        return ok;
    }

    QString Substitute(QString Text) const
    {
        for (const TGTVarRec& v : fVars) {
            const QString key = u'%' + v.GTXDesc + u'%';
            const QString by = v.IsInput ? QStringLiteral("{#formeditbox -text %1 -def %2%3")
                                               .arg(v.GTXDesc, v.Text, v.IsMemo ? u"}" : u" -single}")
                                         : QStringLiteral("{#insert %1}").arg(v.Autotext);
            Text.replace(key, by, Qt::CaseInsensitive);
        }
        return Text;
    }

    void WriteVariables()
    {
        bool any = false;
        for (const TGTVarRec& v : fVars)
            any = any || !v.IsInput;
        if (!any)
            return;
        fOut.Open(u"folder");
        fOut.Encoded(u"description", fLastCaption + QStringLiteral(" Variables"));
        fOut.Raw(u"showinpopup", u"False");
        for (const TGTVarRec& v : fVars) {
            fOut.Open(u"phrase");
            fOut.Encoded(u"description", v.Decription);
            fOut.Encoded(u"text", EscapeMacroText(v.Text));
            fOut.Encoded(u"autotext", v.Autotext);
            fOut.Close(u"phrase");
        }
        fOut.Close(u"folder");
    }

    QList<TGTVarRec> fVars;
    QString fLastCaption, fVarName, fVarDefault, fVarAutotext;
    bool fInVariables = false, fInLogical = false, fNoCollect = false;
};

bool IsStructureElement(const QString& Name)
{
    return Name == u"Folder" || Name == u"ItemText" || Name == u"ItemRTFText" || Name == u"ItemHyperlink"
        || Name == u"ItemEMail";
}

} // namespace

QString UnzipGTXRTF(const QString& Text, bool& Ok)
{
    Ok = true;
    if (!Text.startsWith(QLatin1String("PK")))
        return Text;
    TArchiveError err = TArchiveError::None;
    auto zip = TPhraseArchive::OpenBytes(StringToAnsi(Text), QString(), &err);
    if (zip) {
        const QByteArray rtf = zip->ReadEntry(QStringLiteral("ItemRTFText.rtf"), &err);
        if (err == TArchiveError::None)
            return AnsiToString(rtf);
    }
    Ok = false;
    return QString();
}

QString ConvertGTXMacros(const QString& Text)
{
    if (!Text.contains(QLatin1String("{$")))
        return Text;
    QString t = Text;
    t.replace(QLatin1String("{$date"), QLatin1String("{#datetime -f"), Qt::CaseInsensitive);
    t.replace(QLatin1String("{$InsertFile"), QLatin1String("{#textfile"), Qt::CaseInsensitive);
    t.replace(QLatin1String("{$wait"), QLatin1String("{#sleep"), Qt::CaseInsensitive);
    t.replace(QLatin1String("{$InsertGraphic"), QLatin1String("{#imgfile"), Qt::CaseInsensitive);
    t.remove(QLatin1String("{$NoReturn}"), Qt::CaseInsensitive);
    ReplaceLoops(t);
    ReplaceMacro(t, QLatin1String("{$execute "), [](const QString& A) {
        const qsizetype comma = A.indexOf(u',');
        const QString p = (comma < 0 ? A : A.left(comma)).trimmed();
        const QString q = comma < 0 ? QString() : A.mid(comma + 1).trimmed();
        return q.isEmpty() ? QStringLiteral("{#run \"%1\"}").arg(p) : QStringLiteral("{#run \"%1\" \"%2\"}").arg(p, q);
    });
    ReplaceMacro(t, QLatin1String("{$cliptext "), [](const QString&) { return QStringLiteral("{#insertclipboard}"); });
    ReplaceMacro(t, QLatin1String("{$key "), KeyMacro);
    return t;
}

TItemXmlResult ReadItemXml(QIODevice& Device, const QString& Name, TImportStream& Stream,
                           const TImportProgress& Progress)
{
    const QString buf = DecodeImportText(ReadImportDevice(Device, Name));
    TItemXmlResult result;
    TGTXReader reader(Stream);
    // The open elements, innermost last; the outermost unnamed element is implied.
    QList<QString> open;
    qsizetype pos = 0, textStart = 0, tags = 0;
    for (;;) {
        const qsizetype lt = buf.indexOf(u'<', pos);
        const qsizetype gt = lt < 0 ? -1 : buf.indexOf(u'>', lt);
        if (gt < 0)
            break;
        if ((++tags & 1023) == 0 && !ImportTick(Progress, lt, buf.size())) {
            result.Cancelled = true;
            break;
        }
        const QString name = buf.mid(lt + 1, gt - lt - 1);
        if (name.startsWith(u'/')) {
            // A closing tag closes the current element, whatever it names.
            const QString text = XMLUnescapeText(QStringView(buf).mid(textStart, lt - textStart));
            pos = textStart = gt + 1;
            if (open.isEmpty())
                break;
            reader.Closed(open.takeLast(), text);
            continue;
        }
        if (open.size() >= MaxOpenElements)
            throw EImportError(QStringLiteral("%1 is nested more than %2 levels deep").arg(Name).arg(MaxOpenElements));
        pos = textStart = gt + 1;
        open.append(name);
        reader.Opened(name);
    }
    // A file that ends inside a folder or an item is truncated: what it held is kept
    // and the open elements are closed.
    if (reader.fMode != 0) {
        while (!open.isEmpty()) {
            const QString name = open.takeLast();
            if (IsStructureElement(name)) {
                result.Incomplete = !result.Cancelled;
                reader.Closed(name, QString());
            }
        }
    }
    return result;
}
