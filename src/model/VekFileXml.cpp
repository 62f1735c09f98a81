// A phrase file in the XML of a phrase document: its own node, the reference that a
// main file keeps of it, and reading both back.

#include "model/VekFile.h"

#include "core/Folders.h"
#include "core/GenFuncU.h"
#include "model/ExtendedFile.h"
#include "model/LoadHeap.h"
#include "model/PhraseArchive.h"
#include "model/PhraseXmlDoc.h"
#include "model/StatusThread.h"
#include "model/VekArchiveAccess.h"
#include "model/FileMerge.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/FirebirdStore.h"

#include <QIODevice>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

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
    XmlAppendDate(out, u"lastedit", lastSessionDate);
    XmlAppendText(out, u"username", GetWindowsUserName());
    XmlAppendDate(out, u"pwddate", fPwdDate);
    out += FolderFieldsXML(true, false);
    return out;
}

QString TCustomVekFile::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    return FileReferenceFields();
}

QString TCustomVekFile::FileReferenceFields()
{
    QString out;
    XmlAppendText(out, u"description", Description());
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
    if (n == u"docache"_tag) {
        fCanCache = XmlReadBool(TagText, true);
    } else if (n == u"comp"_tag || n == u"modified"_tag) {
        // The saving computer and time are informational only.
    } else if (n == u"nextid"_tag) {
        int v;
        fNextID = XmlReadInt(TagText, v) ? v : 2;
    } else if (n == u"lastedit"_tag) {
        TDateTime d;
        lastEditDate = XmlReadDate(TagText, d) ? d : lastFileDate;
    } else if (n == u"username"_tag) {
        fLastEditUser = DecodeText(TagText);
    } else if (n == u"pwddate"_tag) {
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
    const bool isLocation = n == u"location"_tag || n == u"server"_tag || n == u"url"_tag || n == u"ftp"_tag || n == u"dropbox"_tag ||
                            n == u"sql"_tag || n == u"autofind"_tag || n == u"type"_tag || n == u"network"_tag;
    if (isLocation && IsMainFileRoot())
        return true;
    if (n == u"location"_tag)
        fLocalLocation = DecodeText(TagText);
    else if (n == u"server"_tag)
        fServerLocation = DecodeText(TagText);
    else if (n == u"url"_tag)
        fURLLocation = DecodeText(TagText);
    else if (n == u"ftp"_tag)
        fFTPLocation = DecodeText(TagText);
    else if (n == u"dropbox"_tag)
        fDropBoxLocation = DecodeText(TagText);
    else if (n == u"sql"_tag)
        fSQLLocation = DecodeText(TagText);
    else if (n == u"autofind"_tag)
        fDoUDP = XmlReadBool(TagText, true);
    else if (n == u"type"_tag || n == u"network"_tag) {
        int v;
        SetFileType(XmlReadInt(TagText, v) && v >= 0 && v <= 5 ? v : 0);
    } else if (n == u"lastconnected"_tag)
        fLastConnectedServer = DecodeText(TagText);
    else if (n == u"cacheloaded"_tag)
        fReferenceCacheLoaded = XmlReadBool(TagText, false);
    else
        return false;
    return true;
}

void TCustomVekFile::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (TagName == u"phrases"_tag)
        fDocumentRootSeen = true;
    if (ReadFileNodeTag(TagName, TagText) || ReadFileReferenceTag(TagName, TagText))
        return;
    TCustomVekFolder::OnDataTag(TagName, TagText);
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

