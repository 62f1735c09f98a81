#pragma once
// A library shaped like a user's (letter abbreviations, folders up to three levels deep),
// written by the shared make-library tool: $QUILLET_MAKE_LIBRARY, else the tool beside
// the checkout (../shared/tools/make-library). Each size is written once per process.

#include "QuilletTestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <map>

inline QString MakeLibraryTool()
{
    const QString env = qEnvironmentVariable("QUILLET_MAKE_LIBRARY");
    if (!env.isEmpty())
        return env;
    for (QDir d(QStringLiteral(QUILLET_SOURCE_DIR)); ; ) {
        const QString tool = d.filePath(QStringLiteral("../shared/tools/make-library"));
        if (QFileInfo::exists(tool))
            return QFileInfo(tool).absoluteFilePath();
        if (!d.cdUp())
            return {};
    }
}

// The plain phrase document of Phrases phrases; empty (and a line on stderr) when the
// tool is not there or failed.
inline QString MakeLibraryDocument(int Phrases)
{
    static QTemporaryDir dir;
    static std::map<int, QString> made;
    if (auto it = made.find(Phrases); it != made.end())
        return it->second;
    const QString tool = MakeLibraryTool();
    const QString path = dir.filePath(QStringLiteral("library_%1.phr").arg(Phrases));
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    p.setStandardErrorFile(QProcess::nullDevice());
    if (tool.isEmpty() || (p.start(tool, {QString::number(Phrases), path}), !p.waitForFinished(600000)) ||
        p.exitCode() != 0 || !QFileInfo::exists(path)) {
        fprintf(stderr, "make-library could not write a library of %d phrases (tool: %s)\n", Phrases,
                qPrintable(tool.isEmpty() ? QStringLiteral("not found") : tool));
        return {};
    }
    made[Phrases] = path;
    return path;
}
