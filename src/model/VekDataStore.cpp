// An item in a database row and in XML: the row read (TSQLRow), an item's SQL state, its
// row lock and its saves, and the base fields of its XML node.

#include "model/VekData.h"
#include "model/VekDataInternal.h"

#include "core/Folders.h"
#include "core/Logger.h"
#include "core/VekXMLParser.h"
#include "core/XMLNames.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include <QIODevice>
#include <QTimer>
#include <algorithm>

// ====================================================================== TSQLRow

qsizetype TSQLRow::IndexOf(QStringView Column) const
{
    qsizetype lo = 0, hi = fColumns.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi) / 2;
        const int c = QStringView(fColumns[mid]).compare(Column);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return -1;
}

QVariant TSQLRow::value(QStringView Column) const
{
    const qsizetype i = IndexOf(Column);
    return i < 0 ? QVariant() : fValues[i];
}

bool TSQLRow::contains(QStringView Column) const
{
    const qsizetype i = IndexOf(Column);
    return i >= 0 && !fValues[i].isNull();
}

QVariant TSQLRow::take(QStringView Column)
{
    const qsizetype i = IndexOf(Column);
    if (i < 0)
        return {};
    QVariant v;
    std::swap(v, fValues[i]);
    return v;
}

void TSQLRow::insert(const QString& Column, const QVariant& Value)
{
    qsizetype i = IndexOf(Column);
    if (i < 0) {
        i = std::lower_bound(fColumns.cbegin(), fColumns.cend(), Column) - fColumns.cbegin();
        fColumns.insert(i, Column);
        fValues.insert(i, Value);
        return;
    }
    fValues[i] = Value;
}

// ------------------------------------------------------------------ SQL state

bool TCustomVekData::CheckSQLLoaded()
{
    if (!IsSQL())
        return true;
    // Once read, the rows stay in memory (an expansion never waits for the database);
    // taking the row lock reads them again when another user changed them.
    if (ExtraDataLoaded)
        return true;
    ExtraDataLoaded = LoadSQL();
    return ExtraDataLoaded;
}

namespace {
// Failed writes of item rows so far (the main thread alone writes rows).
int gSQLSaveFailures = 0;
}

int SQLSaveFailureCount()
{
    return gSQLSaveFailures;
}

void TCustomVekData::NoteSQLSaveFailure(const QString& Text, int MsgType) const
{
    ++gSQLSaveFailures;
    LogSQLError(Text, MsgType);
}

bool TCustomVekData::SaveAllSQL()
{
    if (!CheckCanChange(false, false)) {
        // A file that waits for its connection keeps the change for then.
        if (DataModified && fParentFile && fParentFile->HasUnsavedSQL())
            fParentFile->NoteUnsavedSQL(this);
        return !DataModified;
    }
    auto write = [this] {
        const int failures = gSQLSaveFailures;
        SaveMainSQL();
        SaveSQL();
        return failures == gSQLSaveFailures;
    };
    bool written = write();
    // A broken connection is made anew and the whole item written again (what an open
    // transaction held went with the old connection).
    if (!written && fParentFile && fParentFile->ReconnectSQL())
        written = write();
    if (written) {
        DataModified = false;
        return true;
    }
    // The change stays in memory, marked, and is written by the next save.
    DataModified = true;
    if (fParentFile)
        fParentFile->NoteUnsavedSQL(this);
    return false;
}

void TCustomVekData::SetDataLocked(bool Value)
{
    fDataLocked = Value;
    if (!fParentData)
        return;
    if (Value)
        fParentData->LockedChildID = fID;
    else if (fParentData->LockedChildID == fID)
        fParentData->LockedChildID = -1;
}

void TCustomVekData::SetFailedToLock(bool Value)
{
    QTimer* timer = fHasLockRetryTimer ? LockRetryTimers().at(this).get() : nullptr;
    if (Value == fFailedToLock) {
        if (Value && timer)
            timer->start();
        return;
    }
    fFailedToLock = Value;
    UpdateTreeNode();
    if (fParentMainFile && fParentMainFile->OnDataUpdated)
        fParentMainFile->OnDataUpdated(this);
    if (Value) {
        if (!timer) {
            auto made = std::make_unique<QTimer>();
            timer = made.get();
            timer->setInterval(2000);
            QObject::connect(timer, &QTimer::timeout, [this, timer] {
                try {
                    timer->stop();
                    if (fFailedToLock)
                        SQLBlock();
                } catch (const std::exception& e) {
                    Logger().Add(QStringLiteral("Unexpected Error: ") + QString::fromUtf8(e.what()), false,
                                 lmExceptions);
                }
            });
            LockRetryTimers()[this] = std::move(made);
            fHasLockRetryTimer = true;
        }
        timer->start();
    } else {
        if (fHasLockRetryTimer) {
            fHasLockRetryTimer = false;
            LockRetryTimers().erase(this);
        }
        fDataRemoved = false;
    }
}

bool TCustomVekData::SQLBlock()
{
    if (fDataLocked)
        return true;
    if (!IsSQL() || !CheckCanChange(false, true)) {
        SetFailedToLock(false);
        SetDataLocked(false);
        return true;
    }
    TDateTime serverModDate = 0;
    TSQLLockResult r;
    try {
        r = SQLStore()->LockRow(fID, serverModDate);
    } catch (const EVekError& e) {
        Logger().Add(QStringLiteral("SQLBlock failed -> Error: ") + e.Message());
        SetFailedToLock(true);
        SetDataLocked(false);
        // Blocking may clear the file and free this item with it: nothing of the item
        // is touched after it.
        TCustomVekFile* file = fParentFile;
        file->fReadOnly = true;
        file->SetBlockWrite(11);
        return false;
    }
    switch (r) {
    case TSQLLockResult::Locked:
        if (serverModDate != fModDate) {
            ExtraDataLoaded = false;
            LoadMainSQL();
        }
        SetDataLocked(true);
        SetFailedToLock(false);
        break;
    case TSQLLockResult::Removed:
        Logger().Add(QStringLiteral("SQLBlock failed -> Removed"));
        fDataRemoved = true;
        SetFailedToLock(true);
        SetDataLocked(false);
        break;
    case TSQLLockResult::Busy:
        Logger().Add(QStringLiteral("SQLBlock failed -> Is being edited"));
        SetFailedToLock(true);
        SetDataLocked(false);
        break;
    }
    return true;
}

void TCustomVekData::SQLUnBlock()
{
    if (IsSQL() && !fFailedToLock) {
        try {
            SQLStore()->UnlockRow();
        } catch (const EVekError& e) {
            LogSQLError(QStringLiteral("Failed to unblock data with ID: %1").arg(fID), lmExceptions);
        }
    }
    SetFailedToLock(false);
    SetDataLocked(false);
}

void TCustomVekData::ReadSQLFields(const TSQLRow& Row)
{
    SetID(Row.value(QStringLiteral("id")).toInt());
    Position = Row.value(QStringLiteral("pos")).toInt();
    fCreateDate = Row.value(QStringLiteral("createdate")).toDouble();
    fModDate = Row.value(QStringLiteral("moddate")).toDouble();
    fColor = std::uint32_t(Row.value(QStringLiteral("color")).toLongLong());
    const QVariant icon = Row.value(QStringLiteral("icon"));
    fIconIndex = std::int16_t(icon.isNull() ? -1 : icon.toInt());
    DataModified = false;
}

// ------------------------------------------------------------------ XML

void TCustomVekData::SaveToStream(QIODevice* AStream, bool CheckPermissions)
{
    Q_UNUSED(CheckPermissions);
    WriteUtf16(AStream, GenXMLNode(true));
}

int TCustomVekData::ReadingFileVersion() const
{
    const TCustomVekFile* file = OwnFile();
    return file ? file->FileVersion() : CurrentFileVersion;
}

QString TCustomVekData::DecodeText(const QString& TagText) const
{
    return XmlDecodeText(TagText, ReadingFileVersion());
}

void TCustomVekData::WriteBaseXML(QString& Out)
{
    XmlAppendInt(Out, u"id", ID());
    XmlAppendDate(Out, u"createdate", fCreateDate);
    XmlAppendDate(Out, u"modified", fModDate);
    XmlAppendText(Out, u"description", Description());
    if (fColor != VekNoColor)
        XmlAppendInt(Out, u"color", std::int32_t(fColor));
}

bool TCustomVekData::ReadBaseTag(const QString& TagName, const QString& TagText)
{
    switch (XMLNameOf(TagName)) {
    case EXMLName::Id: {
        if (IsPhraseFile() || BulkInsert.load())
            return true;
        int v = -1;
        if (!XmlReadInt(TagText, v))
            v = -1;
        SetID(v);
        return true;
    }
    case EXMLName::Createdate: {
        TDateTime d;
        if (XmlReadDate(TagText, d))
            fCreateDate = d;
        return true;
    }
    case EXMLName::Modified: {
        TDateTime d;
        fModDate = XmlReadDate(TagText, d) ? d : fCreateDate;
        return true;
    }
    case EXMLName::Description: {
        const int version = ReadingFileVersion();
        if (version == 0)
            SetDescription(XMLUnescapeText(TagText));
        else
            fDescription = XmlDecodeItemText(TagText, version);
        return true;
    }
    case EXMLName::Color: {
        int v;
        fColor = XmlReadInt(TagText, v) ? std::uint32_t(v) : VekNoColor;
        return true;
    }
    default:
        return false;
    }
}

void TCustomVekData::OnDataTag(const QString& TagName, const QString& TagText)
{
    ReadBaseTag(TagName, TagText);
}
