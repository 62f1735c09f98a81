#pragma once
// Documents made by the real LibreOffice for the tests: a file converted headless
// with a fresh profile of its own, so that no setting of an earlier run counts.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

inline bool OfficeInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty();
}

// Converts Source into OutDir as Format ("doc", "xls:MS Excel 97", "docx", "txt:Text");
// answers the new file's path, empty with Error. Ms gets the conversion's time.
inline QString ConvertWithOffice(const QString& Source, const QString& Format, const QString& OutDir,
                                 QString* Error = nullptr, qint64* Ms = nullptr)
{
    QTemporaryDir profile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
             QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), Format,
             QStringLiteral("--outdir"), OutDir, Source});
    const bool finished = p.waitForFinished(180000);
    if (Ms)
        *Ms = clock.elapsed();
    const QString out = QDir(OutDir).filePath(QFileInfo(Source).completeBaseName() + u'.' + Format.section(u':', 0, 0));
    if (!finished || !QFileInfo(out).isFile()) {
        if (Error)
            *Error = QString::fromLocal8Bit(p.readAll());
        p.kill();
        p.waitForFinished();
        return QString();
    }
    return out;
}
