#include "macros/MacroFiles.h"
#include "core/GenFuncU.h"

#include "core/RtfText.h"
#include "core/StrParseU.h"
#include "input/ClipboardUtils.h"
#include "macros/Macros.h"
#include "macros/OfficeDocuments.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringDecoder>

const QString MacroPasteText = QStringLiteral("{#CTRL -chars v}{#sleep 100}");
const QString MacroCopyText = QStringLiteral("{#CTRL -chars c}{#sleep 100}");

namespace {

// Every file command fails without an error text number (nothing is shown for a
// function); the reason goes to the debug log.
bool FailFile(TMacroContext& ctx, const char* keyword, const QString& fileName, const QString& reason,
              int code)
{
    ctx.Log(0, QStringLiteral("%1: \"%2\": %3\r\nErrorCode: #%4")
                   .arg(QLatin1String(keyword), fileName, reason)
                   .arg(code));
    return ctx.Fail(0);
}

// The clipboard holds the content; the interpreter pastes it.
bool PasteFromClipboard(TMacroContext& ctx, const char* keyword, const QString& fileName,
                        const QString& text, const QByteArray& rtf, const QByteArray& html,
                        const QImage& picture)
{
    if (!SetDataToClipboard(text, rtf, html, picture))
        return FailFile(ctx, keyword, fileName, QStringLiteral("the clipboard did not take the content"), 5);
    return ctx.SucceedMacro(MacroPasteText);
}

bool ReadFileText(TMacroContext& ctx, const char* keyword, const QString& fileName, QString& text)
{
    QString error;
    if (ReadMacroTextFile(fileName, text, error))
        return true;
    FailFile(ctx, keyword, fileName, error, 1);
    return false;
}

} // namespace

bool CheckMacroFile(const QString& fileName, qint64 cap, QString& error)
{
    const QFileInfo fi(fileName);
    if (fileName.isEmpty() || !fi.exists())
        error = QStringLiteral("the file does not exist");
    else if (fi.isDir())
        error = QStringLiteral("the name is a folder, not a file");
    else if (fi.size() > cap)
        error = QStringLiteral("the file is larger than %1 MB").arg(cap / (1024 * 1024));
    else
        return true;
    return false;
}

bool ReadMacroTextFile(const QString& fileName, QString& text, QString& error)
{
    text.clear();
    if (!CheckMacroFile(fileName, MacroTextFileCap, error))
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // Read up to one byte beyond the cap: a file that grows meanwhile is refused too.
    const QByteArray bytes = ReadAtMost(f, MacroTextFileCap);
    if (bytes.size() > MacroTextFileCap) {
        error = QStringLiteral("the file is larger than %1 MB").arg(MacroTextFileCap / (1024 * 1024));
        return false;
    }
    if (auto bom = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*bom, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return true;
    }
    if (bytes.contains('\0')) {
        error = QStringLiteral("the file is not a text file");
        return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    text = utf8.decode(bytes);
    if (utf8.hasError())
        text = AnsiToString(bytes);
    return true;
}

QString JoinLinesCrLf(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && text.at(end) != u'\r' && text.at(end) != u'\n')
            ++end;
        out += QStringView(text).mid(start, end - start);
        out += QLatin1String("\r\n");
        if (end < n && text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n')
            ++end;
        start = end + 1;
    }
    return out;
}

bool MacroTextFile(TMacroContext& ctx, const QString& arguments)
{
    QString text;
    if (!ReadFileText(ctx, "textfile", arguments, text))
        return false;
    return ctx.SucceedOutside(JoinLinesCrLf(text));
}

bool MacroRtfFile(TMacroContext& ctx, const QString& arguments)
{
    const QString fileName = arguments.trimmed();
    QString rtf;
    if (!ReadFileText(ctx, "rtffile", fileName, rtf))
        return false;
    // Programs that take no rich text get the plain text beside it.
    return PasteFromClipboard(ctx, "rtffile", fileName, RtfToPlainText(rtf), StringToAnsi(rtf), {}, {});
}

bool MacroHtmlFile(TMacroContext& ctx, const QString& arguments)
{
    const QString fileName = arguments.trimmed();
    QString html;
    if (!ReadFileText(ctx, "htmlfile", fileName, html))
        return false;
    return PasteFromClipboard(ctx, "htmlfile", fileName, QString(), {}, html.toUtf8(), {});
}

bool MacroImageFile(TMacroContext& ctx, const QString& arguments)
{
    const QString fileName = arguments.trimmed();
    const QFileInfo fi(fileName);
    static const QStringList formats = {QStringLiteral("bmp"), QStringLiteral("jpg"),
                                        QStringLiteral("jpeg"), QStringLiteral("gif"),
                                        QStringLiteral("tif"), QStringLiteral("tiff"),
                                        QStringLiteral("png")};
    const QString ext = fi.suffix().toLower();
    if (!formats.contains(ext))
        return FailFile(ctx, "imgfile", fileName, QStringLiteral("pictures of the kind .%1 are not supported").arg(ext), 2);
    if (QString error; !CheckMacroFile(fileName, MacroImageFileCap, error))
        return FailFile(ctx, "imgfile", fileName, error, 1);
    const QImage picture(fileName, ext == u"jpg" ? "JPEG" : ext == u"tif" ? "TIFF" : ext.toUpper().toLatin1().constData());
    if (picture.isNull())
        return FailFile(ctx, "imgfile", fileName, QStringLiteral("the picture cannot be read"), 4);
    return PasteFromClipboard(ctx, "imgfile", fileName, QString(), {}, {}, picture);
}

bool MacroWordFile(TMacroContext& ctx, const QString& arguments)
{
    const QString fileName = arguments.trimmed();
    const TDocumentText doc = ReadWordDocument(fileName);
    if (!doc.Ok())
        return FailFile(ctx, "wordfile", fileName, doc.Error, 6);
    if (doc.Text.isEmpty())
        return ctx.Succeed(QString());
    return PasteFromClipboard(ctx, "wordfile", fileName, doc.Text, {}, doc.Html.toUtf8(), {});
}

bool InsertSpreadsheetFile(TMacroContext& ctx, const QString& arguments)
{
    const QString fileName = arguments.trimmed();
    const TDocumentText sheet = ReadSpreadsheet(fileName);
    if (!sheet.Ok()) {
        // The user asked for this sheet by name: tell why nothing comes.
        if (ctx.Host().ShowMessage)
            ctx.Host().ShowMessage(QStringLiteral("%1: %2").arg(fileName, sheet.Error));
        return FailFile(ctx, "insertfile", fileName, sheet.Error, 7);
    }
    if (sheet.Text.isEmpty())
        return ctx.Succeed(QString());
    return PasteFromClipboard(ctx, "insertfile", fileName, sheet.Text, {}, sheet.Html.toUtf8(), {});
}

bool MacroInsertFile(TMacroContext& ctx, const QString& arguments)
{
    const QString ext = QFileInfo(arguments.trimmed()).suffix().toLower();
    using TRoutine = bool (*)(TMacroContext&, const QString&);
    static const QList<QPair<QStringList, TRoutine>> routes = {
        {{QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
          QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("png")},
         &MacroImageFile},
        {{QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("odt")}, &MacroWordFile},
        {{QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ods"), QStringLiteral("csv")},
         &InsertSpreadsheetFile},
        {{QStringLiteral("rtf")}, &MacroRtfFile},
        {{QStringLiteral("htm"), QStringLiteral("html")}, &MacroHtmlFile},
    };
    for (const auto& [extensions, routine] : routes)
        if (extensions.contains(ext))
            return routine(ctx, arguments);
    return MacroTextFile(ctx, arguments);
}

void RegisterFileMacroRoutines()
{
    RegisterMacroRoutine(u"textfile", &MacroTextFile);
    RegisterMacroRoutine(u"rtffile", &MacroRtfFile);
    RegisterMacroRoutine(u"htmlfile", &MacroHtmlFile);
    RegisterMacroRoutine(u"imgfile", &MacroImageFile);
    RegisterMacroRoutine(u"wordfile", &MacroWordFile);
    RegisterMacroRoutine(u"insertfile", &MacroInsertFile);
}

// Registered once the application object exists (see Macros.h).
Q_COREAPP_STARTUP_FUNCTION(RegisterFileMacroRoutines)
