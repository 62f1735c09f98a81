#include "model/ItemArchive.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "core/VekXMLParser.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekArchiveAccess.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"

#include <QCoreApplication>
#include <QIODevice>
#include <functional>
#include <optional>

namespace {

const QString kItemsEntry = QStringLiteral("phrases.phr");

// Copied items carry no import switches.
QString Comment()
{
    return QStringList{QStringLiteral("2.6.0"), GetFileVersionText(QCoreApplication::applicationFilePath()),
                       QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}
        .join(QStringLiteral("\r\n"));
}

TCustomVekFile* FileOf(TCustomVekData* Item)
{
    if (auto* f = dynamic_cast<TCustomVekFile*>(Item))
        return f;
    return Item ? Item->ParentFile() : nullptr;
}

// Builds the archive; Body writes the document between header and footer.
QByteArray Build(TCustomVekFile* File, const std::function<void(QIODevice*)>& Body, QString* Error)
{
    auto zip = TPhraseArchive::Create(PhraseFilePassword());
    const auto fail = [&](const QString& Why) {
        if (Error)
            *Error = Why;
        return QByteArray();
    };
    if (!zip || !zip->SetComment(Comment()))
        return fail(zip ? zip->LastMessage() : QStringLiteral("The archive could not be created"));
    bool written = false;
    {
        // The items write their pictures and documents into this archive meanwhile.
        std::optional<TArchiveScope> scope;
        if (File)
            scope.emplace(File, *zip);
        written = zip->AddStreamedEntry(kItemsEntry, [&](QIODevice* Device) {
            Device->write("\xFF\xFE", 2);
            WriteUtf16(Device, TCustomVekFile::GenHeaderXML());
            Body(Device);
            WriteUtf16(Device, TCustomVekFile::GenFooterXML());
        });
    }
    if (!written)
        return fail(zip->LastMessage());
    QByteArray bytes = zip->Finish();
    if (bytes.isEmpty())
        return fail(zip->LastMessage());
    return bytes;
}

void Renumber(TCustomVekData* Item)
{
    Item->SetID(-1);
    Item->ID();
    if (auto* f = dynamic_cast<TCustomVekFolder*>(Item))
        for (TCustomVekData* c = f->FirstChild(); c; c = c->NextData())
            Renumber(c);
}

} // namespace

QByteArray WriteItemArchive(const QList<TCustomVekData*>& Items, QString* Error)
{
    TCustomVekFile* file = Items.isEmpty() ? nullptr : FileOf(Items.first());
    return Build(file, [&](QIODevice* Device) {
        for (TCustomVekData* item : Items)
            item->SaveToStream(Device, false);
    }, Error);
}

TItemPasteResult ReadItemArchive(const QByteArray& Bytes, TCustomVekFolder* Folder, TCustomVekData* After)
{
    TItemPasteResult r;
    if (!Folder)
        return r;
    TArchiveError err = TArchiveError::None;
    auto zip = TPhraseArchive::OpenBytes(Bytes, PhraseFilePassword(), &err, &r.Error);
    if (!zip || !zip->PasswordFits(kItemsEntry)) {
        r.ErrorText = 2854;
        if (zip && r.Error.isEmpty())
            r.Error = TPhraseArchive::ErrorText(TArchiveError::WrongPassword);
        return r;
    }
    // The items are built as the document inflates, and a document that cannot be one of
    // items is refused as soon as it shows it: the text is never held whole.
    auto document = zip->OpenEntry(kItemsEntry, &err);
    if (!document) {
        r.ErrorText = 2854;
        r.Error = zip->LastMessage();
        return r;
    }
    if (After && After->ParentData() != Folder)
        After = nullptr;
    TCustomVekFile* file = FileOf(Folder);
    const int version = file ? file->FileVersion() : 0;
    const int before = Folder->Count();
    TCustomVekData* last = Folder->LastChild();
    Folder->SetAddMode(After ? amInsert : amAdd);
    Folder->SetAddAfter(After);
    try {
        std::optional<TArchiveScope> scope;
        if (file) {
            file->ForceFileVersion(CurrentFileVersion);
            scope.emplace(file, *zip, true);
        }
        const TXMLByteSource read = [&document](char* Data, qint64 Max) {
            const qint64 n = document->Read(Data, Max);
            if (n < 0)
                throw EVekXMLError(document->Message());
            return n;
        };
        // Only a cancel of this paste stops it.
        WaitCancelled = false;
        ParseXMLChunks(
            read, [Folder](PXMLTag Tag) { Folder->OnTag(Tag); },
            [Folder](const QString& Name, const QString& Text) {
                // A long document lets typing and the wait window's cancel through.
                XmlYieldWhileBusy();
                Folder->OnDataTag(Name, Text);
            },
            &PhraseDocumentLimits());
        if (XMLParseStop.load())
            r.Error = QStringLiteral("The paste was cancelled");
    } catch (const std::exception& e) {
        r.Error = QString::fromUtf8(e.what());
    }
    Folder->SetAddMode(amAdd);
    Folder->SetAddAfter(nullptr);
    if (file)
        file->ForceFileVersion(version);
    // The new items: after After, or after the old last child.
    const int added = Folder->Count() - before;
    TCustomVekData* c = After ? After->NextData() : (last ? last->NextData() : Folder->FirstChild());
    QList<TCustomVekData*> fresh;
    for (int i = 0; i < added && c; ++i, c = c->NextData())
        fresh.append(c);
    // A document that failed on the way (damaged, cut short, or refused as it streamed
    // in) leaves nothing behind: the items read before the failure go again.
    if (!r.Error.isEmpty()) {
        for (TCustomVekData* item : std::as_const(fresh))
            item->Delete(true);
        r.ErrorText = 2854;
        return r;
    }
    for (TCustomVekData* item : std::as_const(fresh)) {
        Renumber(item);
        r.Added.append(item);
    }
    return r;
}
