#include "exchange/SWLibrary.h"

#include "app/PlistKeys.h"
#include "core/FTLanguage.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "core/VekXMLParser.h"
#include "exchange/ImportDispatcher.h"
#include "exchange/ImportStream.h"
#include "exchange/ImportText.h"
#include "model/SWConvert.h"
#include "model/SWItems.h"
#include "model/VekFile.h"
#include "model/VekPhrase.h"

#include <QDomDocument>
#include <QHash>
#include <QTextStream>

namespace {

const QString DocTypeLine = QStringLiteral(
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
const QString XmlDeclaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

// The element as XML text, with no whitespace added.
QString NodeXml(const QDomNode& Node)
{
    QString s;
    QTextStream ts(&s);
    Node.save(ts, -1);
    return s;
}

void AppendPair(QString& Xml, const QString& Pair)
{
    if (!Xml.isEmpty())
        Xml += u'\r';
    Xml += Pair;
}

// The element children of an element, in order.
QList<QDomElement> Elements(const QDomElement& Parent)
{
    QList<QDomElement> list;
    for (QDomElement e = Parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        list.append(e);
    return list;
}

bool IsKey(const QDomElement& E) { return E.tagName() == u"key"; }

bool ReadInt(const QString& Text, int& Value)
{
    bool ok = false;
    const int v = Text.trimmed().toInt(&ok);
    if (ok)
        Value = v;
    return ok;
}

// ---- writing ----

void Tag(QString& Out, QStringView Name, const QString& Value)
{
    Out += u'<';
    Out += Name;
    Out += u'>';
    Out += XMLEscapeText(Value);
    Out += QLatin1String("</");
    Out += Name;
    Out += QLatin1String(">\r\n");
}

void KeyTag(QString& Out, QStringView Key) { Tag(Out, u"key", Key.toString()); }

void KeyValue(QString& Out, QStringView Key, QStringView Type, const QString& Value)
{
    KeyTag(Out, Key);
    Tag(Out, Type, Value);
}

void KeyInt(QString& Out, QStringView Key, int Value) { KeyValue(Out, Key, u"integer", QString::number(Value)); }

void WriteExtraInfo(QString& Out, const QString& Rtf)
{
    KeyTag(Out, u"extraInfo");
    Out += QLatin1String("<dict>");
    KeyTag(Out, u"RTF");
    Out += u'\r';
    Tag(Out, u"string", Rtf);
    Out += QLatin1String("</dict>\r\n");
}

// "expandAfterMode" of a right autotext mode: in the library and in the export.
int LibraryExpandMode(TAutotextCharsMode Right) { return Right == 7 ? 0 : Right == 1 ? 2 : 1; }
int ExportExpandMode(TAutotextCharsMode Right) { return Right == 2 ? 1 : Right == 1 ? 2 : 0; }

void WriteUTF8Prologue(QByteArray& Out, const char* LineEnd)
{
    Out += "\xEF\xBB\xBF";
    Out += XmlDeclaration.toUtf8() + LineEnd + DocTypeLine.toUtf8() + LineEnd + "<plist version=\"1.0\">" + LineEnd;
}

// The UUIDs ordinary phrases get for one save: the group list and the snippet list
// must name them alike, and the phrase itself stays unchanged.
using TFreshUUIDs = QHash<const TCustomVekData*, QString>;

QString SnippetUUID(TCustomVekData* Item, TFreshUUIDs& Fresh)
{
    if (auto* sw = dynamic_cast<TSWData*>(Item))
        return sw->UUID();
    QString& u = Fresh[Item];
    if (u.isEmpty())
        u = NewSWUUID();
    return u;
}

void WriteGroupDict(QString& Out, TCustomVekFolder* Folder, TFreshUUIDs& Fresh)
{
    Out += QLatin1String("<dict>\r\n");
    KeyValue(Out, u"name", u"string", Folder->Description());
    KeyInt(Out, u"expandAfterMode", LibraryExpandMode(Folder->RightAutoCharsMode()));
    auto* group = dynamic_cast<TSWGroup*>(Folder);
    if (!Folder->Active())
        KeyInt(Out, u"expanderExceptionsMode", 3);
    else if (group && group->ExceptionsMode >= 0)
        KeyInt(Out, u"expanderExceptionsMode", group->ExceptionsMode);
    KeyInt(Out, u"suggestAbbreviations", Folder->AutoPaste() ? 0 : 1);
    if (group) {
        KeyValue(Out, u"uuidString", u"string", group->UUID());
        if (!group->ExtraXML().isEmpty())
            Out += group->ExtraXML() + QLatin1String("\r\n");
    }
    if (Folder->Count() > 0) {
        KeyTag(Out, u"snippetUUIDs");
        Out += QLatin1String("<array>\r\n");
        for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData())
            if (dynamic_cast<TSWData*>(c) || dynamic_cast<TVekPhrase*>(c))
                Tag(Out, u"string", SnippetUUID(c, Fresh));
        Out += QLatin1String("</array>\r\n");
    }
    Out += QLatin1String("</dict>\r\n");
}

// Each folder, then its own subfolders (groups do not nest in the library).
void WriteGroups(QString& Out, TCustomVekFolder* Parent, TFreshUUIDs& Fresh)
{
    for (TCustomVekData* c = Parent->FirstChild(); c; c = c->NextData())
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c)) {
            WriteGroupDict(Out, f, Fresh);
            WriteGroups(Out, f, Fresh);
        }
}

void WriteSnippetDict(QString& Out, TCustomVekData* Item, TFreshUUIDs& Fresh)
{
    Out += QLatin1String("<dict>\r\n");
    KeyValue(Out, u"label", u"string", Item->Description());
    if (auto* sw = dynamic_cast<TSWData*>(Item)) {
        KeyValue(Out, u"plainText", u"string", MacrosToSW(sw->PlainText()));
        if (!sw->RichText().isEmpty())
            WriteExtraInfo(Out, sw->RichText());
        KeyValue(Out, u"abbreviation", u"string", sw->Autotext());
        KeyInt(Out, u"abbreviationMode", sw->AutoCase() ? 2 : sw->CaseSensitive() ? 0 : 1);
        KeyValue(Out, u"creationDate", u"date", FormatISODateTime(sw->CreateDate()));
        KeyValue(Out, u"modificationDate", u"date", FormatISODateTime(sw->ModDate()));
        KeyInt(Out, u"snippetType", sw->ViewMode());
        KeyValue(Out, u"uuidString", u"string", sw->UUID());
        if (!sw->ExtraXML().isEmpty())
            Out += sw->ExtraXML() + QLatin1String("\r\n");
    } else {
        auto* p = static_cast<TVekPhrase*>(Item);
        KeyValue(Out, u"plainText", u"string", MacrosToSW(p->GetPlainText(false)));
        if (!p->RichTextField().isEmpty())
            WriteExtraInfo(Out, p->RichTextField());
        KeyValue(Out, u"abbreviation", u"string", p->Autotext());
        KeyInt(Out, u"abbreviationMode", p->CaseSensitive() ? 0 : 1);
        KeyValue(Out, u"creationDate", u"date", FormatISODateTime(p->CreateDate()));
        KeyValue(Out, u"modificationDate", u"date", FormatISODateTime(p->ModDate()));
        // Pictures, HTML and documents have no snippet type: written as plain text,
        // the phrase itself keeps its content.
        KeyInt(Out, u"snippetType", p->ViewMode() <= 1 && !p->RichTextField().isEmpty() ? 1 : 0);
        KeyValue(Out, u"uuidString", u"string", SnippetUUID(p, Fresh));
    }
    Out += QLatin1String("</dict>\r\n");
}

void WriteSnippets(QString& Out, TCustomVekFolder* Parent, TFreshUUIDs& Fresh)
{
    for (TCustomVekData* c = Parent->FirstChild(); c; c = c->NextData()) {
        if (dynamic_cast<TSWData*>(c) || dynamic_cast<TVekPhrase*>(c))
            WriteSnippetDict(Out, c, Fresh);
        else if (auto* f = dynamic_cast<TCustomVekFolder*>(c))
            WriteSnippets(Out, f, Fresh);
    }
}

struct TLossCount {
    int Variables = 0, Separators = 0, NestedFolders = 0, Content = 0, Macros = 0;
};

void CountLosses(TCustomVekFolder* Parent, int Depth, TLossCount& L)
{
    for (TCustomVekData* c = Parent->FirstChild(); c; c = c->NextData()) {
        if (auto* f = dynamic_cast<TCustomVekFolder*>(c)) {
            if (Depth > 0)
                ++L.NestedFolders;
            CountLosses(f, Depth + 1, L);
        } else if (dynamic_cast<TVekVariable*>(c)) {
            ++L.Variables;
        } else if (c->DataType() == VekDataTypes::Separator) {
            ++L.Separators;
        } else {
            QString plain;
            if (auto* sw = dynamic_cast<TSWData*>(c)) {
                plain = sw->PlainText();
            } else if (auto* p = dynamic_cast<TVekPhrase*>(c)) {
                plain = p->GetPlainText(false);
                if (p->ViewMode() > 1 || p->Metafile() || p->HasOLE() || !p->HTMLTextField().isEmpty())
                    ++L.Content;
            }
            int lost = 0;
            MacrosToSW(plain, &lost);
            L.Macros += lost;
        }
    }
}

QHash<const TCustomVekFile*, QString>& AcceptedLosses()
{
    static QHash<const TCustomVekFile*, QString> accepted;
    return accepted;
}

}  // namespace

// ====================================================================== reading

bool TSWPending::Take(const QString& UUID, TSnipwrightRec& Rec)
{
    for (qsizetype i = 0; i < fList.size(); ++i)
        if (fList[i].UUID.compare(UUID, Qt::CaseInsensitive) == 0) {
            Rec = fList.takeAt(i);
            return true;
        }
    return false;
}

QDomElement ReadSWDocument(const QByteArray& Data, QDomDocument& Doc)
{
    // Character 3 is never valid XML; some versions of the tool leave it in texts.
    QByteArray bytes = Data;
    bytes.replace('\x03', QByteArray());
    QString error;
    int line = 0, column = 0;
    if (!Doc.setContent(bytes, false, &error, &line, &column))
        throw EVekXMLError(QStringLiteral("%1 (line %2, column %3)").arg(error).arg(line).arg(column));
    const QDomElement plist = Doc.documentElement();
    const QDomElement top = plist.firstChildElement();
    if (plist.tagName() != u"plist" || top.tagName() != u"dict")
        throw EVekXMLError(QStringLiteral("Not a property list: no \"plist\" element with a \"dict\""));
    return top;
}

void ReadSWSnippet(const QDomElement& SnippetDict, TSWPending& Pending, bool EscapeOutside)
{
    TSnipwrightRec r;
    QString richPair;
    bool hasRTF = false;
    const QList<QDomElement> kids = Elements(SnippetDict);
    const auto is = [](const QString& K, const char* Name) { return K.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    for (qsizetype i = 0; i < kids.size();) {
        const QDomElement& e = kids[i];
        if (!IsKey(e) || i + 1 >= kids.size()) {
            AppendPair(r.XML, NodeXml(e));
            ++i;
            continue;
        }
        const QString k = e.text();
        const QDomElement& v = kids[i + 1];
        const QString text = v.text();
        int n = 0;
        if (is(k, "richText")) {
            richPair = NodeXml(e) + u'\r' + NodeXml(v);
        } else if (is(k, "abbreviation")) {
            r.Autotext = text;
        } else if (is(k, "label")) {
            r.Desc = text;
        } else if (is(k, "plainText") || is(k, "Plain Text")) {
            r.Plain = SWToMacros(EscapeOutside ? EscapeMacroText(text) : text);
        } else if (is(k, "extraInfo")) {
            const QList<QDomElement> info = Elements(v);
            for (qsizetype j = 0; j + 1 < info.size(); ++j)
                if (IsKey(info[j]) && info[j].text() == u"RTF") {
                    r.Rich = info[j + 1].text();
                    hasRTF = true;
                    break;
                }
        } else if (is(k, "abbreviationMode")) {
            if (ReadInt(text, n) && n >= 0 && n <= 2) {
                r.CaseSense = n == 0;
                r.AutoCase = n == 2;
            }
        } else if (is(k, "uuidString") || is(k, "UUID")) {
            r.UUID = text.trimmed();
        } else if (is(k, "creationDate")) {
            r.CreateDate = ParseISODateTime(text);
        } else if (is(k, "modificationDate")) {
            r.ModDate = ParseISODateTime(text);
        } else if (is(k, "snippetType")) {
            r.ViewMode = ReadInt(text, n) ? n : 0;
        } else {
            AppendPair(r.XML, NodeXml(e) + u'\r' + NodeXml(v));
        }
        i += 2;
    }
    if (r.ViewMode == 1 && !hasRTF && !richPair.isEmpty()) {
        r.RichNoRTF = true;
        AppendPair(r.XML, richPair);
    } else if (r.ViewMode == 1 && !hasRTF) {
        r.Rich = r.Plain;
    }
    Pending.Add(std::move(r));
}

namespace {

struct TTopArrays {
    QDomElement Snippets, Groups;
    QString Header;
};

TTopArrays SplitTopDict(const QDomElement& Top)
{
    TTopArrays t;
    bool inHeader = false;
    for (QDomElement e = Top.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (IsKey(e)) {
            const QString k = e.text();
            if (k == u"snippetsSW2" || k == u"groupsSW2") {
                QDomElement& slot = k == u"snippetsSW2" ? t.Snippets : t.Groups;
                slot = e.nextSiblingElement();
                if (slot.isNull())
                    break;
                e = slot;
                inHeader = false;
                continue;
            }
            inHeader = true;
        }
        // Keys of the header and their values, also stray values before any key.
        if (inHeader || !IsKey(e))
            AppendPair(t.Header, NodeXml(e));
    }
    return t;
}

TSWData* AddSWItem(TCustomVekFolder* Group, TSnipwrightRec& R, TDateTime Undated)
{
    QString desc = R.Desc;
    if (desc.isEmpty())
        desc = ImportDescription(R.Plain, 64).trimmed();
    if (desc.isEmpty())
        desc = VekText(1001);
    auto* item = dynamic_cast<TSWData*>(Group->Add(VekDataTypes::SWData, desc, QString(), false));
    if (!item)
        return nullptr;
    item->SetAutotext(R.Autotext);
    item->SetData(R.Plain, R.Rich);
    item->SetCaseSensitive(R.CaseSense);
    item->SetAutoCase(R.AutoCase);
    item->SetUUID(R.UUID.isEmpty() ? NewSWUUID() : R.UUID.toUpper());
    item->SetExtraXML(R.XML);
    item->SetViewMode(R.ViewMode);
    item->SetSupported(!R.RichNoRTF && R.ViewMode <= 1);
    item->SetCreateDate(R.CreateDate > 0 ? R.CreateDate : Undated);
    item->SetModDate(R.ModDate > 0 ? R.ModDate : item->CreateDate());
    // Numbered while the file loads: a number given later would stamp the snippet
    // modified and change the date the library keeps.
    item->ID();
    item->UpdateIconIndex();
    item->UpdateAutotext();
    item->UpdateHotkey();
    return item;
}

void ReadSWGroup(TCustomVekFile* File, const QDomElement& Dict, TSWPending& Pending, TDateTime Undated)
{
    auto* group = dynamic_cast<TSWGroup*>(File->Add(VekDataTypes::SWGroup, QString(), QString(), false));
    if (!group)
        return;
    group->ID();
    group->SetCreateDate(Undated);
    group->SetModDate(Undated);
    QString extra;
    const QList<QDomElement> kids = Elements(Dict);
    for (qsizetype i = 0; i < kids.size();) {
        const QDomElement& e = kids[i];
        if (!IsKey(e) || i + 1 >= kids.size()) {
            AppendPair(extra, NodeXml(e));
            ++i;
            continue;
        }
        const QString k = e.text();
        const QDomElement& v = kids[i + 1];
        int n = 0;
        if (k == u"groupName" || k == u"name") {
            group->SetDescription(v.text());
        } else if (k == u"expandAfterMode") {
            if (ReadInt(v.text(), n) && (n == 0 || n == 2))
                group->SetRightAutoCharsMode(n == 0 ? 7 : 1);
        } else if (k == u"suggestAbbreviations") {
            if (!ReadInt(v.text(), n))
                n = 1;
            group->SetAutoPaste((n ^ 1) != 0);
        } else if (k == u"uuidString") {
            group->SetUUID(v.text().trimmed().toUpper());
        } else if (k == u"expanderExceptionsMode" && ReadInt(v.text(), n)) {
            // 3 is how the tool marks a group that does not expand.
            if (n == 3)
                group->SetActive(false);
            else
                group->ExceptionsMode = n;
        } else if (k == u"snippetUUIDs") {
            for (const QDomElement& s : Elements(v)) {
                TSnipwrightRec r;
                if (s.tagName() == u"string" && Pending.Take(s.text().trimmed(), r))
                    AddSWItem(group, r, Undated);
            }
        } else {
            AppendPair(extra, NodeXml(e) + u'\r' + NodeXml(v));
        }
        i += 2;
    }
    group->SetExtraXML(extra);
}

}  // namespace

void LoadSWLibrary(TCustomVekFile* File, const QByteArray& Data)
{
    File->SetDescription(QStringLiteral("Snipwright File"));
    File->UIDs.Clear();
    File->SWHeader.clear();
    QDomDocument doc;
    const QDomElement top = ReadSWDocument(Data, doc);
    const TTopArrays arrays = SplitTopDict(top);
    File->SWHeader = arrays.Header.isEmpty() ? QString() : arrays.Header + QLatin1String("\r\n");
    // Snippets without dates count as a second older than the library, so a merge
    // takes them for what the library held when it was read.
    const TDateTime stored = FileDateUTC(File->GetLocalLocation());
    const TDateTime undated = stored > 0 ? stored - 1.0 / 86400.0 : VekNowUTC();
    TSWPending pending;
    for (const QDomElement& d : Elements(arrays.Snippets))
        if (d.tagName() == u"dict")
            ReadSWSnippet(d, pending, false);
    for (const QDomElement& g : Elements(arrays.Groups))
        if (g.tagName() == u"dict")
            ReadSWGroup(File, g, pending, undated);
    // Snippets in no group stand directly under the file.
    while (!pending.IsEmpty()) {
        TSnipwrightRec r = pending.TakeFirst();
        AddSWItem(File, r, undated);
    }
}

// ====================================================================== writing

QString SWSaveLosses(TCustomVekFile* File)
{
    TLossCount l;
    CountLosses(File, 0, l);
    QStringList lines;
    const auto line = [&lines](int N, const char* Text) {
        if (N > 0)
            lines << QStringLiteral("%1 %2").arg(N).arg(QLatin1String(Text));
    };
    line(l.Variables, "variable(s) are left out");
    line(l.Separators, "separator(s) are left out");
    line(l.NestedFolders, "folder(s) inside folders become groups of their own");
    line(l.Content, "phrase(s) with pictures, HTML or documents keep only their plain text");
    line(l.Macros, "macro command(s) have no Snipwright code and are written as plain text");
    return lines.join(u'\n');
}

std::function<bool(TCustomVekFile* File, const QString& Losses)>& SWSaveLossQuestion()
{
    static std::function<bool(TCustomVekFile*, const QString&)> question;
    return question;
}

QByteArray SaveSWLibrary(TCustomVekFile* File, bool& Ok)
{
    Ok = false;
    const QString losses = SWSaveLosses(File);
    if (!losses.isEmpty() && AcceptedLosses().value(File) != losses) {
        Logger().Add(QStringLiteral("Snipwright library %1: %2").arg(File->GetLocalLocation(), losses), true, lmData);
        if (SWSaveLossQuestion() && !SWSaveLossQuestion()(File, losses))
            return {};
        AcceptedLosses().insert(File, losses);
    }
    TFreshUUIDs fresh;
    QString body = QStringLiteral("<dict>") + File->SWHeader;
    KeyTag(body, u"groupsSW2");
    body += QLatin1String("<array>\r\n");
    WriteGroups(body, File, fresh);
    body += QLatin1String("</array>\r\n");
    KeyTag(body, u"snippetsSW2");
    body += QLatin1String("<array>\r\n");
    WriteSnippets(body, File, fresh);
    body += QLatin1String("</array>\r\n</dict>\r</plist>");
    QByteArray out;
    WriteUTF8Prologue(out, "\r");
    out += body.toUtf8();
    Ok = true;
    return out;
}

// ====================================================================== import

void WriteSWSnippet(const QString& UUID, const QList<QPair<QString, QString>>& GroupOptions, TSWPending& Pending,
                    TImportStream& Stream)
{
    TSnipwrightRec r;
    if (!Pending.Take(UUID, r))
        return;
    QString desc = r.Desc;
    if (desc.isEmpty())
        desc = ImportDescription(r.Plain, 128).trimmed();
    if (desc.isEmpty())
        desc = VekText(1001);
    Stream.Open(u"phrase");
    Stream.Encoded(u"description", desc);
    if (!r.Autotext.isEmpty())
        Stream.Encoded(u"autotext", r.Autotext);
    if (!r.Plain.isEmpty())
        Stream.Encoded(u"text", r.Plain);
    if (r.CaseSense)
        Stream.Raw(u"case", u"True");
    for (const auto& [tag, value] : GroupOptions)
        Stream.Raw(tag, value);
    Stream.Close(u"phrase");
}

void ImportSWLibrary(QIODevice& Device, const QString& Name, TImportStream& Stream)
{
    const QByteArray data = ReadImportDevice(Device, Name);
    QDomDocument doc;
    QDomElement top;
    try {
        top = ReadSWDocument(data, doc);
    } catch (const EVekXMLError& e) {
        throw EImportError(Name + QStringLiteral(": ") + e.Message());
    }
    const TTopArrays arrays = SplitTopDict(top);
    TSWPending pending;
    for (const QDomElement& d : Elements(arrays.Snippets))
        if (d.tagName() == u"dict")
            ReadSWSnippet(d, pending, true);
    for (const QDomElement& g : Elements(arrays.Groups)) {
        if (g.tagName() != u"dict")
            continue;
        Stream.Open(u"folder");
        QString name = GetPlistKeyValue(g, QStringLiteral("groupName"));
        if (name.isEmpty())
            name = GetPlistKeyValue(g, QStringLiteral("name"));
        Stream.Encoded(u"description", name);
        int mode = 0;
        ReadInt(GetPlistKeyValue(g, QStringLiteral("expandAfterMode")), mode);
        QList<QPair<QString, QString>> options;
        if (mode >= 0 && mode <= 2) {
            const int right = mode == 0 ? 7 : mode == 1 ? 2 : 1;
            options = {{QStringLiteral("amodeleft"), QStringLiteral("2")},
                       {QStringLiteral("amoderight"), QString::number(right)}};
        }
        for (const auto& [tag, value] : options)
            Stream.Raw(tag, value);
        for (const QDomElement& s : Elements(GetPlistKeyNode(g, QStringLiteral("snippetUUIDs"))))
            if (s.tagName() == u"string")
                WriteSWSnippet(s.text().trimmed(), options, pending, Stream);
        Stream.Close(u"folder");
    }
    // The first record is also the first of its UUID.
    while (!pending.IsEmpty())
        WriteSWSnippet(pending.FirstUUID(), {}, pending, Stream);
}

// ====================================================================== export

QByteArray ExportSWGroupBytes(TCustomVekFolder* Folder)
{
    QByteArray out;
    WriteUTF8Prologue(out, "\r\n");
    QString body = QStringLiteral(
                       "<dict>\r\n<key>groupInfo</key>\r\n<dict>\r\n<key>expandAfterMode</key>\r\n<integer>%1</integer>\r\n"
                       "<key>groupName</key>\r\n<string>%2</string>\r\n</dict>\r\n<key>snippetsSW2</key>")
                       .arg(ExportExpandMode(Folder->RightAutoCharsMode()))
                       .arg(XMLEscapeText(Folder->Description()));
    body += QLatin1String("<array>\r\n");
    for (TCustomVekData* c = Folder->FirstChild(); c; c = c->NextData()) {
        auto* p = dynamic_cast<TVekPhrase*>(c);
        if (!p)
            continue;
        for (const QString& alt : SplitAutotextList(p->Autotext())) {
            if (alt.isEmpty())
                continue;
            body += QLatin1String("<dict>\r\n<key>creationDate</key>\r\n<date>2010-03-30T10:03:17Z</date>\r\n"
                                  "<key>flags</key>\r\n<integer>0</integer>\r\n");
            KeyValue(body, u"abbreviation", u"string", alt);
            KeyValue(body, u"label", u"string", p->Description());
            KeyValue(body, u"plainText", u"string", MacrosToSW(p->GetPlainText(false)));
            KeyInt(body, u"abbreviationMode", p->CaseSensitive() ? 0 : 1);
            body += QLatin1String("</dict>\r\n");
        }
    }
    body += QLatin1String("</array>\r\n</dict>\r\n</plist>");
    out += body.toUtf8();
    return out;
}

void InstallSWLibrary()
{
    SWSaveLossQuestion() = [](TCustomVekFile* File, const QString& Losses) {
        const QString text = SafeFormat(FTLanguage().TranslateStr(3871), {File->GetLocalLocation(), Losses});
        return ShowMessageBox(text, FTLanguage().TranslateStr(823), mbYesNo) == 6;
    };
    SetSWLibraryHandlers([](TCustomVekFile* File, const QByteArray& Data) { LoadSWLibrary(File, Data); },
                         [](TCustomVekFile* File, bool& Ok) { return SaveSWLibrary(File, Ok); });
    SetSnipwrightImportReader([](QIODevice& Device, const QString& Name, TImportStream& Stream) {
        ImportSWLibrary(Device, Name, Stream);
    });
}
