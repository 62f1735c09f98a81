#pragma once
// A Firebird server for the tests: Debian's server program run by
// scripts/firebird-server.sh with its configuration, security database and databases
// in a private folder, on a free loopback port. Started by the constructor, ended by
// the destructor (and with the test program, should it die first). The account is the
// phrase files' default one.

#include "model/FirebirdStore.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include "QuilletTestPaths.h"

class TFirebirdServer {
public:
    TFirebirdServer()
    {
        if (!fDir.isValid()) {
            fError = QStringLiteral("no temporary folder");
            return;
        }
        // A port that was free a moment ago; another one is tried when it was taken meanwhile.
        for (int attempt = 0; attempt < 3 && !Start(); ++attempt)
            fPort = 0;
    }
    ~TFirebirdServer() { Stop(); }
    TFirebirdServer(const TFirebirdServer&) = delete;
    TFirebirdServer& operator=(const TFirebirdServer&) = delete;

    // Empty when the server runs.
    QString Error() const { return fError; }
    quint16 Port() const { return fPort; }
    // The location of a database of this server ("host/port:path").
    QString Location(const QString& Name) const
    {
        return QStringLiteral("127.0.0.1/%1:%2/data/%3").arg(fPort).arg(fDir.path(), Name);
    }
    QString DataFolder() const { return fDir.path() + QStringLiteral("/data"); }

    // Starts the server again (on the same port) after Stop.
    bool Start()
    {
        if (fPort == 0) {
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            fPort = probe.serverPort();
        }
        const QString out = Run({QStringLiteral("start"), fDir.path(), QString::number(fPort), SQLAccount().Password});
        fRunning = out.contains(QStringLiteral("READY"));
        if (fRunning)
            fError.clear();
        else
            fError = out.isEmpty() ? QStringLiteral("the server did not start") : out;
        return fRunning;
    }
    void Stop()
    {
        if (fRunning)
            Run({QStringLiteral("stop"), fDir.path()});
        fRunning = false;
    }

    // Runs statements of the server's isql on a database of this server as its
    // administrator; answers the tool's output.
    QString Isql(const QString& Database, const QString& Statements) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), SQLAccount().User,
                                             QStringLiteral("-password"), SQLAccount().Password, Location(Database)});
        p.write(Statements.toUtf8() + "\ncommit;\nexit;\n");
        p.closeWriteChannel();
        p.waitForFinished(30000);
        return QString::fromLocal8Bit(p.readAll());
    }

private:
    QString Run(const QStringList& Args) const
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FIREBIRD_SERVER_OWNER"), QString::number(QCoreApplication::applicationPid()));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), QStringList{QStringLiteral(QUILLET_SOURCE_DIR "/scripts/firebird-server.sh")} + Args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(2000);
        }
        return QString::fromLocal8Bit(p.readAll()).trimmed();
    }

    QTemporaryDir fDir;
    quint16 fPort = 0;
    bool fRunning = false;
    QString fError;
};
