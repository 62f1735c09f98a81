#include "macros/OfficeDocuments.h"

#include "macros/MacroFiles.h"
#include "model/PhraseArchive.h"

#include "core/Logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr qint64 EntryCap = qint64(64) * 1024 * 1024;
// Repeat counts of OpenDocument cells and rows are honoured up to these (a sheet
// "repeats" its empty last row a million times).
constexpr int MaxColumns = 1024;
constexpr int MaxRows = 100000;

QString TooLarge()
{
    return QStringLiteral("the document's text is larger than %1 MB").arg(DocumentTextCap / (1024 * 1024));
}

QString Extension(const QString& fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

// Checks the file and opens it as a ZIP container.
std::unique_ptr<TPhraseArchive> OpenContainer(const QString& fileName, QString& error)
{
    if (!CheckMacroFile(fileName, DocumentFileCap, error))
        return nullptr;
    TArchiveError err = TArchiveError::None;
    QString message;
    auto zip = TPhraseArchive::OpenFile(fileName, QString(), &err, &message);
    if (!zip)
        error = QStringLiteral("the file is not a document of this kind (%1)").arg(message);
    return zip;
}

QByteArray ReadPart(TPhraseArchive& zip, const QString& name, QString& error)
{
    TArchiveError err = TArchiveError::None;
    const QByteArray data = zip.ReadEntry(name, &err, EntryCap);
    if (err != TArchiveError::None)
        error = QStringLiteral("the document part %1 cannot be read (%2)").arg(name, zip.LastMessage());
    return data;
}

// The text that a reader of the older binary formats (catdoc, xls2csv) prints for
// the file, as UTF-8; empty with Error when the tool is missing or fails.
constexpr int BinaryReaderLimitMs = 60000;

// Both older formats are compound files; the readers would print anything else as it stands.
bool CheckCompoundFile(const QString& fileName, QString& error)
{
    if (!CheckMacroFile(fileName, DocumentFileCap, error))
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.read(8) != QByteArray("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8)) {
        error = QStringLiteral("the file is not a .%1 file").arg(Extension(fileName));
        return false;
    }
    return true;
}

QString RunBinaryReader(const char* Tool, const QStringList& Arguments, const QString& fileName, QString& error)
{
    if (!CheckCompoundFile(fileName, error))
        return QString();
    const QString program = QStandardPaths::findExecutable(QLatin1String(Tool));
    if (program.isEmpty()) {
        error = QStringLiteral("reading .%1 files needs %2 (Debian package catdoc), which is not installed")
                    .arg(Extension(fileName), QLatin1String(Tool));
        return QString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, QStringList(Arguments) << fileName);
    QByteArray out;
    // Read as it comes, so that a file that makes a lot of text is cut at the cap.
    while (p.state() != QProcess::NotRunning || p.bytesAvailable() > 0) {
        if (!p.waitForReadyRead(BinaryReaderLimitMs) && p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished();
            error = QStringLiteral("%1 did not finish reading the file").arg(QLatin1String(Tool));
            return QString();
        }
        out += p.readAllStandardOutput();
        if (out.size() > DocumentTextCap) {
            p.kill();
            p.waitForFinished();
            error = TooLarge();
            return QString();
        }
    }
    p.waitForFinished();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString why = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        error = QStringLiteral("the file cannot be read as a .%1 file%2")
                    .arg(Extension(fileName), why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why));
        return QString();
    }
    return QString::fromUtf8(out);
}

TDocumentText ReadDocx(TPhraseArchive& zip);
TDocumentText ReadXlsx(TPhraseArchive& zip);

constexpr int OfficeLimitMs = 120000;

// An older binary file converted by LibreOffice, headless, into the newer form of its
// kind (Format: "docx:MS Word 2007 XML", "xlsx:Calc MS Excel 2007 XML") in Out, so
// that its formatting comes through the same reader as that form's. LibreOffice runs
// with a profile of the program's own (kept in the cache folder, one conversion at a
// time), so that the user's LibreOffice, running or not, and its settings play no
// part. Empty with Error when LibreOffice is not installed or cannot convert the file.
QString ConvertWithLibreOffice(const QString& fileName, const QString& Format, const QTemporaryDir& Out,
                               QString& error)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty()) {
        error = QStringLiteral("LibreOffice is not installed");
        return QString();
    }
    if (!Out.isValid()) {
        error = QStringLiteral("no folder for the converted file: %1").arg(Out.errorString());
        return QString();
    }
    const QString profile =
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/office-profile");
    QDir().mkpath(profile);
    QLockFile lock(profile + QStringLiteral(".lock"));
    if (!lock.tryLock(OfficeLimitMs)) {
        error = QStringLiteral("another conversion holds LibreOffice's profile");
        return QString();
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own: LibreOffice's own processes go with it when it must be ended.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
    p.start(office, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--invisible"), QStringLiteral("--norestore"),
                     QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--convert-to"), Format,
                     QStringLiteral("--outdir"), Out.path(), QFileInfo(fileName).absoluteFilePath()});
    if (!p.waitForFinished(OfficeLimitMs)) {
        if (p.processId() > 0)
            ::kill(-pid_t(p.processId()), SIGKILL);
        p.kill();
        p.waitForFinished();
        error = QStringLiteral("LibreOffice did not convert the file within %1 s").arg(OfficeLimitMs / 1000);
        return QString();
    }
    const QString converted =
        QDir(Out.path()).filePath(QFileInfo(fileName).completeBaseName() + u'.' + Format.section(u':', 0, 0));
    if (!QFileInfo(converted).isFile()) {
        error = QStringLiteral("LibreOffice did not convert the file (%1)")
                    .arg(QString::fromLocal8Bit(p.readAll()).simplified().right(300));
        return QString();
    }
    return converted;
}

// A Word 97-2003 document: its paragraphs, one a line.
TDocumentText ReadDoc(const QString& fileName)
{
    TDocumentText r;
    const QString text = RunBinaryReader("catdoc", {QStringLiteral("-d"), QStringLiteral("utf-8"), QStringLiteral("-w")},
                                         fileName, r.Error);
    if (!r.Ok())
        return r;
    QStringList paragraphs = text.split(u'\n');
    while (!paragraphs.isEmpty() && paragraphs.last().trimmed().isEmpty())
        paragraphs.removeLast();
    for (const QString& p : paragraphs) {
        r.Text += p + QLatin1String("\r\n");
        r.Html += QLatin1String("<p>") + p.toHtmlEscaped() + QLatin1String("</p>");
    }
    return r;
}

// An Excel 97-2003 workbook: the rows of its first sheet.
TDocumentText ReadXls(const QString& fileName)
{
    TDocumentText r;
    const QString csv = RunBinaryReader("xls2csv", {QStringLiteral("-d"), QStringLiteral("utf-8")}, fileName, r.Error);
    if (!r.Ok())
        return r;
    // Sheets end with a form feed.
    r.Text = CsvToTabRows(csv.section(u'\f', 0, 0));
    return r;
}

// An older binary file through LibreOffice, where it is installed: converted into the
// newer form and read by that form's Reader, so that its formatting comes through;
// else (no LibreOffice, or it cannot convert the file) its text by TextReader.
TDocumentText ReadOlderFormat(const QString& fileName, const QString& Format, TDocumentText (*Reader)(TPhraseArchive&),
                              TDocumentText (*TextReader)(const QString&))
{
    QString error;
    if (!CheckCompoundFile(fileName, error))
        return {{}, {}, error};
    const QTemporaryDir out;
    const QString converted = ConvertWithLibreOffice(fileName, Format, out, error);
    if (converted.isEmpty()) {
        Logger().Add(QStringLiteral("%1 is read as text only: %2").arg(fileName, error), true, lmData);
        return TextReader(fileName);
    }
    auto zip = OpenContainer(converted, error);
    if (!zip)
        return {{}, {}, error};
    return Reader(*zip);
}

// The end of a reader: the cap, then the XML reader's own errors.
template <class TBuilder>
TDocumentText Finish(const TBuilder& out, const QXmlStreamReader& r)
{
    if (out.Full())
        return out.Result(TooLarge());
    if (r.hasError())
        return out.Result(QStringLiteral("the document is damaged (%1)").arg(r.errorString()));
    return out.Result(QString());
}

QString HtmlEscaped(const QString& s)
{
    return s.toHtmlEscaped();
}

// Paragraph text and HTML built side by side, with the caps checked as they grow.
class TTextBuilder {
public:
    void Text(const QString& s, bool bold, bool italic, bool underline)
    {
        fPara += s;
        QString h = HtmlEscaped(s);
        if (underline)
            h = QLatin1String("<u>") + h + QLatin1String("</u>");
        if (italic)
            h = QLatin1String("<i>") + h + QLatin1String("</i>");
        if (bold)
            h = QLatin1String("<b>") + h + QLatin1String("</b>");
        fParaHtml += h;
    }
    void Break()
    {
        fPara += u'\n';
        fParaHtml += QLatin1String("<br>");
    }
    void EndParagraph()
    {
        fOut += fPara + QLatin1String("\r\n");
        fHtml += QLatin1String("<p>") + fParaHtml + QLatin1String("</p>");
        fPara.clear();
        fParaHtml.clear();
    }
    bool Full() const { return fOut.size() + fPara.size() > DocumentTextCap; }
    TDocumentText Result(const QString& error) const
    {
        TDocumentText r;
        r.Error = error;
        if (error.isEmpty()) {
            r.Text = fOut;
            r.Html = fHtml;
        }
        return r;
    }

private:
    QString fPara, fParaHtml, fOut, fHtml;
};

bool IsOn(const QXmlStreamAttributes& a, QLatin1String name)
{
    // <w:b/> and <w:b w:val="true"/> switch on; w:val "0", "false" or "none" switch off.
    const QStringView v = a.value(name);
    return v.isEmpty() || !(v == u"0" || v == u"false" || v == u"none");
}

TDocumentText ReadDocx(TPhraseArchive& zip)
{
    QString error;
    const QByteArray xml = ReadPart(zip, QStringLiteral("word/document.xml"), error);
    if (!error.isEmpty())
        return {{}, {}, error};
    TTextBuilder out;
    QXmlStreamReader r(xml);
    bool bold = false, italic = false, underline = false, inText = false;
    while (!r.atEnd() && !out.Full()) {
        r.readNext();
        const QStringView n = r.name();
        if (r.isStartElement()) {
            if (n == u"r")
                bold = italic = underline = false;
            else if (n == u"b")
                bold = IsOn(r.attributes(), QLatin1String("w:val"));
            else if (n == u"i")
                italic = IsOn(r.attributes(), QLatin1String("w:val"));
            else if (n == u"u")
                underline = IsOn(r.attributes(), QLatin1String("w:val"));
            else if (n == u"t")
                inText = true;
            else if (n == u"tab")
                out.Text(QStringLiteral("\t"), false, false, false);
            else if (n == u"br" || n == u"cr")
                out.Break();
        } else if (r.isEndElement()) {
            if (n == u"t")
                inText = false;
            else if (n == u"p")
                out.EndParagraph();
        } else if (r.isCharacters() && inText) {
            out.Text(r.text().toString(), bold, italic, underline);
        }
    }
    return Finish(out, r);
}

// OpenDocument styles of the content part: style name -> (bold, italic, underline).
struct TOdfStyle {
    bool Bold = false, Italic = false, Underline = false;
};

TDocumentText ReadOdt(TPhraseArchive& zip)
{
    QString error;
    const QByteArray xml = ReadPart(zip, QStringLiteral("content.xml"), error);
    if (!error.isEmpty())
        return {{}, {}, error};
    TTextBuilder out;
    QHash<QString, TOdfStyle> styles;
    QString styleName;
    QList<TOdfStyle> spans; // formats of the open spans
    int depth = 0;          // open paragraphs and headings
    QXmlStreamReader r(xml);
    while (!r.atEnd() && !out.Full()) {
        r.readNext();
        const QStringView q = r.qualifiedName();
        if (r.isStartElement()) {
            const QXmlStreamAttributes a = r.attributes();
            if (q == u"style:style") {
                styleName = a.value(QLatin1String("style:name")).toString();
            } else if (q == u"style:text-properties" && !styleName.isEmpty()) {
                TOdfStyle& s = styles[styleName];
                s.Bold = a.value(QLatin1String("fo:font-weight")) == u"bold";
                s.Italic = a.value(QLatin1String("fo:font-style")) == u"italic";
                const QStringView u = a.value(QLatin1String("style:text-underline-style"));
                s.Underline = !u.isEmpty() && u != u"none";
            } else if (q == u"text:p" || q == u"text:h") {
                ++depth;
            } else if (q == u"text:span") {
                spans << styles.value(a.value(QLatin1String("text:style-name")).toString());
            } else if (depth > 0 && q == u"text:tab") {
                out.Text(QStringLiteral("\t"), false, false, false);
            } else if (depth > 0 && q == u"text:line-break") {
                out.Break();
            } else if (depth > 0 && q == u"text:s") {
                bool ok = false;
                const int c = a.value(QLatin1String("text:c")).toInt(&ok);
                out.Text(QString(ok ? std::clamp(c, 1, 1000) : 1, u' '), false, false, false);
            }
        } else if (r.isEndElement()) {
            if (q == u"style:style")
                styleName.clear();
            else if (q == u"text:span" && !spans.isEmpty())
                spans.removeLast();
            else if ((q == u"text:p" || q == u"text:h") && depth > 0 && --depth == 0)
                out.EndParagraph();
        } else if (r.isCharacters() && depth > 0) {
            const TOdfStyle s = spans.isEmpty() ? TOdfStyle() : spans.last();
            out.Text(r.text().toString(), s.Bold, s.Italic, s.Underline);
        }
    }
    return Finish(out, r);
}

// Rows of cells, joined as tab-separated lines with trailing empty cells and rows dropped.
class TSheetBuilder {
public:
    void Cell(int column, const QString& text)
    {
        if (column < 0 || column >= MaxColumns || fRows.size() > MaxRows)
            return;
        fSize += text.size() + 1;
        if (fRows.isEmpty())
            fRows.append(QStringList());
        QStringList& row = fRows.last();
        while (row.size() < column)
            row.append(QString());
        if (row.size() == column)
            row.append(text);
        else
            row[column] = text;
    }
    void NewRow(int index = -1)
    {
        if (fRows.size() > MaxRows)
            return;
        fRows.append(QStringList());
        while (index >= 0 && fRows.size() <= index && fRows.size() <= MaxRows)
            fRows.append(QStringList());
        ++fSize;
    }
    bool Full() const { return fSize > DocumentTextCap; }
    TDocumentText Result(const QString& error) const
    {
        TDocumentText r;
        r.Error = error;
        if (!error.isEmpty())
            return r;
        qsizetype used = fRows.size();
        while (used > 0 && fRows.at(used - 1).join(QString()).isEmpty())
            --used;
        QString html = QStringLiteral("<table>");
        for (qsizetype i = 0; i < used; ++i) {
            QStringList row = fRows.at(i);
            while (!row.isEmpty() && row.last().isEmpty())
                row.removeLast();
            r.Text += row.join(u'\t') + QLatin1String("\r\n");
            html += QLatin1String("<tr>");
            for (const QString& c : row)
                html += QLatin1String("<td>") + HtmlEscaped(c) + QLatin1String("</td>");
            html += QLatin1String("</tr>");
        }
        r.Html = html + QLatin1String("</table>");
        return r;
    }

private:
    QList<QStringList> fRows;
    qint64 fSize = 0;
};

TDocumentText ReadOds(TPhraseArchive& zip)
{
    QString error;
    const QByteArray xml = ReadPart(zip, QStringLiteral("content.xml"), error);
    if (!error.isEmpty())
        return {{}, {}, error};
    TSheetBuilder sheet;
    QXmlStreamReader r(xml);
    int tables = 0, column = 0, repeat = 1, paragraphs = 0;
    bool inCell = false;
    QString cell;
    while (!r.atEnd() && !sheet.Full()) {
        r.readNext();
        const QStringView q = r.qualifiedName();
        if (r.isStartElement()) {
            if (q == u"table:table" && ++tables > 1)
                break; // the first sheet only
            if (tables != 1)
                continue;
            if (q == u"table:table-row") {
                sheet.NewRow();
                column = 0;
            } else if (q == u"table:table-cell" || q == u"table:covered-table-cell") {
                bool ok = false;
                repeat = r.attributes().value(QLatin1String("table:number-columns-repeated")).toInt(&ok);
                repeat = ok ? std::clamp(repeat, 1, MaxColumns) : 1;
                inCell = true;
                paragraphs = 0;
                cell.clear();
            } else if (inCell && q == u"text:p" && paragraphs++ > 0) {
                cell += u' ';
            } else if (inCell && q == u"text:s") {
                cell += u' ';
            }
        } else if (r.isEndElement()) {
            if (q == u"table:table-cell" || q == u"table:covered-table-cell") {
                // Repeated empty cells only move the column; repeated text is written out.
                for (int i = 0; i < repeat && column < MaxColumns; ++i, ++column)
                    if (!cell.isEmpty())
                        sheet.Cell(column, cell);
                inCell = false;
            }
        } else if (r.isCharacters() && inCell) {
            cell += r.text();
        }
    }
    return Finish(sheet, r);
}

// "B12" -> column 1 (0-based); -1 when the reference has no letters.
int ColumnOfReference(QStringView ref)
{
    int col = 0, letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        col = col * 26 + (u - u'A' + 1);
        if (++letters > 3)
            return -1;
    }
    return letters ? col - 1 : -1;
}

TDocumentText ReadXlsx(TPhraseArchive& zip)
{
    QString error;
    QStringList shared;
    if (zip.HasEntry(QStringLiteral("xl/sharedStrings.xml"))) {
        const QByteArray sx = ReadPart(zip, QStringLiteral("xl/sharedStrings.xml"), error);
        if (!error.isEmpty())
            return {{}, {}, error};
        QXmlStreamReader r(sx);
        bool inText = false;
        qint64 size = 0;
        while (!r.atEnd() && size <= DocumentTextCap) {
            r.readNext();
            if (r.isStartElement() && r.name() == u"si")
                shared << QString();
            else if (r.isStartElement() && r.name() == u"t")
                inText = true;
            else if (r.isEndElement() && r.name() == u"t")
                inText = false;
            else if (r.isCharacters() && inText && !shared.isEmpty()) {
                shared.last() += r.text();
                size += r.text().size();
            }
        }
        if (size > DocumentTextCap)
            return {{}, {}, TooLarge()};
    }
    const QByteArray xml = ReadPart(zip, QStringLiteral("xl/worksheets/sheet1.xml"), error);
    if (!error.isEmpty())
        return {{}, {}, error};
    TSheetBuilder sheet;
    QXmlStreamReader r(xml);
    int column = -1;
    QString type, value;
    bool inValue = false;
    while (!r.atEnd() && !sheet.Full()) {
        r.readNext();
        const QStringView n = r.name();
        if (r.isStartElement()) {
            const QXmlStreamAttributes a = r.attributes();
            if (n == u"row") {
                bool ok = false;
                const int index = a.value(QLatin1String("r")).toInt(&ok);
                sheet.NewRow(ok ? index - 1 : -1);
                column = -1;
            } else if (n == u"c") {
                const int c = ColumnOfReference(a.value(QLatin1String("r")));
                column = c >= 0 ? c : column + 1;
                type = a.value(QLatin1String("t")).toString();
                value.clear();
            } else if (n == u"v" || n == u"t") {
                inValue = true;
            }
        } else if (r.isEndElement()) {
            if (n == u"v" || n == u"t") {
                inValue = false;
            } else if (n == u"c") {
                if (type == u"s") {
                    bool ok = false;
                    const int i = value.toInt(&ok);
                    value = ok && i >= 0 && i < shared.size() ? shared.at(i) : QString();
                }
                sheet.Cell(column, value);
            }
        } else if (r.isCharacters() && inValue) {
            value += r.text();
        }
    }
    return Finish(sheet, r);
}

} // namespace

QString CsvToTabRows(const QString& csv)
{
    const qsizetype eol = csv.indexOf(u'\n');
    const QStringView first = QStringView(csv).left(eol < 0 ? csv.size() : eol);
    const QChar sep = first.count(u';') > first.count(u',') ? u';' : u',';
    QString out, field;
    QStringList row;
    bool quoted = false, any = false;
    auto endRow = [&] {
        row << field;
        out += row.join(u'\t') + QLatin1String("\r\n");
        row.clear();
        field.clear();
        any = false;
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv.at(i);
        if (quoted) {
            if (c == u'"' && i + 1 < csv.size() && csv.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                // A tab or line break inside a field would split the row.
                field += (c == u'\t' || c == u'\n' || c == u'\r') ? QChar(u' ') : c;
            }
            continue;
        }
        any = true;
        if (c == u'"') {
            quoted = true;
        } else if (c == sep) {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            endRow();
        } else if (c != u'\r') {
            field += c == u'\t' ? QChar(u' ') : c;
        }
    }
    if (any || !field.isEmpty() || !row.isEmpty())
        endRow();
    return out;
}

bool IsOdtBytes(const QByteArray& Bytes)
{
    // An ODF package begins with its uncompressed "mimetype" entry.
    if (Bytes.size() < 30 || !Bytes.startsWith("PK\x03\x04"))
        return false;
    const auto u16 = [&Bytes](int At) { return int(quint8(Bytes[At])) | int(quint8(Bytes[At + 1])) << 8; };
    const int nameLength = u16(26);
    const int data = 30 + nameLength + u16(28);
    return Bytes.mid(30, nameLength) == "mimetype" &&
           Bytes.mid(data, 39) == "application/vnd.oasis.opendocument.text";
}

TDocumentText ReadOdtBytes(const QByteArray& bytes)
{
    TArchiveError err = TArchiveError::None;
    QString message;
    auto zip = TPhraseArchive::OpenBytes(bytes, QString(), &err, &message);
    if (!zip)
        return {{}, {}, QStringLiteral("the document cannot be read: ") + message};
    return ReadOdt(*zip);
}

TDocumentText ReadWordDocument(const QString& fileName)
{
    const QString ext = Extension(fileName);
    if (ext == u"doc")
        return ReadOlderFormat(fileName, QStringLiteral("docx:MS Word 2007 XML"), &ReadDocx, &ReadDoc);
    if (ext != u"docx" && ext != u"odt")
        return {{}, {}, QStringLiteral("documents of the kind .%1 are not supported; save it as .docx or .odt").arg(ext)};
    QString error;
    auto zip = OpenContainer(fileName, error);
    if (!zip)
        return {{}, {}, error};
    return ext == u"docx" ? ReadDocx(*zip) : ReadOdt(*zip);
}

TDocumentText ReadSpreadsheet(const QString& fileName)
{
    const QString ext = Extension(fileName);
    if (ext == u"csv") {
        TDocumentText r;
        QString text;
        if (ReadMacroTextFile(fileName, text, r.Error))
            r.Text = CsvToTabRows(text);
        return r;
    }
    if (ext == u"xls")
        return ReadOlderFormat(fileName, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), &ReadXlsx, &ReadXls);
    if (ext != u"xlsx" && ext != u"ods")
        return {{}, {}, QStringLiteral("spreadsheets of the kind .%1 are not supported; save it as .xlsx, .ods or .csv").arg(ext)};
    QString error;
    auto zip = OpenContainer(fileName, error);
    if (!zip)
        return {{}, {}, error};
    return ext == u"xlsx" ? ReadXlsx(*zip) : ReadOds(*zip);
}
