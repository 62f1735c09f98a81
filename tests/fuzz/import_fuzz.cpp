// libFuzzer targets over the readers of other tools' files: arbitrary bytes as a
// shorthand file (IMPORT_FORMAT 0), an XML item file (1), a command file (2, with
// both layouts), a glossary (3), a trigger list (4), a hotstring script (5), a snippet
// library property list (6), the word processor's AutoCorrect list (7) or an AutoText
// group or template (8, by the input's length), read into a folder of a library the way the import dispatcher does.
// The phrase XML a stream reader writes must always parse: a reader error
// (EImportError) is an expected answer, any other exception, crash, hang or sanitizer
// report is a finding.

#include "exchange/CommandFileImport.h"
#include "exchange/ImportDispatcher.h"
#include "exchange/ImportStream.h"
#include "exchange/ItemXmlImport.h"
#include "exchange/HotstringImport.h"
#include "exchange/ListImports.h"
#include "exchange/SWLibrary.h"
#include "exchange/WordLists.h"
#include "model/VekFolder.h"
#include "model/VekMainFile.h"

#include "FuzzInput.h"

#include <QBuffer>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

namespace {

struct TFuzzLibrary {
    TVekMainFile Main{nullptr, QStringLiteral("fuzz"), QString(), QString()};
    TCustomVekFolder* File =
        static_cast<TCustomVekFolder*>(Main.Add(VekDataTypes::PhraseFile, QStringLiteral("file"), QString(), false));
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TFuzzLibrary lib;
    QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    QBuffer device(&bytes);
    auto* folder = static_cast<TCustomVekFolder*>(lib.File->Add(VekDataTypes::Folder, QStringLiteral("in"), QString(), true));
    try {
        if (IMPORT_FORMAT == 0) {
            ReadShorthand(device, QStringLiteral("fuzz.spf"), folder);
        } else if (IMPORT_FORMAT == 1) {
            TImportStream stream;
            ReadItemXml(device, QStringLiteral("fuzz.gtx"), stream);
            stream.ParseInto(folder);
        } else if (IMPORT_FORMAT == 3) {
            ReadGlossary(device, QStringLiteral("fuzz.glo"), folder);
        } else if (IMPORT_FORMAT == 4) {
            ReadTriggerList(device, QStringLiteral("fuzz.texter"), folder);
        } else if (IMPORT_FORMAT == 5) {
            ReadHotstrings(device, QStringLiteral("fuzz.ahk"), folder,
                           THotstringFolders{QStringLiteral("m"), QStringLiteral("i"), QStringLiteral("w")});
        } else if (IMPORT_FORMAT == 6) {
            TImportStream stream;
            ImportSWLibrary(device, QStringLiteral("fuzz.snipwright"), stream);
            stream.ParseInto(folder);
        } else if (IMPORT_FORMAT == 7) {
            (void)ReadAutoCorrectList(FuzzFile(Data, Size, ".dat"));
        } else if (IMPORT_FORMAT == 8) {
            (void)ReadAutoTextEntries(FuzzFile(Data, Size, Size % 2 == 1 ? ".bau" : ".dotm"));
        } else {
            TImportStream stream;
            QStringList names;
            ReadCommandFile(device, QStringLiteral("fuzz.da"), Size % 2 == 1, stream, names);
            stream.ParseInto(folder);
            ResolveImportedInserts(folder, names, [](int N) { return N / 2; });
        }
    } catch (const EImportError&) {
    }
    lib.File->DeleteChild(folder);
    return 0;
}
