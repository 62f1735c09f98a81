#pragma once
// Command files of a command-launcher tool (".da": groups of "Command" elements,
// ".dat": groups of "Text" elements) as folders and phrases in the import stream, the
// tool's "#Name(argument)" placeholders converted to macro commands.

#include "exchange/ImportText.h"

#include <QStringList>

class QIODevice;
class TImportStream;

// Reads the file into Stream; the names that "#Autotext(...)" placeholders insert are
// added to InsertNames (each once). Raises EImportError for a file that is no
// well-formed XML (naming file, line and column), that holds no group, or that nests
// deeper than the tree may.
void ReadCommandFile(QIODevice& Device, const QString& Name, bool IsDat, TImportStream& Stream, QStringList& InsertNames);

QString ConvertDAPlaceholders(const QString& Text, QStringList& InsertNames);
QString ConvertDAKeys(const QString& Arguments);
