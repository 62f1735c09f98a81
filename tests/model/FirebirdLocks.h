#pragma once
// The embedded engine keeps its lock files in a folder of this test program alone
// (and of the programs it starts, which inherit the setting).
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

inline const bool gPrivateFirebirdLocks = [] {
    static QTemporaryDir locks;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(locks.path()));
    return true;
}();
