#include "exchange/WordLists.h"

#include "core/FTLanguage.h"
#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "exchange/ImportText.h"
#include "exchange/WriterBridge.h"
#include "model/PhraseArchive.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"
#include "model/VekPhrase.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>

bool MSAutocorrectDisabled = false;

namespace {

QString Text(int N) { return FTLanguage().TranslateStr(N); }

QString Extension(const QString& FileName) { return QFileInfo(FileName).suffix().toLower(); }

std::unique_ptr<TPhraseArchive> OpenZip(const QString& FileName)
{
    TArchiveError err = TArchiveError::None;
    QString message;
    auto zip = TPhraseArchive::OpenFile(FileName, QString(), &err, &message);
    if (!zip)
        throw EImportError(QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(FileName), message));
    return zip;
}

QByteArray ZipEntry(const TPhraseArchive& Zip, const QString& FileName, const QString& Entry)
{
    TArchiveError err = TArchiveError::None;
    const QByteArray bytes = Zip.ReadEntry(Entry, &err);
    if (err != TArchiveError::None)
        throw EImportError(QStringLiteral("%1: the part \"%2\" cannot be read (%3)")
                               .arg(QDir::toNativeSeparators(FileName), Entry, TPhraseArchive::ErrorText(err)));
    return bytes;
}

// Reads the next token; a DOCTYPE (which could declare entities or point outside)
// and malformed XML end the reading with an error naming the file.
QXmlStreamReader::TokenType Next(QXmlStreamReader& Xml, const QString& FileName)
{
    const QXmlStreamReader::TokenType t = Xml.readNext();
    if (t == QXmlStreamReader::DTD)
        throw EImportError(QStringLiteral("%1: documents with a DOCTYPE are not read").arg(QDir::toNativeSeparators(FileName)));
    if (t == QXmlStreamReader::Invalid)
        throw EImportError(QStringLiteral("%1: %2 (line %3)")
                               .arg(QDir::toNativeSeparators(FileName), Xml.errorString())
                               .arg(Xml.lineNumber()));
    return t;
}

QString Attribute(const QXmlStreamReader& Xml, QStringView LocalName)
{
    for (const QXmlStreamAttribute& a : Xml.attributes())
        if (a.name() == LocalName)
            return a.value().toString();
    return QString();
}

// The blocks of a LibreOffice block list (DocumentList.xml, BlockList.xml), as their
// attributes by local name.
QList<QXmlStreamAttributes> ReadBlockList(const QByteArray& Bytes, const QString& FileName)
{
    QList<QXmlStreamAttributes> blocks;
    QXmlStreamReader xml(Bytes);
    while (Next(xml, FileName) != QXmlStreamReader::EndDocument)
        if (xml.isStartElement() && xml.name() == u"block")
            blocks.append(xml.attributes());
    return blocks;
}

QString BlockAttribute(const QXmlStreamAttributes& Attributes, QStringView LocalName)
{
    for (const QXmlStreamAttribute& a : Attributes)
        if (a.name() == LocalName)
            return a.value().toString();
    return QString();
}

// The text of an ODF document's paragraphs (LibreOffice AutoText entries), one
// paragraph a line.
QString OdfText(const QByteArray& Bytes, const QString& FileName)
{
    QStringList paragraphs;
    QString current;
    int depth = 0;
    QXmlStreamReader xml(Bytes);
    while (Next(xml, FileName) != QXmlStreamReader::EndDocument) {
        if (xml.isStartElement()) {
            const QStringView n = xml.name();
            if (n == u"p" || n == u"h") {
                if (depth++ == 0)
                    current.clear();
            } else if (depth > 0 && n == u"s") {
                const int count = Attribute(xml, u"c").toInt();
                current += QString(qMax(count, 1), u' ');
            } else if (depth > 0 && n == u"tab") {
                current += u'\t';
            } else if (depth > 0 && n == u"line-break") {
                current += QLatin1String("\r\n");
            }
        } else if (xml.isCharacters() && depth > 0) {
            current += xml.text();
        } else if (xml.isEndElement() && (xml.name() == u"p" || xml.name() == u"h") && depth > 0) {
            if (--depth == 0)
                paragraphs.append(current);
        }
    }
    return paragraphs.join(QLatin1String("\r\n"));
}

// AutoText entries of a .dotx/.dotm glossary: the building blocks of the AutoText gallery.
QList<TWordListEntry> ReadGlossary(const QString& FileName)
{
    const auto zip = OpenZip(FileName);
    const QString part = QStringLiteral("word/glossary/document.xml");
    if (!zip->HasEntry(part))
        return {};
    QList<TWordListEntry> entries;
    QXmlStreamReader xml(ZipEntry(*zip, FileName, part));
    TWordListEntry entry;
    QString gallery;
    QStringList paragraphs;
    QString paragraph;
    bool inBody = false, inPara = false, inText = false, inCategory = false;
    while (Next(xml, FileName) != QXmlStreamReader::EndDocument) {
        const QStringView n = xml.name();
        if (xml.isStartElement()) {
            if (n == u"docPart") {
                entry = {};
                gallery.clear();
                paragraphs.clear();
            } else if (n == u"category") {
                inCategory = true;
            } else if (n == u"name" && !inBody && !inCategory) {
                entry.Name = Attribute(xml, u"val");
            } else if (n == u"gallery" && !inBody) {
                gallery = Attribute(xml, u"val");
            } else if (n == u"docPartBody") {
                inBody = true;
            } else if (inBody && n == u"p") {
                inPara = true;
                paragraph.clear();
            } else if (inPara && n == u"t") {
                inText = true;
            } else if (inPara && n == u"tab") {
                paragraph += u'\t';
            } else if (inPara && (n == u"br" || n == u"cr")) {
                paragraph += QLatin1String("\r\n");
            }
        } else if (xml.isCharacters() && inText) {
            paragraph += xml.text();
        } else if (xml.isEndElement()) {
            if (n == u"t") {
                inText = false;
            } else if (n == u"category") {
                inCategory = false;
            } else if (n == u"p" && inPara) {
                inPara = false;
                paragraphs.append(paragraph);
            } else if (n == u"docPartBody") {
                inBody = false;
            } else if (n == u"docPart") {
                entry.Value = paragraphs.join(QLatin1String("\r\n"));
                // Other galleries (cover pages, headers, equations) are no AutoText.
                if (gallery.isEmpty() || gallery == u"autoTxt")
                    entries.append(entry);
            }
        }
    }
    return entries;
}

// AutoText entries of a LibreOffice AutoText group.
QList<TWordListEntry> ReadAutoTextGroup(const QString& FileName)
{
    const auto zip = OpenZip(FileName);
    QList<TWordListEntry> entries;
    for (const QXmlStreamAttributes& block :
         ReadBlockList(ZipEntry(*zip, FileName, QStringLiteral("BlockList.xml")), FileName)) {
        const QString package = BlockAttribute(block, u"package-name");
        const QString content = package + QStringLiteral("/content.xml");
        if (package.isEmpty() || !TPhraseArchive::IsSafeEntryName(content) || !zip->HasEntry(content))
            continue;
        entries.append({BlockAttribute(block, u"name"), OdfText(ZipEntry(*zip, FileName, content), FileName)});
    }
    return entries;
}

// Older word processors keep these lists in binary files that nothing here reads.
void RefuseBinaryList(const QString& FileName)
{
    const QString ext = Extension(FileName);
    if (ext == u"acl" || ext == u"dot" || ext == u"doc")
        throw EImportError(SafeFormat(Text(3744), {QFileInfo(FileName).fileName()}));
}

QString UserOfficeFolder()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/libreoffice/4/user");
}

// The languages set in the user's LibreOffice profile, in the order LibreOffice takes
// them for text: the default document language, the interface language chosen in its
// options, the interface language of the installation.
QStringList OfficeLanguages()
{
    QFile f(UserOfficeFolder() + QStringLiteral("/registrymodifications.xcu"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    struct TSetting {
        QLatin1String Path, Name;
        QString Value;
    } settings[] = {
        {QLatin1String("/org.openoffice.Office.Linguistic/General"), QLatin1String("DefaultLocale"), {}},
        {QLatin1String("/org.openoffice.Office.Linguistic/General"), QLatin1String("UILocale"), {}},
        {QLatin1String("/org.openoffice.Setup/L10N"), QLatin1String("ooLocale"), {}},
    };
    QXmlStreamReader r(&f);
    QString path;
    TSetting* current = nullptr;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        if (r.name() == u"item") {
            path = r.attributes().value(QLatin1String("oor:path")).toString();
            current = nullptr;
        } else if (r.name() == u"prop") {
            current = nullptr;
            const QStringView name = r.attributes().value(QLatin1String("oor:name"));
            for (TSetting& s : settings)
                if (path == s.Path && name == s.Name)
                    current = &s;
        } else if (r.name() == u"value" && current) {
            current->Value = r.readElementText().trimmed();
            current = nullptr;
        }
    }
    QStringList languages;
    for (const TSetting& s : settings)
        if (!s.Value.isEmpty())
            languages.append(s.Value);
    return languages;
}

} // namespace

QList<TWordListEntry> ReadAutoCorrectList(const QString& FileName)
{
    RefuseBinaryList(FileName);
    const auto zip = OpenZip(FileName);
    QList<TWordListEntry> entries;
    for (const QXmlStreamAttributes& block :
         ReadBlockList(ZipEntry(*zip, FileName, QStringLiteral("DocumentList.xml")), FileName)) {
        const QString name = BlockAttribute(block, u"abbreviated-name");
        const QString value = BlockAttribute(block, u"name");
        if (name.isEmpty() || value == u"*" || name.contains(u'|') || name.startsWith(QLatin1String(".*")) ||
            name.endsWith(QLatin1String(".*")))
            continue;
        entries.append({name, value});
    }
    return entries;
}

QList<TWordListEntry> ReadAutoTextEntries(const QString& FileName)
{
    RefuseBinaryList(FileName);
    const QString ext = Extension(FileName);
    QList<TWordListEntry> all;
    if (ext == u"bau")
        all = ReadAutoTextGroup(FileName);
    else if (ext == u"dotx" || ext == u"dotm")
        all = ReadGlossary(FileName);
    else
        throw EImportError(SafeFormat(Text(3744), {QFileInfo(FileName).fileName()}));
    QList<TWordListEntry> entries;
    for (const TWordListEntry& e : all)
        if (e.Value != u"*" && e.Value.size() >= 5)
            entries.append(e);
    return entries;
}

QString FindAutoCorrectList(const QString& Language)
{
    // The language asked for, else the locale's; where that names no language (the C
    // and POSIX locales), or no list is there for it, the languages LibreOffice itself
    // falls back on: its document language, its interface language, then en-US.
    QStringList wanted;
    QString tag = Language.isEmpty() ? QLocale().name() : Language;
    tag.replace(u'_', u'-');
    if (tag != u"C" && tag != u"POSIX" && !tag.isEmpty())
        wanted.append(tag);
    wanted += OfficeLanguages();
    wanted.append(QStringLiteral("en-US"));
    QStringList tags;
    for (const QString& t : std::as_const(wanted))
        for (const QString& candidate : {t, t.section(u'-', 0, 0)})
            if (!tags.contains(candidate))
                tags.append(candidate);
    const QStringList folders{UserOfficeFolder() + QStringLiteral("/autocorr"),
                              QStringLiteral("/usr/lib/libreoffice/share/autocorr")};
    for (const QString& t : std::as_const(tags))
        for (const QString& folder : folders) {
            const QString path = folder + QStringLiteral("/acor_") + t + QStringLiteral(".dat");
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

QString FindNormalTemplate()
{
    const QString path = UserOfficeFolder() + QStringLiteral("/autotext/mytexts.bau");
    return QFileInfo(path).isFile() ? path : QString();
}

// ------------------------------------------------------------------ import commands

TWordListImport::TWordListImport(TVekMainFile& Main, IImportHost& Host, IImportPasses* Passes)
    : fMain(Main), fHost(Host), fPasses(Passes)
{
}

TCustomVekFolder* TWordListImport::NewImportFolder(TCustomVekData* Target, int DescriptionNo)
{
    auto* parent = dynamic_cast<TCustomVekFolder*>(Target);
    if (!parent)
        parent = Target->ParentData();
    if (!parent)
        return nullptr;
    auto* f = dynamic_cast<TCustomVekFolder*>(
        parent->InsertNew(parent->LastChild(), VekDataTypes::Folder, Text(DescriptionNo), GetWindowsUserName(), true));
    if (!f)
        return nullptr;
    f->SetShowInPopup(false);
    f->SetAutotextActive(true);
    f->SetHotkeysActive(true);
    f->SetAutoPaste(false);
    f->SetReplaceAutotext(true);
    // Private: only the user reads and writes it. Set while the folder is empty, so
    // the phrases are registered once.
    f->SetPermissions(GetWindowsUserName(), GetWorkgroupName(), GetUserGroups(), QString(), QString(), QString(),
                      QString(), GetWindowsUserName(), GetWindowsUserName());
    return f;
}

TCustomVekFolder* TWordListImport::Import(TCustomVekData* Target, int DescriptionNo, bool Silent,
                                          bool RemoveDuplicates, const QList<TWordListEntry>& Entries,
                                          bool NameIsAutotext)
{
    TCustomVekFolder* folder = NewImportFolder(Target, DescriptionNo);
    if (!folder)
        return nullptr;
    fHost.TmpEnable(false);
    fMain.BeginUpdate();
    BulkInsert = true;
    bool ended = false;
    const auto end = [&] {
        if (ended)
            return;
        ended = true;
        BulkInsert = false;
        fMain.EndUpdate();
        fHost.TmpEnable(true);
    };
    TImportReport report;
    report.FileName = folder->Description();
    try {
        int entry = 0;
        for (const TWordListEntry& e : Entries) {
            ++entry;
            const QString text = EscapeMacroText(e.Value);
            if (!(NameIsAutotext ? AppendImportedPhrase(folder, ImportDescription(e.Value), text, e.Name)
                                 : AppendImportedPhrase(folder, e.Name, text, QString())))
                report.Leave(TLeftOutReason::Refused, entry, e.Name);
        }
        const int created = folder->Count();
        if (folder->Count() > 0 && (RemoveDuplicates || (!Silent && fHost.Question(875, {}, 840)))) {
            if (!fPasses) {
                fHost.Log(QStringLiteral("Duplicates of the import were not removed: no duplicate removal is installed"),
                          lmData);
            } else {
                if (!Silent)
                    fHost.ShowWait(873, 0, false);
                fMain.UpdateSortedLists();
                fPasses->DeleteDuplicates(folder, folder, &fMain, false);
                fHost.HideWait();
            }
        }
        report.Leave(TLeftOutReason::Duplicate, created - folder->Count());
    } catch (...) {
        fHost.HideWait();
        folder->Delete(false);
        end();
        throw;
    }
    end();
    report.Imported = folder->Count();
    TellImportReport(fHost, report, Silent);
    if (folder->Count() == 0) {
        folder->Delete(false);
        fHost.SelectNode(Target);
        if (!Silent)
            fHost.Balloon(887, 0, 2000);
        return nullptr;
    }
    fHost.SelectNode(folder);
    return folder;
}

TCustomVekFolder* TWordListImport::ImportWordAutoCorrect(TCustomVekData* Target, bool Silent,
                                                         bool DisableWordAutoCorrect, bool RemoveDuplicates,
                                                         const QString& FileName)
{
    if (!Target)
        return nullptr;
    QString file = FileName.isEmpty() ? FindAutoCorrectList() : FileName;
    if (file.isEmpty() && !Silent)
        file = fHost.ChooseFile(803, QStringLiteral("dat"), 3745, QString());
    if (file.isEmpty())
        return nullptr;
    TCustomVekFolder* folder = nullptr;
    try {
        folder = Import(Target, 1008, Silent, RemoveDuplicates, ReadAutoCorrectList(file), true);
    } catch (const EImportError& e) {
        fHost.Log(e.Message(), lmExceptions);
        fHost.Error(e.Message(), 825);
        return nullptr;
    }
    if (DisableWordAutoCorrect)
        SwitchWriterAutoCorrectOff(Silent);
    return folder;
}

void TWordListImport::SwitchWriterAutoCorrectOff(bool Silent)
{
    // Writer's own replacement would change what the user types before the phrases
    // see it: switched off in Writer's configuration, after asking unless silent.
    // One run of LibreOffice reads the setting, asks and switches it off.
    std::function<bool()> ask;
    if (!Silent)
        ask = [this] { return fHost.Question(871, {}, 840); };
    const TWriterJob done = SwitchWriterAutoCorrectReplaceOff(ask);
    if (done.Ok && done.Value == u"switched")
        MSAutocorrectDisabled = true;
    if (!done.Ok) {
        fHost.Log(QStringLiteral("Writer's AutoCorrect was left as it is: ") + done.Error, lmData);
        if (!Silent)
            fHost.Warning(3747, {done.Error}, 840);
    }
}

TCustomVekFolder* TWordListImport::ImportWordAutoText(TCustomVekData* Target, bool Silent, bool RemoveDuplicates,
                                                      const QString& FileName)
{
    if (!Target)
        return nullptr;
    const QString file = FileName.isEmpty() ? fHost.ChooseFile(803, QStringLiteral("dotx"), 3746, FindNormalTemplate())
                                            : FileName;
    if (file.isEmpty())
        return nullptr;
    try {
        QList<TWordListEntry> entries;
        bool chosenInWriter = false;
        if (const QString why = WriterUnavailableReason(); why.isEmpty()) {
            // Writer's own AutoText: the user's groups and the chosen one when Writer has it.
            const TWriterJob job = WriterAutoTextGroups(file);
            if (job.Canceled)
                return nullptr;
            if (!job.Ok)
                throw EImportError(SafeFormat(Text(3756), {job.Error}));
            for (const QJsonValue g : job.Data.value(QStringLiteral("groups")).toArray()) {
                const QJsonObject group = g.toObject();
                chosenInWriter = chosenInWriter || group.value(QStringLiteral("chosen")).toBool();
                for (const QJsonValue e : group.value(QStringLiteral("entries")).toArray()) {
                    const TWordListEntry entry{e[QStringLiteral("name")].toString(), e[QStringLiteral("value")].toString()};
                    if (entry.Value != u"*" && entry.Value.size() >= 5)
                        entries.append(entry);
                }
            }
        } else {
            fHost.Log(QStringLiteral("Writer's own AutoText groups are not read: ") + why, lmData);
        }
        // A template or group that Writer does not hold is read from its file.
        if (!chosenInWriter)
            entries += ReadAutoTextEntries(file);
        return Import(Target, 1009, Silent, RemoveDuplicates, entries, false);
    } catch (const EImportError& e) {
        fHost.Log(e.Message(), lmExceptions);
        fHost.Error(e.Message(), 825);
        return nullptr;
    }
}
