#pragma once
// XML item files (".gtx") of a typing tool: folders with text, RTF, hyperlink and
// e-mail items, their variables and the tool's "{$...}" macros, written as phrase XML
// into the import stream.

#include "exchange/ImportText.h"

class QIODevice;
class TImportStream;

struct TItemXmlResult {
    bool Incomplete = false; // the file ended inside a folder or an item
    bool Cancelled = false;
};

// Reads the file into Stream. Raises EImportError when it cannot be read or nests
// deeper than the tree may.
TItemXmlResult ReadItemXml(QIODevice& Device, const QString& Name, TImportStream& Stream,
                           const TImportProgress& Progress = {});

// The tool's macros as macro commands; macros not known stay as they are.
QString ConvertGTXMacros(const QString& Text);
// The RTF of an RTF item: zipped content ("PK...", 8-bit) unpacked from its entry
// "ItemRTFText.rtf", other content as it is; Ok False when the zip cannot be read.
QString UnzipGTXRTF(const QString& Text, bool& Ok);
