#include "model/VekFile.h"

#include "core/GenFuncU.h"
#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekMainFile.h"
#include "model/VekSQLStore.h"

#include <QIODevice>

// ====================================================================== TCustomVekFile

TCustomVekFile::TCustomVekFile(TVekDataType DataType, TVekMainFile* pMain, TCustomVekFile* pFile,
                               TCustomVekFolder* pData, const QString& nDesc, const QString& nOwner)
    : TCustomVekFolder(DataType, pMain, pFile, pData, nDesc, nOwner)
{
    // A phrase file is its own parent file and has the number 1.
    fParentFile = this;
    fID = 1;
    IDs.Insert(1, this);
    if (pMain && pMain != this)
        pMain->FileList.append(this);
}

TCustomVekFile::~TCustomVekFile()
{
    // The children leave the item list while it still exists.
    DestroyChildren();
    if (fParentMainFile && fParentMainFile != this)
        fParentMainFile->FileList.removeOne(this);
}

int TCustomVekFile::GetNextID(TCustomVekData* AData)
{
    if (GetIsSQL()) {
        try {
            return SQL->InsertItemRow(AData);
        } catch (const EVekError& e) {
            Logger().Add(QStringLiteral("Failed to insert data row: ") + e.Message(), false, lmExceptions);
            return -1;
        }
    }
    return fNextID;
}

void TCustomVekFile::RegisterID(int ID, TCustomVekData* Item)
{
    IDs.Insert(ID, Item);
    if (ID >= fNextID)
        fNextID = ID + 1;
}

void TCustomVekFile::UnRegisterID(int ID, TCustomVekData* Item) { IDs.Delete(ID, Item); }

TCustomVekData* TCustomVekFile::FindByID(int ID) const { return static_cast<TCustomVekData*>(IDs.Find(ID)); }

void TCustomVekFile::SetFileVersion(int Value)
{
    if (!fLoadingFromFile)
        fFileVersion = Value;
}

void TCustomVekFile::SetModified(bool Value)
{
    if (Value == fModified)
        return;
    fModified = Value;
    if (fParentMainFile && fParentMainFile->OnFileModified)
        fParentMainFile->OnFileModified(this, Value);
}

void TCustomVekFile::SetLoading(bool Value)
{
    if (Value == fLoadingFromFile)
        return;
    fLoadingFromFile = Value;
    if (Value) {
        fFileVersion = CurrentFileVersion;
        if (fParentMainFile && fParentMainFile->OnStartLoad)
            fParentMainFile->OnStartLoad(this);
        return;
    }
    UpdateAccess();
    if (fParentMainFile)
        fParentMainFile->DoEndLoad(this);
    fModified = false;
}

void TCustomVekFile::SetBlockWrite(TBlockReason Reason) { fBlockReason = Reason; }

bool TCustomVekFile::IsReadOnly() const { return fReadOnly || fBusy || !fCanWrite || fBlockReason != 0; }

bool TCustomVekFile::GetIsSQL() const { return fFileType == VekFileTypes::SQLServer && SQL && SQL->IsOpen(); }

bool TCustomVekFile::IsSW() const
{
    return fFileType == VekFileTypes::Local && fLocalLocation.endsWith(QLatin1String(".snipwright"), Qt::CaseInsensitive);
}

void TCustomVekFile::Load()
{
    LogMessage(QStringLiteral("Loading phrase files from their location is not available: ") + fLocalLocation,
               lmExceptions);
}

void TCustomVekFile::LogMessage(const QString& M, int ErrNum)
{
    Logger().Add(M, false, ErrNum);
    if (fParentMainFile && fParentMainFile->OnLog)
        fParentMainFile->OnLog(M, ErrNum);
}

// ------------------------------------------------------------------ XML

QString TCustomVekFile::GenFileNode()
{
    QString out;
    const bool exporting = ExportRunning.load();
    if (!fCanCache)
        XmlAppendBool(out, u"docache", false);
    if (!exporting) {
        XmlAppendText(out, u"comp", GetClientComputerName());
        XmlAppendDate(out, u"modified", VekNowUTC());
    }
    if (!fDoUDP)
        XmlAppendBool(out, u"autofind", false);
    XmlAppendInt(out, u"nextid", fNextID);
    XmlAppendDate(out, u"lastedit", lastEditDate);
    XmlAppendText(out, u"username", GetWindowsUserName());
    XmlAppendDate(out, u"pwddate", fPwdDate);
    out += FolderFieldsXML(true, false);
    return out;
}

QString TCustomVekFile::FileReferenceFields()
{
    QString out;
    XmlAppendText(out, u"description", fDescription);
    auto text = [&](QStringView tag, const QString& v) {
        if (!v.isEmpty())
            XmlAppendText(out, tag, v);
    };
    text(u"location", fLocalLocation);
    text(u"server", fServerLocation);
    if (!fDoUDP)
        XmlAppendBool(out, u"autofind", false);
    text(u"url", fURLLocation);
    text(u"ftp", fFTPLocation);
    text(u"dropbox", fDropBoxLocation);
    text(u"sql", fSQLLocation);
    if (fFileType != 0)
        XmlAppendInt(out, u"type", fFileType);
    text(u"lastconnected", fLastConnectedServer);
    XmlAppendBool(out, u"cacheloaded", fCacheLoaded);
    return out;
}

bool TCustomVekFile::ReadFileNodeTag(const QString& TagName, const QString& TagText)
{
    const QStringView n = TagName;
    if (n == u"docache") {
        fCanCache = XmlReadBool(TagText, true);
    } else if (n == u"comp") {
        // The writing computer's name is informational only.
    } else if (n == u"nextid") {
        int v;
        fNextID = XmlReadInt(TagText, v) ? v : 2;
    } else if (n == u"lastedit") {
        TDateTime d;
        lastEditDate = XmlReadDate(TagText, d) ? d : fModDate;
    } else if (n == u"username") {
        fLastEditUser = DecodeText(TagText);
    } else if (n == u"pwddate") {
        TDateTime d;
        fPwdDate = XmlReadDate(TagText, d) ? d : VekNowUTC();
    } else {
        return false;
    }
    return true;
}

bool TCustomVekFile::ReadFileReferenceTag(const QString& TagName, const QString& TagText)
{
    const QStringView n = TagName;
    const bool isLocation = n == u"location" || n == u"server" || n == u"url" || n == u"ftp" || n == u"dropbox" ||
                            n == u"sql" || n == u"autofind" || n == u"type" || n == u"network";
    if (isLocation && IsMainFileRoot())
        return true;
    if (n == u"location")
        fLocalLocation = DecodeText(TagText);
    else if (n == u"server")
        fServerLocation = DecodeText(TagText);
    else if (n == u"url")
        fURLLocation = DecodeText(TagText);
    else if (n == u"ftp")
        fFTPLocation = DecodeText(TagText);
    else if (n == u"dropbox")
        fDropBoxLocation = DecodeText(TagText);
    else if (n == u"sql")
        fSQLLocation = DecodeText(TagText);
    else if (n == u"autofind")
        fDoUDP = XmlReadBool(TagText, true);
    else if (n == u"type" || n == u"network") {
        int v;
        fFileType = XmlReadInt(TagText, v) && v >= 0 && v <= 5 ? v : 0;
    } else if (n == u"lastconnected")
        fLastConnectedServer = DecodeText(TagText);
    else if (n == u"cacheloaded")
        fReferenceCacheLoaded = XmlReadBool(TagText, false);
    else
        return false;
    return true;
}

void TCustomVekFile::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (ReadFileNodeTag(TagName, TagText) || ReadFileReferenceTag(TagName, TagText))
        return;
    TCustomVekFolder::OnDataTag(TagName, TagText);
}

// ====================================================================== TVekFile

TVekFile::TVekFile(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                   const QString& nOwner)
    : TCustomVekFile(VekDataTypes::PhraseFile, pMain, pFile, pData, nDesc, nOwner)
{
}

QString TVekFile::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    return QStringLiteral("<file>") + FileReferenceFields() + QStringLiteral("</file>\r\n");
}

void TVekFile::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    Q_UNUSED(CheckPermissions);
    WriteUtf16(AStream, GenXMLNode(true));
}

void TVekFile::OnDataTag(const QString& TagName, const QString& TagText)
{
    // The closing "file" element of a reference makes the file load itself.
    if (TagName == u"file" && !Loading()) {
        TCustomVekFile::OnDataTag(TagName, TagText);
        Load();
        return;
    }
    TCustomVekFile::OnDataTag(TagName, TagText);
}

bool TVekFile::LoadSQL()
{
    if (GetIsSQL())
        LogMessage(QStringLiteral("Reading a phrase file's own rows from the SQL server is not available"),
                   lmExceptions);
    return false;
}

void TVekFile::SaveSQL()
{
    if (GetIsSQL() && DataModified)
        LogMessage(QStringLiteral("Writing a phrase file's own rows to the SQL server is not available"),
                   lmExceptions);
}
