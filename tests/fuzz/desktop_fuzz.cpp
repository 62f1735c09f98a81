// libFuzzer target over the desktop settings file: any file is read, looked up,
// changed and written back.

#include "FuzzInput.h"
#include "core/StrParseU.h"
#include "core/XMLConfigFile.h"

// A smaller quarantine of freed blocks, for the reason the settings target gives.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

// Once, before the first input: every write of the settings formats the document
// through Qt's XML writer, which builds a regular expression of its own each time;
// compiling that to machine code costs far more than the one match it serves.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString path = FuzzFile(Data, Size, ".xml");
    TXMLConfigFile cfg(path, QStringLiteral("<?xml version=\"1.0\"?><xml><desktop/></xml>"));
    cfg.SelectXPath(QStringLiteral("desktop/file_1/toolbar"));
    cfg.WriteValue(QStringLiteral("desktop"), QStringLiteral("file_2"), QStringLiteral("v"));
    try {
        cfg.UpdateFile();
    } catch (const EVekError&) {
    }
    return 0;
}
