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

// The list as it stands: the rescued changes and the requests not carried out.
struct TListed {
    QList<TRescuedChanges> Rescued;
    QStringList Requests;
};

TListed ReadListed(const QString& Path)
{
    TListed listed;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return listed;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (const QString request = o.value(QStringLiteral("request")).toString(); !request.isEmpty()) {
            listed.Requests.append(request);
            continue;
        }
        const TRescuedChanges r{o.value(QStringLiteral("file")).toString(), o.value(QStringLiteral("savedAs")).toString(),
                                QString()};
        if (!r.File.isEmpty() && !r.SavedAs.isEmpty())
            listed.Rescued.append(r);
    }
    return listed;
}

bool WriteListed(const QString& Path, const TListed& Listed, QString* Error)
{
    QJsonArray a;
    for (const TRescuedChanges& r : Listed.Rescued)
        a.append(QJsonObject{{QStringLiteral("file"), r.File}, {QStringLiteral("savedAs"), r.SavedAs}});
    for (const QString& request : Listed.Requests)
        a.append(QJsonObject{{QStringLiteral("request"), request}});
    // The configuration folder is the user's own: made when it is missing.
    QDir().mkpath(QFileInfo(Path).absolutePath());
    return WriteFileAtomically(Path, QJsonDocument(a).toJson(), Error);
}

} // namespace

bool KeepRescueNotice(const QString& Path, const QList<TRescuedChanges>& Rescued, QString* Error)
{
    TListed listed = ReadListed(Path);
    const qsizetype before = listed.Rescued.size();
    for (const TRescuedChanges& r : Rescued) {
        const bool known = std::any_of(listed.Rescued.cbegin(), listed.Rescued.cend(),
                                       [&r](const TRescuedChanges& l) { return l.SavedAs == r.SavedAs; });
        if (!r.SavedAs.isEmpty() && !known)
            listed.Rescued.append(r);
    }
    if (listed.Rescued.size() == before)
        return true;
    return WriteListed(Path, listed, Error);
}

bool KeepRequestsNotice(const QString& Path, const QStringList& Requests, QString* Error)
{
    if (Requests.isEmpty())
        return true;
    TListed listed = ReadListed(Path);
    listed.Requests += Requests;
    return WriteListed(Path, listed, Error);
}

QList<TRescuedChanges> ReadRescueNotice(const QString& Path)
{
    QList<TRescuedChanges> there;
    for (const TRescuedChanges& r : ReadListed(Path).Rescued)
        if (QFileInfo(r.SavedAs).isFile())
            there.append(r);
    return there;
}

QStringList ReadUnservedRequests(const QString& Path)
{
    return ReadListed(Path).Requests;
}

QString RescueNoticeText(const QList<TRescuedChanges>& Rescued, const QStringList& Requests)
{
    QStringList parts;
    if (!Rescued.isEmpty()) {
        QStringList places;
        for (const TRescuedChanges& r : Rescued)
            places << SafeFormat(FileMessageText(3733), {r.File, r.SavedAs});
        parts << FileMessageText(3732) + QStringLiteral("\r\r") + places.join(u'\r') + QStringLiteral("\r\r") +
                     FileMessageText(3734);
    }
    if (!Requests.isEmpty())
        parts << FileMessageText(3735) + QStringLiteral("\r\r") + Requests.join(u'\r') + QStringLiteral("\r\r") +
                     FileMessageText(3736);
    return parts.join(QStringLiteral("\r\r"));
}
