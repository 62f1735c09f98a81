// A folder in the XML of a phrase document: writing its fields and children, and
// reading them back.

#include "model/VekFolder.h"

#include "core/GenFuncU.h"
#include "core/Folders.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/DetachedFolders.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"
#include "model/VekNodeSink.h"
#include "model/VekPhrase.h"

#include <QIODevice>

// ====================================================================== XML

QString TCustomVekFolder::FolderFieldsXML(bool IncludePermissions, bool ForExport)
{
    QString out;
    out.reserve(512);
    if (fImportOnly)
        XmlAppendBool(out, u"onlyimport", true);
    if (fSilent)
        XmlAppendBool(out, u"silent", true);
    if (fOptimize)
        XmlAppendBool(out, u"ignoreduplicates", true);
    if (fDoMerge)
        XmlAppendBool(out, u"domerge", true);
    XmlAppendBool(out, u"ce", fCanExport);
    if (!ForExport) {
        if (fForceReadOnly)
            XmlAppendBool(out, u"ro", true);
        if (fForceNoDelete)
            XmlAppendBool(out, u"nodel", true);
        if (fHideSubitems)
            XmlAppendBool(out, u"hidesubs", true);
        if (fHideInsertMenu)
            XmlAppendBool(out, u"hideinsert", true);
    }
    if (!fShowPopupItem)
        XmlAppendBool(out, u"showinpopup", false);
    if (!fActive)
        XmlAppendBool(out, u"active", false);
    if (!fInfo.isEmpty())
        XmlAppendText(out, u"info", fInfo);
    if (!fLeftTextAdd.isEmpty())
        XmlAppendText(out, u"leftadd", fLeftTextAdd);
    if (!fRightTextAdd.isEmpty())
        XmlAppendText(out, u"rightadd", fRightTextAdd);
    const bool cleanExport = ExportRunning.load() && SharedDataModelSettings().CleanExport;
    if ((IncludePermissions || ForExport) && fPermissions && !cleanExport)
        out += fPermissions->GenXMLNode();
    WriteOptionsXML(out);
    WriteBaseXML(out);
    return out;
}

QString TCustomVekFolder::GenXMLNode(bool IncludePermissions)
{
    CheckSQLLoaded();
    return FolderFieldsXML(IncludePermissions, false);
}

QString TCustomVekFolder::ChildrenToXML()
{
    QString out;
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        out += c->GenXMLNode(true);
        XmlYieldWhileBusy();
        if (WaitCancelled.load())
            break;
    }
    return out;
}

void TCustomVekFolder::ChildrenToStream(QIODevice* AStream, bool CheckPermissions)
{
    for (TCustomVekData* c = fFirstChild; c; c = c->fNextData) {
        c->SaveToStream(AStream, CheckPermissions);
        XmlYieldWhileBusy();
        if (WaitCancelled.load())
            break;
    }
}

TCustomVekData* TCustomVekFolder::ReaderCreateChild(TVekDataType dType)
{
    const bool insertMode = fAddMode == amInsert && fAddAfter && fAddAfter->fParentData == this;
    const bool sqlBulk = BulkInsert.load() && IsSQL();
    if (insertMode || sqlBulk) {
        TCustomVekData* child = InsertNew(fAddAfter, dType, QString(), QString(), false);
        if (child)
            fAddAfter = child;
        return child;
    }
    return Add(dType, QString(), QString(), false);
}

namespace {
void RouteTo(TXMLTag* Tag, TCustomVekData* Item, bool NestedItems)
{
    if (NestedItems) {
        auto folder = static_cast<TCustomVekFolder*>(Item);
        Tag->TagEvent = [folder](PXMLTag t) { folder->OnTag(t); };
    } else {
        Tag->TagEvent = nullptr;
    }
    Tag->DataEvent = [Item](const QString& Name, const QString& Text) {
        // (A folder built on a worker ends as soon as its build is abandoned.)
        if (TFolderJob* job = CurrentFolderJob()) [[unlikely]]
            if (job->Stopped())
                throw EXMLParseAbandoned();
        XmlYieldWhileBusy();
        Item->OnDataTag(Name, Text);
    };
}

void IgnoreContent(TXMLTag* Tag)
{
    Tag->TagEvent = nullptr;
    Tag->DataEvent = nullptr;
}
}

void TCustomVekFolder::ReadDetachedElement(const TXMLDetachedElement& Element)
{
    ParseXMLDetached(Element, [this](PXMLTag Tag) { RouteTo(Tag, this, true); }, nullptr);
}

void TCustomVekFolder::OnTag(TXMLTag* Tag)
{
    const EXMLName n = XMLNameOf(Tag->Name);
    if (n == EXMLName::File) {
        LeaveFolderJob();
        TCustomVekFile* own = OwnFile();
        if ((own && own->GetIsSQL()) || !fParentMainFile) {
            IgnoreContent(Tag);
            return;
        }
        auto file = AsPhraseFile(ReaderCreateChild(VekDataTypes::PhraseFile));
        if (!file)
            return;
        file->ForceFileVersion(own ? own->FileVersion() : CurrentFileVersion);
        RouteTo(Tag, file, true);
    } else if (n == EXMLName::Folder) {
        // Folders below their file: a deeper one refuses the whole document before
        // its tree can cost time and stack (and the count stays below the limit).
        // A file is level 0, its folders count from 1: the new folder's depth is one more.
        const int depth = fLevel + 1;
        if (depth > MaxFolderDepth)
            throw EVekXMLNestingError(QStringLiteral("Folders nest deeper than %1 levels").arg(MaxFolderDepth));
        if (TCustomVekData* child = ReaderCreateChild(VekDataTypes::Folder))
            RouteTo(Tag, child, true);
    } else if (n == EXMLName::Phrase || n == EXMLName::Variable) {
        TCustomVekData* child =
            ReaderCreateChild(n == EXMLName::Phrase ? VekDataTypes::Phrase : VekDataTypes::Variable);
        if (child)
            RouteTo(Tag, child, false);
        else
            IgnoreContent(Tag);
    } else if (n == EXMLName::Separator) {
        if (SharedDataModelSettings().ImportMergeMode) {
            IgnoreContent(Tag);
            return;
        }
        if (TCustomVekData* child = ReaderCreateChild(VekDataTypes::Separator))
            RouteTo(Tag, child, false);
        else
            IgnoreContent(Tag);
    }
    // Any other element keeps this folder's events: field elements reach OnDataTag,
    // and an element such as "clipboard" in an ordinary folder is transparent.
}

bool TCustomVekFolder::ReadFolderTag(const QString& TagName, const QString& TagText)
{
    const QStringView n = TagName;
    auto permissionText = [&] { return DecodeText(TagText); };
    if (n == u"version"_tag) {
        LeaveFolderJob();
        if (TCustomVekFile* file = OwnFile())
            file->ForceFileVersion(ParseVersionNumber(TagText, 3));
    } else if (n == u"showinpopup"_tag) {
        // Stored as the folder's own flag (the effective value also depends on the parents).
        fShowPopupItem = XmlReadBool(TagText, true);
    } else if (n == u"doshortcuts"_tag) {
        SetHotkeysActive(XmlReadBool(TagText, true));
    } else if (n == u"doautotext"_tag) {
        SetAutotextActive(XmlReadBool(TagText, true));
    } else if (n == u"active"_tag) {
        fActive = XmlReadBool(TagText, true);
    } else if (n == u"onlyimport"_tag) {
        fImportOnly = XmlReadBool(TagText, false);
    } else if (n == u"silent"_tag) {
        fSilent = XmlReadBool(TagText, false);
    } else if (n == u"ignoreduplicates"_tag || n == u"optimize"_tag) {
        fOptimize = XmlReadBool(TagText, false);
    } else if (n == u"ce"_tag) {
        fCanExport = XmlReadBool(TagText, true);
    } else if (n == u"domerge"_tag) {
        fDoMerge = XmlReadBool(TagText, false);
    } else if (n == u"ro"_tag) {
        fForceReadOnly = XmlReadBool(TagText, false);
        UpdateAccess();
    } else if (n == u"nodel"_tag) {
        fForceNoDelete = XmlReadBool(TagText, false);
    } else if (n == u"hidesubs"_tag) {
        fHideSubitems = XmlReadBool(TagText, false);
    } else if (n == u"hideinsert"_tag) {
        fHideInsertMenu = XmlReadBool(TagText, false);
    } else if (n == u"pastepos"_tag) {
        int v = 0;
        if (!XmlReadInt(TagText, v))
            v = 0;
        static const std::uint8_t modes[4][2] = {{2, 2}, {1, 0}, {2, 1}, {1, 2}};
        if (v >= 0 && v <= 3) {
            UnregisterTriggers();
            fLeftAutoCharsMode = modes[v][0];
            fRightAutoCharsMode = modes[v][1];
        }
    } else if (n == u"owner"_tag) {
        fPermissions->SetOwner(permissionText());
    } else if (n == u"readusers"_tag) {
        fPermissions->SetReadUsers(permissionText());
    } else if (n == u"writeusers"_tag) {
        fPermissions->SetWriteUsers(permissionText());
    } else if (n == u"readfroups"_tag) {
        fPermissions->SetReadDomains(permissionText());
    } else if (n == u"writegroups"_tag) {
        fPermissions->SetWriteDomains(permissionText());
    } else if (n == u"readgr"_tag) {
        fPermissions->SetReadGroups(permissionText());
    } else if (n == u"writegr"_tag) {
        fPermissions->SetWriteGroups(permissionText());
    } else if (n == u"permissions"_tag) {
        UpdateAccess();
    } else if (n == u"inheritao"_tag) {
        fInheritAO = XmlReadBool(TagText, false);
    } else if (n == u"inheritsubs"_tag) {
        fInheritSubs = XmlReadBool(TagText, false);
    } else if (n == u"inheritapps"_tag) {
        fInheritApps = XmlReadBool(TagText, false);
    } else if (n == u"inheritsubapps"_tag) {
        fInheritSubApps = XmlReadBool(TagText, false);
    } else if (n == u"inheritaccess"_tag) {
        fInheritPermissions = XmlReadBool(TagText, false);
    } else if (n == u"info"_tag) {
        fInfo = DecodeText(TagText);
    } else if (n == u"leftadd"_tag) {
        fLeftTextAdd = DecodeText(TagText);
    } else if (n == u"rightadd"_tag) {
        fRightTextAdd = DecodeText(TagText);
    } else {
        return false;
    }
    return true;
}

void TCustomVekFolder::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (ReadFolderTag(TagName, TagText))
        return;
    TVekData::OnDataTag(TagName, TagText);
}

QString TVekFolder::GenXMLNode(bool IncludePermissions)
{
    CheckSQLLoaded();
    QString out = QStringLiteral("<folder>");
    out += FolderFieldsXML(IncludePermissions, false);
    out += ChildrenToXML();
    out += QLatin1String("</folder>\r\n");
    return out;
}

void TVekFolder::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    if (CheckPermissions && !CheckCanChange(false, true))
        return;
    CheckSQLLoaded();
    WriteUtf16(AStream, QStringLiteral("<folder>") + FolderFieldsXML(true, false));
    ChildrenToStream(AStream, CheckPermissions);
    WriteUtf16(AStream, u"</folder>\r\n");
}

