#include "app/RescueNotice.h"

#include "core/SaveFile.h"
#include "core/VekDialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

QList<TRescuedChanges> ReadListed(const QString& Path)
{
    QList<TRescuedChanges> listed;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return listed;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const TRescuedChanges r{o.value(QStringLiteral("file")).toString(), o.value(QStringLiteral("savedAs")).toString(),
                                QString()};
        if (!r.File.isEmpty() && !r.SavedAs.isEmpty())
            listed.append(r);
    }
    return listed;
}

} // namespace

bool KeepRescueNotice(const QString& Path, const QList<TRescuedChanges>& Rescued, QString* Error)
{
    QList<TRescuedChanges> listed = ReadListed(Path);
    const qsizetype before = listed.size();
    for (const TRescuedChanges& r : Rescued) {
        const bool known = std::any_of(listed.cbegin(), listed.cend(),
                                       [&r](const TRescuedChanges& l) { return l.SavedAs == r.SavedAs; });
        if (!r.SavedAs.isEmpty() && !known)
            listed.append(r);
    }
    if (listed.size() == before)
        return true;
    QJsonArray a;
    for (const TRescuedChanges& r : listed)
        a.append(QJsonObject{{QStringLiteral("file"), r.File}, {QStringLiteral("savedAs"), r.SavedAs}});
    QDir().mkpath(QFileInfo(Path).absolutePath());
    return WriteFileAtomically(Path, QJsonDocument(a).toJson(), Error);
}

QList<TRescuedChanges> ReadRescueNotice(const QString& Path)
{
    QList<TRescuedChanges> there;
    for (const TRescuedChanges& r : ReadListed(Path))
        if (QFileInfo(r.SavedAs).isFile())
            there.append(r);
    return there;
}

QString RescueNoticeText(const QList<TRescuedChanges>& Rescued)
{
    QStringList places;
    for (const TRescuedChanges& r : Rescued)
        places << SafeFormat(FileMessageText(3733), {r.File, r.SavedAs});
    return FileMessageText(3732) + QStringLiteral("\r\r") + places.join(u'\r') + QStringLiteral("\r\r") +
           FileMessageText(3734);
}
