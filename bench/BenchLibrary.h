#pragma once
// The library benchmarks' common parts: a QCoreApplication made on first use, and a
// library opened from a documents folder as the program opens it.

#include "model/VekMainFile.h"

#include <QCoreApplication>
#include <QString>
#include <memory>

inline void EnsureApp()
{
    static int argc = 1;
    static char name[] = "quillet_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

inline std::unique_ptr<TVekMainFile> OpenBenchLibrary(const QString& Docs)
{
    auto main = std::make_unique<TVekMainFile>(nullptr, QStringLiteral("bench"), QString(), QString());
    main->SetDocumentsPath(Docs);
    main->LoadFromXML(QString());
    return main;
}
