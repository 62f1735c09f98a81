#include "exchange/ImportDispatcher.h"

#include "core/GenFuncU.h"
#include "core/StrParseU.h"
#include "core/VekXMLParser.h"
#include "exchange/ImportText.h"
#include "model/PhraseArchive.h"
#include "model/VekFile.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The value between "<tag>" and "</tag>" of a line; False without the opening tag.
bool TagValue(const QString& Line, QLatin1String Tag, QString& Value)
{
    const QString open = u'<' + QString(Tag) + u'>';
    const qsizetype i = Line.indexOf(open);
    if (i < 0)
        return false;
    const qsizetype start = i + open.size();
    const qsizetype end = Line.indexOf(QStringLiteral("</") + Tag + u'>', start);
    Value = end < 0 ? QString() : Line.mid(start, end - start);
    return true;
}

// "True"/"False" in any case or a whole number; anything else leaves Option as it is.
void ReadBoolText(const QString& Text, bool& Option)
{
    const QString t = Text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        Option = true;
    else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        Option = false;
    else if (bool ok = false; t.toInt(&ok), ok)
        Option = t.toInt() != 0;
}

QString ArchiveDescription(TPhraseArchive& Zip, int Version)
{
    // Only the document's head is read: the characters searched, in any encoding.
    TArchiveError err = TArchiveError::None;
    auto entry = Zip.OpenEntry(QStringLiteral("phrases.phr"), &err);
    if (!entry)
        return QString();
    const int chars = TCustomVekFile::GetMaxHeaderLength();
    QByteArray head(qsizetype(chars) * 4 + 4, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < head.size()) {
        const qint64 n = entry->Read(head.data() + got, head.size() - got);
        if (n < 0)
            return QString();
        if (n == 0)
            break;
        got += n;
    }
    head.truncate(got);
    const QString text = DecodeImportText(head).left(chars);
    const qsizetype i = text.indexOf(QLatin1String("<description>"));
    if (i < 0)
        return QString();
    const qsizetype start = i + 13;
    const qsizetype end = text.indexOf(QLatin1String("</description>"), start);
    const QStringView value = QStringView(text).mid(start, end < 0 ? -1 : end - start);
    const bool escaped = Version < 4000021 || (Version > 6000055 && Version < 6000147)
        || (Version >= 7000000 && Version < 7000006);
    return escaped ? XMLUnescapeText(value) : Base64DecodeUTF8(value);
}

} // namespace

bool ReadImportOptions(const QString& FileName, TImportOptions& Options)
{
    Options = TImportOptions();
    const QFileInfo info(FileName);
    if (!info.isFile() || info.size() == 0)
        return true;
    if (TPhraseArchive::LooksLikeArchive(FileName)) {
        auto zip = TPhraseArchive::OpenFile(FileName, PhraseFilePassword());
        // A damaged archive is reported by the import itself.
        if (!zip || !zip->PasswordFits(QStringLiteral("phrases.phr")))
            return true;
        QString pwd;
        bool onStart = false, onOpen = false;
        TCustomVekFile::LoadPassword(*zip, pwd, onStart, onOpen);
        const QStringList lines = zip->CommentLines();
        if (lines.size() >= 6) {
            Options.ImportOnly = SafeStrToBool(lines[2], false);
            Options.Silent = SafeStrToBool(lines[3], false);
            Options.Optimize = SafeStrToBool(lines[4], false);
            Options.DoMerge = SafeStrToBool(lines[5], false);
            Options.Desc = ArchiveDescription(*zip, ParseVersionNumber(lines[0].trimmed(), 3));
        }
        // A protected file always asks, however short its comment.
        if (pwd.isEmpty())
            return true;
        bool reset = false;
        return TCustomVekFile::DoCheckPassWord(pwd, QString(), info.fileName(), false, reset);
    }
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    int tags = 0;
    while (!f.atEnd() && tags <= 2) {
        const QString line = QString::fromUtf8(f.readLine(64 * 1024));
        if (line.contains(QLatin1String("<folder>")) || line.contains(QLatin1String("<file>")))
            break;
        QString value;
        if (TagValue(line, QLatin1String("onlyimport"), value)) {
            ReadBoolText(value, Options.ImportOnly);
            ++tags;
        }
        if (TagValue(line, QLatin1String("silent"), value)) {
            ReadBoolText(value, Options.Silent);
            ++tags;
        }
        if (TagValue(line, QLatin1String("ignoreduplicates"), value)) {
            ReadBoolText(value, Options.Optimize);
            ++tags;
        }
        if (line.contains(QLatin1String("<phrase>")) || line.contains(QLatin1String("<variable>")))
            break;
    }
    return true;
}
