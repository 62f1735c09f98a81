#pragma once
// Changes rescued at an end nobody watched (a signal, -shutdown, the session's end):
// the user was not there to read where they went, so the places are kept in a list in
// the configuration folder and told once, at the next start. The requests of second
// starts that the program had taken but could not carry out any more (its X server
// went away) are kept in the same list and told with them.

#include "model/VekFile.h"

#include <QList>
#include <QString>
#include <QStringList>

inline const QString RescueNoticeName = QStringLiteral("rescued.json");

// Adds the rescues that were saved somewhere to the list at Path (one already listed is
// not added again). False, and Error, when the list could not be written.
bool KeepRescueNotice(const QString& Path, const QList<TRescuedChanges>& Rescued, QString* Error = nullptr);
// The listed rescues whose copies are still there (a damaged list gives none).
QList<TRescuedChanges> ReadRescueNotice(const QString& Path);
// Adds the requests (each as its switch and value, "-execphrase=...") to the list.
bool KeepRequestsNotice(const QString& Path, const QStringList& Requests, QString* Error = nullptr);
// The listed requests not carried out.
QStringList ReadUnservedRequests(const QString& Path);
// The notice: where each file's changes were saved, and how to take them back; and
// which requests were not carried out.
QString RescueNoticeText(const QList<TRescuedChanges>& Rescued, const QStringList& Requests = {});
