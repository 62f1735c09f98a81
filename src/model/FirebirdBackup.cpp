// The Firebird store's backup and restore through the engine's service manager.

#include "model/FirebirdStore.h"
#include "model/FirebirdStoreInternal.h"

#include "core/Logger.h"

#include <QRegularExpression>

namespace {
// Runs one service action and reads its output to the end; the service reports a
// failure in its output, which comes back as the error text.
bool RunService(const QString& Location, const TSQLAccount& Account, const std::vector<unsigned char>& Start,
                QString* Error)
{
    // "host:path" and "host/port:path" use the server's service manager; a local path
    // the embedded engine's.
    QString manager = QStringLiteral("service_mgr");
    static const QRegularExpression server(QStringLiteral("^([^:/\\\\]{2,}[^:]*):(.+)$"));
    const auto m = server.match(Location);
    if (m.hasMatch())
        manager = m.captured(1) + QStringLiteral(":service_mgr");
    fb::IProvider* provider = Master()->getDispatcher();
    fb::IService* svc = nullptr;
    QStringList output;
    try {
        Guard([&] {
            TStatus st;
            const auto spb = Xpb(fb::IXpbBuilder::SPB_ATTACH, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* s) {
                b->insertString(s, isc_spb_user_name, Account.User.toUtf8().constData());
                b->insertString(s, isc_spb_password, Account.Password.toUtf8().constData());
            });
            svc = provider->attachServiceManager(&st, manager.toUtf8().constData(), unsigned(spb.size()), spb.data());
            svc->start(&st, unsigned(Start.size()), Start.data());
            const unsigned char items[] = {isc_info_svc_line};
            std::vector<unsigned char> buf(16384);
            for (;;) {
                svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
                if (buf[0] != isc_info_svc_line)
                    break;
                const unsigned len = unsigned(buf[1]) | (unsigned(buf[2]) << 8);
                if (len == 0)
                    break;
                output.append(QString::fromUtf8(reinterpret_cast<const char*>(buf.data() + 3), int(len)));
            }
            svc->detach(&st);
            svc = nullptr;
        });
    } catch (const EVekError& e) {
        if (svc)
            svc->release();
        provider->release();
        if (Error)
            *Error = e.Message();
        return false;
    }
    provider->release();
    for (const QString& line : std::as_const(output))
        if (line.contains(QLatin1String("ERROR:"), Qt::CaseInsensitive) ||
            line.startsWith(QLatin1String("gbak: ERROR"), Qt::CaseInsensitive)) {
            if (Error)
                *Error = output.join(u'\n');
            return false;
        }
    return true;
}

// The database path as the service sees it: without the server part.
QString ServicePath(const QString& Location)
{
    static const QRegularExpression server(QStringLiteral("^([^:/\\\\]{2,}[^:]*):(.+)$"));
    const auto m = server.match(Location);
    return m.hasMatch() ? m.captured(2) : Location;
}
}

bool TFirebirdStore::Backup(const QString& File, QString* Error)
{
    if (fLocation.isEmpty() || File.isEmpty())
        return false;
    CommitMain();
    const auto spb = Xpb(fb::IXpbBuilder::SPB_START, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* s) {
        b->insertTag(s, isc_action_svc_backup);
        b->insertString(s, isc_spb_dbname, QFile::encodeName(ServicePath(fLocation)).constData());
        b->insertString(s, isc_spb_bkp_file, QFile::encodeName(File).constData());
        b->insertTag(s, isc_spb_verbose);
    });
    const bool ok = RunService(fLocation, fAccount, spb, Error);
    Logger().Add(QStringLiteral("Database backup to %1: %2").arg(File, ok ? QStringLiteral("done") : QStringLiteral("failed")),
                 false, lmData);
    return ok;
}

bool TFirebirdStore::Restore(const QString& File, int RequiredVersion, QString* Error)
{
    if (fLocation.isEmpty() || File.isEmpty() || !d)
        return false;
    // A restore replaces the database: no attachment of this program may stay on it.
    const QString location = fLocation;
    const TSQLAccount account = fAccount;
    auto restoreTo = [&](const QString& Target) {
        const auto spb = Xpb(fb::IXpbBuilder::SPB_START, [&](fb::IXpbBuilder* b, fb::ThrowStatusWrapper* s) {
            b->insertTag(s, isc_action_svc_restore);
            b->insertString(s, isc_spb_bkp_file, QFile::encodeName(File).constData());
            b->insertString(s, isc_spb_dbname, QFile::encodeName(Target).constData());
            b->insertInt(s, isc_spb_options, isc_spb_res_replace);
            b->insertTag(s, isc_spb_verbose);
        });
        return RunService(location, account, spb, Error);
    };
    // The engine drops the database before it reads the backup: the backup is first
    // restored beside it, so that a damaged one leaves the database as it was.
    const QString trial = ServicePath(location) + QStringLiteral(".restoring");
    bool ok = restoreTo(trial);
    try {
        TImpl probe;
        const QString server = location.left(location.size() - ServicePath(location).size());
        probe.Attach(server + trial, account);
        Guard([&] {
            TStatus st;
            probe.Att->dropDatabase(&st);
            probe.Att = nullptr;
        });
    } catch (const EVekError& e) {
        Logger().Add(QStringLiteral("The trial restore could not be removed: ") + e.Message(), false, lmExceptions);
    }
    if (ok) {
        d.reset();
        ok = restoreTo(ServicePath(location));
    }
    d = std::make_unique<TImpl>();
    try {
        d->Attach(location, account);
    } catch (const EVekError& e) {
        d.reset();
        fLost = true;
        if (Error)
            *Error = e.Message();
        return false;
    }
    fLost = false;
    if (ok)
        CheckStructure(RequiredVersion, {}, nullptr);
    return ok;
}
