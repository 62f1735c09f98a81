// A variable: its value and increment, its database row and its XML node.

#include "model/VekPhrase.h"

#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

// ====================================================================== TVekVariable

TVekVariable::TVekVariable(TVekMainFile* pMain, TCustomVekFile* pFile, TCustomVekFolder* pData, const QString& nDesc)
    : TCustomVekPhrase(VekDataTypes::Variable, pMain, pFile, pData, nDesc)
{
    fPasteType = 1;
}

std::int32_t TVekVariable::Value()
{
    CheckSQLLoaded();
    return fValue;
}

void TVekVariable::SetValue(std::int32_t Value)
{
    ChangeField(fValue, Value, true);
}

std::int32_t TVekVariable::Increment()
{
    CheckSQLLoaded();
    return fIncrement;
}

void TVekVariable::SetIncrement(std::int32_t Value)
{
    ChangeField(fIncrement, Value, true);
}

QString TVekVariable::AsText()
{
    const QString text = QString::number(Value());
    UpdateValue();
    return text;
}

void TVekVariable::UpdateValue()
{
    if (fIncrement == 0)
        return;
    // At the 32-bit bounds the counter wraps as two's complement arithmetic does.
    fValue = std::int32_t(std::uint32_t(fValue) + std::uint32_t(fIncrement));
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    DoModified();
}

void TVekVariable::Assign(TCustomVekData* Data)
{
    if (auto src = dynamic_cast<TVekVariable*>(Data)) {
        SetValue(src->Value());
        SetIncrement(src->Increment());
    }
    TCustomVekPhrase::Assign(Data);
}

QString TVekVariable::GetItemHint() { return QString::number(Value()); }

bool TVekVariable::LoadSQL()
{
    if (!IsSQL())
        return false;
    Logger().Add(QStringLiteral("Loading variable data: %1").arg(fID), false, lmData);
    try {
        TSQLRow row;
        if (!SQLStore()->SelectRow(QStringLiteral("vars"), fID, row, fDataLocked))
            return false;
        fValue = row.value(QStringLiteral("value")).toInt();
        fIncrement = row.value(QStringLiteral("inc")).toInt();
        return true;
    } catch (const EVekError&) {
        LogSQLError(QStringLiteral("Failed to load SQL variable: %1").arg(fID), lmExceptions);
        return false;
    }
}

void TVekVariable::SaveSQL()
{
    if (!IsSQL() || !DataModified)
        return;
    try {
        TSQLSetList set;
        set.append({QStringLiteral("value"), fValue});
        set.append({QStringLiteral("inc"), fIncrement});
        SQLStore()->UpdateRow(QStringLiteral("vars"), fID, set, fDataLocked, SQLOwnTransaction());
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save SQL for variable: %1").arg(fID), lmExceptions);
    }
}

QString TVekVariable::GenXMLNode(bool IncludePermissions)
{
    Q_UNUSED(IncludePermissions);
    CheckSQLLoaded();
    QString out;
    out.reserve(384);
    out.append(QLatin1String("<variable>"));
    WriteOptionsXML(out);
    WriteBaseXML(out);
    if (fValue != 0)
        XmlAppendInt(out, u"value", fValue);
    if (fIncrement != 1)
        XmlAppendInt(out, u"increment", fIncrement);
    out.append(QLatin1String("</variable>\r\n"));
    return out;
}

void TVekVariable::OnDataTag(const QString& TagName, const QString& TagText)
{
    int v;
    if (TagName == u"value"_tag) {
        if (XmlReadInt(TagText, v))
            SetValue(v);
    } else if (TagName == u"increment"_tag) {
        if (XmlReadInt(TagText, v))
            SetIncrement(v);
    } else {
        TCustomVekPhrase::OnDataTag(TagName, TagText);
    }
}
