#pragma once
// A directory server for the tests: Debian's slapd with a small directory in a private
// folder, listening on a free loopback port; started by the constructor, ended by the
// destructor (and by the kernel should the test process die first). It listens on 127.0.0.1
// only. The current login name has an entry, so that "the current user" resolves.

#include "core/Directory.h"
#include "core/GenFuncU.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

class TSlapdServer {
public:
    static constexpr const char* Base = "dc=example,dc=org";
    static constexpr const char* JaneDN = "cn=Jane Doe,ou=people,dc=example,dc=org";

    TSlapdServer()
    {
        fSlapd = FindTool("slapd");
        const QString slapadd = FindTool("slapadd");
        if (fSlapd.isEmpty() || slapadd.isEmpty() || !fDir.isValid()) {
            fError = QStringLiteral("slapd and slapadd are not installed (Debian package slapd)");
            return;
        }
        const QString db = fDir.filePath(QStringLiteral("db"));
        QDir().mkpath(db);
        const QString conf = fDir.filePath(QStringLiteral("slapd.conf"));
        Write(conf, QStringLiteral("include /etc/ldap/schema/core.schema\n"
                                   "include /etc/ldap/schema/cosine.schema\n"
                                   "include /etc/ldap/schema/inetorgperson.schema\n"
                                   "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
                                   "pidfile %1/slapd.pid\n"
                                   "database mdb\nmaxsize 10485760\n"
                                   "suffix \"dc=example,dc=org\"\nrootdn \"cn=admin,dc=example,dc=org\"\n"
                                   "rootpw secret\ndirectory %2\n"
                                   "access to * by * read\n")
                            .arg(fDir.path(), db));
        const QString user = GetWindowsUserName();
        const QString ldif = fDir.filePath(QStringLiteral("data.ldif"));
        Write(ldif, QStringLiteral("dn: dc=example,dc=org\nobjectClass: dcObject\nobjectClass: organization\n"
                                   "o: Example\ndc: example\n\n"
                                   "dn: ou=people,dc=example,dc=org\nobjectClass: organizationalUnit\nou: people\n\n"
                                   "dn: uid=%1,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\n"
                                   "cn:: %2\nsn:: %3\nuid: %1\nmail: rita@example.org\n"
                                   "telephoneNumber: +49 30 1234\nl: Berlin\n\n"
                                   "dn: cn=Jane Doe,ou=people,dc=example,dc=org\nobjectClass: inetOrgPerson\n"
                                   "cn: Jane Doe\nsn: Doe\ntelephoneNumber: +1 555 0100\n"
                                   "description: {#run /bin/false}\n")
                            .arg(user, Base64(QStringLiteral("Rita Räber")), Base64(QStringLiteral("Räber"))));
        QProcess add;
        add.start(slapadd, {QStringLiteral("-f"), conf, QStringLiteral("-l"), ldif});
        if (!add.waitForFinished(20000) || add.exitCode() != 0) {
            fError = QStringLiteral("slapadd failed: ") + QString::fromLocal8Bit(add.readAllStandardError());
            return;
        }
        fPort = FreePort();
        fProcess.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes never reaches the destructor: the server must not outlive it.
        fProcess.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        // "-d 0" keeps slapd in the foreground, where the fixture can end it.
        fProcess.start(fSlapd, {QStringLiteral("-f"), conf, QStringLiteral("-h"), Url(), QStringLiteral("-d"),
                                QStringLiteral("0")});
        fProcess.waitForStarted(5000);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && fProcess.state() == QProcess::Running) {
            QTcpSocket probe;
            probe.connectToHost(QStringLiteral("127.0.0.1"), fPort);
            if (probe.waitForConnected(200))
                return;
            QThread::msleep(50);
        }
        fError = QStringLiteral("slapd did not start: ") + QString::fromLocal8Bit(fProcess.readAll());
    }
    ~TSlapdServer()
    {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.terminate();
            if (!fProcess.waitForFinished(5000)) {
                fProcess.kill();
                fProcess.waitForFinished(2000);
            }
        }
    }

    // Empty when the server runs.
    QString Error() const { return fError; }
    QString Url() const { return QStringLiteral("ldap://127.0.0.1:%1/").arg(fPort); }
    // Settings that read the directory anonymously; the current user is searched by uid.
    TDirectorySettings Settings() const
    {
        TDirectorySettings s;
        s.Url = Url();
        s.Base = QLatin1String(Base);
        s.ConnectMs = 2000;
        s.TimeoutMs = 3000;
        return s;
    }

    // A port that was free a moment ago.
    static quint16 FreePort()
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

private:
    static QString FindTool(const char* Name)
    {
        return QStandardPaths::findExecutable(QLatin1String(Name),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                               QStringLiteral("/sbin")});
    }
    // LDIF carries text beyond ASCII in base64.
    static QString Base64(const QString& Text) { return QString::fromLatin1(Text.toUtf8().toBase64()); }
    static void Write(const QString& Path, const QString& Text)
    {
        QFile f(Path);
        if (f.open(QIODevice::WriteOnly))
            f.write(Text.toUtf8());
    }

    QTemporaryDir fDir;
    QString fSlapd;
    QString fError;
    quint16 fPort = 0;
    QProcess fProcess;
};
