#pragma once
// Why the Firebird client library could not be opened (empty when it was).

#include <QString>

QString FirebirdLibraryError();
