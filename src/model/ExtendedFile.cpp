#include "model/ExtendedFile.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekDialogs.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"

#include <QDir>
#include <QFileInfo>

TExtendedFile::TExtendedFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData,
                             const QString& nDesc, const QString& nOwner)
    : TCustomVekFile(VekDataTypes::ExtendedFile, pMain, pFile, pData, nDesc, nOwner)
{
    fShowInsertMenu = false;
    fCanExport = true;
}

TExtendedFile::~TExtendedFile() { SaveBeforeDestroy(); }

void TExtendedFile::SetClearOnExit(bool Value)
{
    if (Value == fClearOnExit)
        return;
    fClearOnExit = Value;
    DoModified();
}

void TExtendedFile::SetMaxItemsCount(int Value)
{
    if (Value < 0 || Value == fMaxItems)
        return;
    fMaxItems = Value;
    while (fChildCount > fMaxItems && fLastChild)
        fLastChild->Delete(true);
    DoModified();
}

TExtendedType TExtendedFile::ExType() const
{
    return fParentMainFile ? fParentMainFile->ExtendedTypeOf(this) : ExtendedTypes::None;
}

QString TExtendedFile::ElementName(TExtendedType Kind)
{
    switch (Kind) {
    case ExtendedTypes::ClipCache: return QStringLiteral("clipboard");
    case ExtendedTypes::LastUsed: return QStringLiteral("lastused");
    case ExtendedTypes::AutoCorrect: return QStringLiteral("autolearn");
    case ExtendedTypes::LastSentence: return QStringLiteral("lastsentence");
    default: return QString();
    }
}

QString TExtendedFile::FileName(TExtendedType Kind)
{
    switch (Kind) {
    case ExtendedTypes::ClipCache: return QStringLiteral("clipboard.phr");
    case ExtendedTypes::LastUsed: return QStringLiteral("lastused.phr");
    case ExtendedTypes::AutoCorrect: return QStringLiteral("autocorrect.phr");
    case ExtendedTypes::LastSentence: return QStringLiteral("lasttext.phr");
    default: return QString();
    }
}

int TExtendedFile::DescriptionText(TExtendedType Kind)
{
    switch (Kind) {
    case ExtendedTypes::ClipCache: return 330;
    case ExtendedTypes::LastUsed: return 332;
    case ExtendedTypes::AutoCorrect: return 333;
    case ExtendedTypes::LastSentence: return 334;
    default: return 0;
    }
}

bool TExtendedFile::CheckCanChange(bool IgnoreLoad, bool IgnoreFailedLock)
{
    Q_UNUSED(IgnoreLoad);
    Q_UNUSED(IgnoreFailedLock);
    return true;
}

bool TExtendedFile::CheckCanRead() { return true; }

bool TExtendedFile::CheckCanCopy() { return false; }

TRightsUpdateResult TExtendedFile::SetPermissions(const QString&, const QString&, const QString&, const QString&,
                                                  const QString&, const QString&, const QString&, const QString&,
                                                  const QString&)
{
    return ruOK;
}

// ------------------------------------------------------------------ the limit

void TExtendedFile::MakeRoom(TCustomVekData* Keep, bool Inserting)
{
    if (fLoadingFromFile)
        return;  // a list read from its file keeps every entry
    if (!Inserting) {
        if (fMaxItems <= 0) {
            fMaxItems = 1;
            return;
        }
        while (fChildCount + 1 > fMaxItems && fLastChild)
            fLastChild->Delete(true);
        return;
    }
    if (fChildCount + 1 <= fMaxItems || (fMaxItems <= 1 && Keep))
        return;
    TCustomVekData* c = fLastChild;
    while (c && fChildCount + 1 > fMaxItems) {
        TCustomVekData* prev = c->PrevData();
        if (c != Keep) {
            try {
                c->Delete(true);
            } catch (const std::exception& e) {
                LogMessage(QStringLiteral("Failed to drop a list entry: ") + QString::fromUtf8(e.what()), lmExceptions);
                return;
            }
        }
        c = prev;
    }
}

TCustomVekData* TExtendedFile::Add(TVekDataType dType, const QString& nDesc, const QString& nOwner, bool IsNew)
{
    MakeRoom(nullptr, false);
    return TCustomVekFile::Add(dType, nDesc, nOwner, IsNew);
}

TCustomVekData* TExtendedFile::InsertNew(TCustomVekData* Prev, TVekDataType dType, const QString& nDesc,
                                         const QString& nOwner, bool CheckAccess)
{
    MakeRoom(Prev, true);
    return TCustomVekFile::InsertNew(Prev, dType, nDesc, nOwner, CheckAccess);
}

bool TExtendedFile::InsertAfter(TCustomVekData* Prev, TCustomVekData* Data, bool IsNew)
{
    MakeRoom(Prev, true);
    return TCustomVekFile::InsertAfter(Prev, Data, IsNew);
}

bool TExtendedFile::InsertBefore(TCustomVekData* Next, TCustomVekData* Data, bool IsNew)
{
    MakeRoom(Next, true);
    return TCustomVekFile::InsertBefore(Next, Data, IsNew);
}

// ------------------------------------------------------------------ load and save

void TExtendedFile::Load()
{
    const bool existed = QFileInfo::exists(GetLocalLocation());
    fServerLocation.clear();
    TCustomVekFile::Load();
    if (!existed) {
        SetHotkey(0);
        if (ExType() == ExtendedTypes::AutoCorrect) {
            SetAutoPaste(false);
            SetCaseSensitive(true);
        }
    }
}

bool TExtendedFile::SaveSettingsOnly()
{
    if (fSaving)
        return !fModified;
    const QString path = GetLocalLocation();
    if (path.isEmpty() || QFileInfo(path).fileName().isEmpty() || !fModified || StoredFileReadOnly(path) ||
        IsReadOnly())
        return true;
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        ReportSaveFailed(QStringLiteral("The folder cannot be created"));
        return false;
    }
    fChangedWhileSaving = false;
    fSaving = true;
    if (fParentMainFile && fParentMainFile->OnStartSave)
        fParentMainFile->OnStartSave(this);
    bool ok = false;
    const QByteArray bytes = BuildArchive(false, &ok);
    if (!ok)
        LogMessage(QStringLiteral("SaveToFile: the phrase archive could not be built"), lmExceptions);
    else
        ok = WriteLocalArchive(path, bytes);
    fSaving = false;
    if (fParentMainFile && fParentMainFile->OnEndSave)
        fParentMainFile->OnEndSave(this);
    return ok;
}

bool TExtendedFile::SaveToFile()
{
    if (SaveBlocked.load() && fClearOnExit)
        return true;
    if (!fClearOnExit)
        return TCustomVekFile::SaveToFile();
    if (SkipSave) {
        SkipSave = false;
        return true;
    }
    if (fLoadingFromFile)
        return true;
    return SaveSettingsOnly();
}

// ------------------------------------------------------------------ XML

void TExtendedFile::OnDataTag(const QString& TagName, const QString& TagText)
{
    const QStringView n = TagName;
    if (n == u"description") {
        const int text = DescriptionText(ExType());
        fDescription = text ? VekText(text) : QString();
    } else if (n == u"clearonexit") {
        fClearOnExit = XmlReadBool(TagText, true);
    } else if (n == u"maxcount") {
        int v = DefaultMaxItems;
        fMaxItems = XmlReadInt(TagText, v) ? v : DefaultMaxItems;
    } else if (n == u"server" || n == u"network" || n == u"type" || n == u"autofind" || n == u"autoserver" ||
               n == u"localchange") {
        // A list always stays a local file.
    } else if (!ElementName(ExType()).isEmpty() && TagName == ElementName(ExType())) {
        // The end of the list's element in the main file's XML: it loads itself.
        if (!Loading())
            Load();
    } else {
        TCustomVekFile::OnDataTag(TagName, TagText);
    }
}

QString TExtendedFile::GenFileNode()
{
    QString out = TCustomVekFile::GenFileNode();
    XmlAppendBool(out, u"clearonexit", fClearOnExit);
    if (fMaxItems != DefaultMaxItems)
        XmlAppendInt(out, u"maxcount", fMaxItems);
    return out;
}

QString TExtendedFile::GenXMLNode(bool IncludePermissions)
{
    const QString element = ElementName(ExType());
    if (element.isEmpty())
        return QString();
    return QLatin1Char('<') + element + QStringLiteral(">\r\n") + TCustomVekFile::GenXMLNode(IncludePermissions) +
           QStringLiteral("</") + element + QStringLiteral(">\r\n");
}

void TExtendedFile::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    Q_UNUSED(CheckPermissions);
    WriteUtf16(AStream, GenXMLNode(true));
}

void RegisterExtendedFileClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterVekDataClass(VekDataTypes::ExtendedFile,
                         [](TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                            const QString& nOwner) -> TCustomVekData* {
                             return new TExtendedFile(pMain, pFile, pData, nDesc, nOwner);
                         });
}
