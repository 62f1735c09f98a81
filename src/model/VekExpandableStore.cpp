// An expandable item's trigger options in its database row and in its XML node.

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/DetachedFolders.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekData.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

// ------------------------------------------------------------------ SQL

TSQLSetList TVekData::MainSQLSetList()
{
    TVekSQLStore* store = SQLStore();
    TSQLSetList set;
    set.append({QStringLiteral("lastmoduser"), store ? store->UserID() : 0});
    const bool noParentId = !fParentData || fParentData->RawID() < 0 || IsPhraseFile();
    set.append({QStringLiteral("pid"), noParentId ? QVariant() : QVariant(fParentData->RawID())});
    set.append({QStringLiteral("pos"), Position});
    set.append({QStringLiteral("color"), std::int32_t(fColor)});
    set.append({QStringLiteral("icon"), fIconIndex < 0 ? QVariant() : QVariant(int(fIconIndex))});
    set.append({QStringLiteral("desc"), Description()});
    set.append({QStringLiteral("hk"), int(fHotkey)});
    set.append({QStringLiteral("atext"), IsRegEx() ? RegEx() : Autotext()});
    set.append({QStringLiteral("atexttype"), IsRegEx() ? 1 : 0});
    set.append({QStringLiteral("leftchars"), EncodeDelimiterChars(LeftChars())});
    set.append({QStringLiteral("rightchars"), EncodeDelimiterChars(RightChars())});
    set.append({QStringLiteral("leftcharsmode"), LeftAutoCharsMode()});
    set.append({QStringLiteral("rightcharsmode"), RightAutoCharsMode()});
    set.append({QStringLiteral("autopaste"), fAutoPaste ? -1 : 0});
    set.append({QStringLiteral("replace"), fDoReplace ? -1 : 0});
    set.append({QStringLiteral("removechar"), fRemoveChar ? -1 : 0});
    set.append({QStringLiteral("casesensitive"), fCaseSensitive ? -1 : 0});
    set.append({QStringLiteral("timingtype"), int(fTimingType)});
    set.append({QStringLiteral("timinginterval"), TimingIntervalField()});
    set.append({QStringLiteral("allowedapps"), fAppsEnabled ? AllowedApps() : QString()});
    set.append({QStringLiteral("declinedapps"), fAppsEnabled ? DeclinedApps() : QString()});
    return set;
}

bool TVekData::LoadMainSQL()
{
    bool result = false;
    if (IsSQL()) {
        try {
            TSQLRow row;
            if (SQLStore()->SelectRow(QStringLiteral("data"), fID, row, false)) {
                ReadSQLFields(row);
                result = true;
            }
        } catch (const EVekError& e) {
            LogSQLError(QStringLiteral("Failed to load main SQL: %1").arg(fID), lmData);
            result = false;
        }
    }
    UpdateAutotext();
    UpdateHotkey();
    UpdateVisuals();
    return result;
}

void TVekData::ReadSQLFields(const TSQLRow& Row)
{
    auto mode = [&](const QString& column) {
        const int v = Row.value(column).toInt();
        if (v < 0 || v > 12)
            throw EVekSQLError(QStringLiteral("Value out of range: ") + column);
        return v;
    };
    const int left = mode(QStringLiteral("leftcharsmode"));
    const int right = mode(QStringLiteral("rightcharsmode"));
    const int timingType = Row.value(QStringLiteral("timingtype")).toInt();
    if (timingType < 0 || timingType > 1)
        throw EVekSQLError(QStringLiteral("Value out of range: timingtype"));
    // The key and the options the index keeps change below: the caller registers anew.
    UnregisterTriggers();
    TCustomVekData::ReadSQLFields(Row);
    fDescription = Row.value(QStringLiteral("desc")).toString();
    fHotkey = TExShortcut(Row.value(QStringLiteral("hk")).toInt());
    if (Row.value(QStringLiteral("atexttype")).toInt() != 0)
        Extra().RegEx = Row.value(QStringLiteral("atext")).toString();
    else
        fAutotext = Row.value(QStringLiteral("atext")).toString();
    StoreOwnChars(true, DecodeDelimiterChars(Row.value(QStringLiteral("leftchars")).toString()));
    StoreOwnChars(false, DecodeDelimiterChars(Row.value(QStringLiteral("rightchars")).toString()));
    fLeftAutoCharsMode = std::uint8_t(left);
    fRightAutoCharsMode = std::uint8_t(right);
    fAutoPaste = Row.value(QStringLiteral("autopaste")).toInt() != 0;
    fDoReplace = Row.value(QStringLiteral("replace")).toInt() != 0;
    fRemoveChar = Row.value(QStringLiteral("removechar")).toInt() != 0;
    fCaseSensitive = Row.value(QStringLiteral("casesensitive")).toInt() != 0;
    SetAllowedApps(Row.value(QStringLiteral("allowedapps")).toString());
    SetDeclinedApps(Row.value(QStringLiteral("declinedapps")).toString());
    fTimingType = std::uint8_t(timingType);
    // The stored interval as it stands (also one equal to the global interval); a row
    // at 0 gives the item no side record.
    const int interval = Row.value(QStringLiteral("timinginterval")).toInt();
    if (interval != 0 || fExtra)
        Extra().TimingInterval = interval;
    DataModified = false;
}

void TVekData::SaveMainSQL()
{
    if (!IsSQL() || !DataModified || fID < 0)
        return;
    TVekSQLStore* store = SQLStore();
    try {
        store->UpdateRow(QStringLiteral("data"), fID, MainSQLSetList(), fDataLocked, SQLOwnTransaction());
        fModDate = store->SelectModDate(fID, fDataLocked);
    } catch (const EVekError&) {
        NoteSQLSaveFailure(QStringLiteral("Failed to save main SQL for data: %1").arg(fID), lmExceptions);
    }
}

// ------------------------------------------------------------------ XML

void TVekData::WriteOptionsXML(QString& Out)
{
    if (fHotkey != 0)
        XmlAppendInt(Out, u"shortcut", fHotkey);
    if (!fAutotext.isEmpty())
        XmlAppendText(Out, u"autotext", Autotext());
    const QString regex = RegEx();
    if (!regex.isEmpty())
        XmlAppendText(Out, u"regex", regex);
    if (!fAutoPaste)
        XmlAppendBool(Out, u"autopaste", false);
    if (!fDoReplace)
        XmlAppendBool(Out, u"replace", false);
    if (fRemoveChar)
        XmlAppendBool(Out, u"remchar", true);
    if (fCaseSensitive)
        XmlAppendBool(Out, u"case", true);
    if (fLeftAutoCharsMode != 2)
        XmlAppendInt(Out, u"amodeleft", fLeftAutoCharsMode);
    if (fRightAutoCharsMode != 2)
        XmlAppendInt(Out, u"amoderight", fRightAutoCharsMode);
    if (fLeftAutoCharsMode == 10)
        XmlAppendText(Out, u"leftchars", EncodeDelimiterChars(OwnLeftChars()));
    if (fRightAutoCharsMode == 10)
        XmlAppendText(Out, u"rightchars", EncodeDelimiterChars(OwnRightChars()));
    const QString allowed = AllowedApps();
    if (!allowed.isEmpty())
        XmlAppendText(Out, u"allowedapps", allowed);
    const QString declined = DeclinedApps();
    if (!declined.isEmpty())
        XmlAppendText(Out, u"declineapps", declined);
    if (!fAppsEnabled)
        XmlAppendBool(Out, u"appen", false);
    XmlAppendInt(Out, u"timingtype", fTimingType);
    if (fTimingEnabled)
        XmlAppendBool(Out, u"timingen", true);
}

bool TVekData::ReadOptionTag(const QString& TagName, const QString& TagText)
{
    const EXMLName n = XMLNameOf(TagName);
    switch (n) {
    case EXMLName::Shortcut: {
        int v;
        if (XmlReadInt(TagText, v) && v >= 0 && v <= 65535) {
            if (fHotkeyRegistered && fParentMainFile) {
                fParentMainFile->UnRegisterHotkey(fHotkey, this);
                fHotkeyRegistered = false;
            }
            fHotkey = TExShortcut(v);
        }
        break;
    }
    case EXMLName::Autotext:
        UnregisterTriggers();
        fAutotext = XmlDecodeItemText(TagText, ReadingFileVersion());
        break;
    case EXMLName::Regex: {
        UnregisterTriggers();
        const QString v = DecodeText(TagText);
        if (!v.isEmpty() || fExtra)
            Extra().RegEx = v;
        break;
    }
    case EXMLName::Autopaste:
        fAutoPaste = XmlReadBool(TagText, true);
        break;
    case EXMLName::Replace:
        fDoReplace = XmlReadBool(TagText, true);
        break;
    case EXMLName::Remchar:
        fRemoveChar = XmlReadBool(TagText, false);
        break;
    case EXMLName::Case:
        fCaseSensitive = XmlReadBool(TagText, false);
        MatchOptionsChanged();
        break;
    case EXMLName::Amodeleft:
    case EXMLName::Amoderight: {
        int v;
        if (XmlReadInt(TagText, v) && v >= 0 && v <= 12) {
            if (n == EXMLName::Amodeleft) {
                if ((v == 12) != (fLeftAutoCharsMode == 12))
                    UnregisterTriggers();
                fLeftAutoCharsMode = std::uint8_t(v);
            } else {
                if ((v == AutotextCharsModes::Refine) != Refine())
                    UnregisterTriggers();
                fRightAutoCharsMode = std::uint8_t(v);
            }
            MatchOptionsChanged();
        }
        break;
    }
    case EXMLName::Leftchars:
        StoreOwnChars(true, DecodeDelimiterChars(DecodeText(TagText)));
        break;
    case EXMLName::Rightchars:
        StoreOwnChars(false, DecodeDelimiterChars(DecodeText(TagText)));
        break;
    case EXMLName::Allowedapps:
        SetAllowedApps(DecodeText(TagText));
        break;
    case EXMLName::Declineapps:
        SetDeclinedApps(DecodeText(TagText));
        break;
    case EXMLName::Appen:
        fAppsEnabled = XmlReadBool(TagText, true);
        MatchOptionsChanged();
        break;
    case EXMLName::Timingtype: {
        int v;
        if (!XmlReadInt(TagText, v))
            fTimingType = 0;
        else if (v >= 0 && v <= 1)
            fTimingType = std::uint8_t(v);
        break;
    }
    case EXMLName::Timingen:
        fTimingEnabled = XmlReadBool(TagText, true);
        break;
    case EXMLName::Timing: {
        int v;
        v = XmlReadInt(TagText, v) ? v : 0;
        if (v != 0 || fExtra)
            Extra().TimingInterval = v;
        break;
    }
    default:
        return false;
    }
    return true;
}

namespace {
bool IsItemElementName(const QString& TagName)
{
    switch (XMLNameOf(TagName)) {
    case EXMLName::Phrases:
    case EXMLName::File:
    case EXMLName::Folder:
    case EXMLName::Phrase:
    case EXMLName::Variable:
    case EXMLName::Clipboard:
    case EXMLName::Autolearn:
    case EXMLName::Lastused:
    case EXMLName::Lastsentence:
        return true;
    default:
        return false;
    }
}
}

void TVekData::ItemElementClosed(const QString& TagName)
{
    if (TFolderJob* job = CurrentFolderJob())
        return job->NoteClosed(this, TagName);
    UpdateAutotext();
    UpdateHotkey();
    UpdateVisuals();
    if (BulkInsert.load()) {
        DataModified = true;
        SaveAllSQL();
    }
}

void TVekData::OnDataTag(const QString& TagName, const QString& TagText)
{
    if (ReadOptionTag(TagName, TagText) || ReadBaseTag(TagName, TagText))
        return;
    if (IsItemElementName(TagName))
        ItemElementClosed(TagName);
}
