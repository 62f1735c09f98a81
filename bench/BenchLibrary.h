#pragma once
// The library benchmarks' common parts: a QCoreApplication made on first use, a
// library opened from a documents folder as the program opens it, and the process's
// resident memory.

#include "model/VekMainFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <malloc.h>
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

// A size field of /proc/self/status ("VmRSS:" now, "VmHWM:" the high-water mark) in bytes.
inline qint64 ProcStatusBytes(const char* Field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray field(Field);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

inline qint64 CurrentRssBytes() { return ProcStatusBytes("VmRSS:"); }
inline qint64 PeakRssBytes() { return ProcStatusBytes("VmHWM:"); }

// Starts a new high-water mark from the memory in use (what the allocator still keeps
// of freed blocks is given back first).
inline void ResetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
