#include "model/SWItems.h"

#include "core/Logger.h"
#include "core/Scrambler.h"
#include "core/VekXMLParser.h"
#include "model/PhraseXmlDoc.h"
#include "model/SWConvert.h"
#include "model/VekFile.h"

namespace {

// Moves Item's registration in File's UUID list from Old to New.
void ReRegister(TCustomVekFile* File, const QString& Old, const QString& New, TCustomVekData* Item)
{
    if (!File)
        return;
    if (!Old.isEmpty())
        File->UnRegisterUID(Old, Item);
    if (!New.isEmpty())
        File->RegisterUID(New, Item);
}

// The UUID of an item, made and registered on first request.
QString LazyUUID(QString& Field, TCustomVekFile* File, TCustomVekData* Item)
{
    if (Field.isEmpty()) {
        Field = NewSWUUID();
        ReRegister(File, QString(), Field, Item);
    }
    return Field;
}

}  // namespace

// ====================================================================== TSWData

TSWData::TSWData(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc)
    : TCustomVekPhrase(VekDataTypes::SWData, pMain, pFile, pData, nDesc)
{
}

TSWData::~TSWData()
{
    if (!fUUID.isEmpty() && fParentFile)
        fParentFile->UnRegisterUID(fUUID, this);
}

QString TSWData::UUID() const
{
    auto* self = const_cast<TSWData*>(this);
    return LazyUUID(fUUID, self->fParentFile, self);
}

void TSWData::SetUUID(const QString& Value)
{
    if (Value == fUUID)
        return;
    ReRegister(fParentFile, fUUID, Value, this);
    fUUID = Value;
}

void TSWData::AttachToFile(TCustomVekFile* File)
{
    // The old file forgets the UUID; the item gets a new one in its new file when asked.
    SetUUID(QString());
    TCustomVekPhrase::AttachToFile(File);
}

void TSWData::SetData(const QString& APlain, const QString& ARich)
{
    if (APlain == fPlain && ARich == fRTF)
        return;
    fPlain = APlain;
    fRTF = ARich;
    DoModified();
}

void TSWData::SetAutoCase(bool Value)
{
    ChangeField(fAutoCase, Value);
}

void TSWData::SetViewMode(TPhraseViewMode Value)
{
    if (ChangeField(fViewMode, Value))
        UpdateIconIndex();
}

void TSWData::UpdateIconIndex()
{
    if (fViewMode == 0)
        fIconIndex = -1;
    else if (fViewMode == 1)
        fIconIndex = 67;
    else
        return;
    UpdateTreeNode();
}

void TSWData::Assign(TCustomVekData* Data)
{
    TCustomVekPhrase::Assign(Data);
    if (auto* src = dynamic_cast<TSWData*>(Data)) {
        fExtraXML = src->fExtraXML;
        fAutoCase = src->fAutoCase;
        fPlain = src->fPlain;
        fRTF = src->fRTF;
        fViewMode = src->fViewMode;
        fSupported = src->fSupported;
        UpdateIconIndex();
    }
    DoModified();
}

void TSWData::SaveSQL()
{
    if (!IsSQL() || !DataModified)
        return;
    try {
        TSQLSetList set;
        set.append({QStringLiteral("viewmode"), 0});
        set.append({QStringLiteral("plain"), ScrambleStr(fPlain, ScramblerKey).toUtf8()});
        set.append({QStringLiteral("rtf"), ScrambleStr(fRTF, ScramblerKey).toUtf8()});
        set.append({QStringLiteral("html"), QByteArray()});
        SQLStore()->UpdateRow(QStringLiteral("phrases"), fID, set, fDataLocked, SQLOwnTransaction());
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save SQL for phrase: %1").arg(fID), lmExceptions);
    }
}

QString TSWData::GenXMLNode(bool IncludePermissions)
{
    CheckSQLLoaded();
    QString out = QStringLiteral("<phrase>");
    out += TCustomVekPhrase::GenXMLNode(IncludePermissions);
    if (fPlain != fDescription)
        XmlAppendText(out, u"text", fPlain);
    if (!fRTF.isEmpty())
        XmlAppendText(out, u"rtf", fRTF);
    if (fViewMode != 1)
        XmlAppendInt(out, u"viewmode", fViewMode);
    out += QLatin1String("</phrase>\r\n");
    return out;
}

void TSWData::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    Q_UNUSED(CheckPermissions);
    const QString xml = GenXMLNode(true);
    if (!xml.isEmpty())
        WriteUtf16(AStream, xml);
}

// ====================================================================== TSWGroup

TSWGroup::TSWGroup(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                   const QString& nOwner)
    : TCustomVekFolder(VekDataTypes::SWGroup, pMain, pFile, pData, nDesc, nOwner)
{
}

TSWGroup::~TSWGroup()
{
    if (!fUUID.isEmpty() && fParentFile)
        fParentFile->UnRegisterUID(fUUID, this);
}

QString TSWGroup::UUID() const
{
    auto* self = const_cast<TSWGroup*>(this);
    return LazyUUID(fUUID, self->fParentFile, self);
}

void TSWGroup::SetUUID(const QString& Value)
{
    if (Value == fUUID)
        return;
    ReRegister(fParentFile, fUUID, Value, this);
    fUUID = Value;
}

void TSWGroup::AttachToFile(TCustomVekFile* File)
{
    SetUUID(QString());
    TCustomVekFolder::AttachToFile(File);
}

void TSWGroup::Assign(TCustomVekData* Data)
{
    TCustomVekFolder::Assign(Data);
    if (auto* src = dynamic_cast<TSWGroup*>(Data))
        fExtraXML = src->fExtraXML;
    DoModified();
}

QString TSWGroup::GenXMLNode(bool IncludePermissions)
{
    CheckSQLLoaded();
    return QStringLiteral("<folder>") + FolderFieldsXML(IncludePermissions, false) + ChildrenToXML() +
           QStringLiteral("</folder>\r\n");
}

void TSWGroup::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    if (CheckPermissions && !CheckCanChange(false, true))
        return;
    WriteUtf16(AStream, QStringLiteral("<folder>") + FolderFieldsXML(true, false));
    ChildrenToStream(AStream, CheckPermissions);
    WriteUtf16(AStream, u"</folder>\r\n");
}

void TSWGroup::OnTag(TXMLTag* Tag)
{
    Tag->TagEvent = nullptr;
    Tag->DataEvent = nullptr;
}

void RegisterSWItemClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterVekDataClass(VekDataTypes::SWGroup,
                         [](TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                            const QString& nOwner) -> TCustomVekData* {
                             return new TSWGroup(pMain, pFile, pData, nDesc, nOwner);
                         });
    RegisterVekDataClass(VekDataTypes::SWData,
                         [](TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc,
                            const QString&) -> TCustomVekData* { return new TSWData(pMain, pFile, pData, nDesc); });
}
