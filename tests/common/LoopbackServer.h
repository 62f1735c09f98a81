#pragma once
// A loopback server of the remote phrase-file tests (tests/model/tools/remote_servers.py
// under Debian's python3): web, FTP or the cloud-folder stand-in, started on a free port
// of 127.0.0.1 and ended with the object.

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "QuilletTestPaths.h"

namespace remote_test {

inline QString ServerScript() { return QStringLiteral(QUILLET_SOURCE_DIR "/tests/model/tools/remote_servers.py"); }

class LoopbackServer {
public:
    // Mode "http", "ftp" or "cloud" with its arguments (see the script).
    explicit LoopbackServer(const QStringList& Args)
    {
        fProc.setProgram(QStringLiteral("/usr/bin/python3"));
        fProc.setArguments(QStringList{ServerScript()} + Args);
        fProc.setProcessChannelMode(QProcess::SeparateChannels);
        fProc.start();
        if (!fProc.waitForStarted(10000))
            return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && !fProc.canReadLine())
            fProc.waitForReadyRead(200);
        const QByteArray line = fProc.readLine().trimmed();
        if (line.startsWith("PORT "))
            Port = line.mid(5).toInt();
    }
    ~LoopbackServer()
    {
        fProc.kill();
        fProc.waitForFinished(5000);
    }
    int Port = 0;
    QString Error() { return QString::fromLocal8Bit(fProc.readAllStandardError()); }

private:
    QProcess fProc;
};

} // namespace remote_test
