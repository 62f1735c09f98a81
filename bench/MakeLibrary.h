#pragma once
// A library shaped like a user's (letter abbreviations, folders up to three levels deep),
// written by the shared make-library tool: $QUILLET_MAKE_LIBRARY, else the tool beside
// the checkout (../shared/tools/make-library). Each size is written once per process.

#include "BenchLibrary.h"
#include "QuilletTestPaths.h"
#include "../tests/common/PhraseTextBytes.h"
#include "model/VekFile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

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

// What the phrases' texts of a phrase document take as the program keeps them (see
// PhraseTextBytes.h), and its first abbreviation (for a typed word that matches).
struct TDocumentTexts {
    double Bytes = 0;
    QString FirstAutotext;
};
inline TDocumentTexts DocumentTexts(const QString& Path)
{
    TDocumentTexts r;
    QFile f(Path);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    const QByteArray xml = f.readAll();
    r.Bytes = PhraseTextBytes(xml);
    ForEachDocumentValue(xml, "autotext", [&r](const QString& Value) {
        r.FirstAutotext = Value;
        return false;
    });
    return r;
}

// make-library's document opened as a phrase file of a library in a home of its own.
struct TMadeLibrary {
    QTemporaryDir Home;
    std::unique_ptr<TVekMainFile> Main;
    TCustomVekFile* File = nullptr;
};

// Null, and the benchmark skipped, when there is no such library.
inline std::unique_ptr<TMadeLibrary> OpenMadeLibrary(benchmark::State& State, int Phrases)
{
    const QString document = MakeLibraryDocument(Phrases);
    if (document.isEmpty()) {
        State.SkipWithError("no make-library library");
        return nullptr;
    }
    auto lib = std::make_unique<TMadeLibrary>();
    const QString docs = lib->Home.filePath(QStringLiteral("Documents"));
    QDir().mkpath(docs);
    lib->Main = OpenBenchLibrary(docs);
    lib->File = static_cast<TCustomVekFile*>(lib->Main->Add(VekDataTypes::PhraseFile, QStringLiteral("library"), QString(), true));
    lib->File->SetLocation(document, VekFileTypes::Local, true);
    return lib;
}
