#pragma once
// Loopback servers of the remote phrase-file tests (tools/remote_servers.py under
// Debian's python3): web, FTP and the cloud-folder stand-in, each started on a free
// port of 127.0.0.1 and ended with the object; a throw-away certificate for HTTPS.

#include "LoopbackServer.h"
#include "phrfile_util.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QCoreApplication>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include "QuilletTestPaths.h"

namespace remote_test {

// A self-signed certificate for 127.0.0.1 (openssl req), made once per test program.
struct TestCertificate {
    QTemporaryDir Dir;
    QString Cert, Key;
    bool Ok = false;
    TestCertificate()
    {
        Cert = Dir.filePath(QStringLiteral("cert.pem"));
        Key = Dir.filePath(QStringLiteral("key.pem"));
        const int rc = QProcess::execute(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), Key, QStringLiteral("-out"), Cert, QStringLiteral("-days"),
             QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
             QStringLiteral("subjectAltName=IP:127.0.0.1")});
        Ok = rc == 0 && QFile::exists(Cert);
    }
};

inline TestCertificate& Certificate()
{
    static TestCertificate c;
    return c;
}

// Runs the event loop until Done() holds or MaxMs passed.
inline bool SpinUntil(const std::function<bool()>& Done, int MaxMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!Done() && t.elapsed() < MaxMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return Done();
}

using namespace phrfile_test;

inline QStringList Names(TCustomVekFolder* folder)
{
    QStringList out;
    for (TCustomVekData* c = folder->FirstChild(); c; c = c->NextData())
        out << c->Description();
    return out;
}

// The bytes of a phrase file holding the given phrases, written by a library of its own.
inline QByteArray MakePhraseFile(const TempHome& home, const QStringList& phrases, const QString& base = QString())
{
    const QString docs = home.Path(QStringLiteral("maker-%1/").arg(qHash(phrases.join(u'|'))));
    QDir().mkpath(docs);
    TVekMainFile main(nullptr, QStringLiteral("anna"), QString(), QString());
    main.SetDocumentsPath(docs);
    if (!base.isEmpty())
        WriteAll(docs + "phrases.phr", ReadAll(base));
    main.LoadFromXML(QString());
    TCustomVekFile* f = main.MainFile();
    const QStringList have = Names(f);
    for (const QString& p : phrases)
        if (!have.contains(p))
            AddPhrase(f, p, p + " text", p.toLower());
    EXPECT_TRUE(f->AcceptChanges(false, true));
    return ReadAll(docs + "phrases.phr");
}

} // namespace remote_test
