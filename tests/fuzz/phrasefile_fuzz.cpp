// libFuzzer target over phrase files: any bytes as a stored phrase file (an
// archive, or plain phrase XML) read into a library, which is then written out
// again. Refusals of damaged input are expected; crashes, hangs, leaks and
// sanitizer reports are findings.

#include "FuzzInput.h"
#include "core/StrParseU.h"
#include "model/PhraseXmlDoc.h"
#include "model/VekFile.h"
#include "model/VekMainFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FuzzApplication();
    TVekMainFile main(nullptr, QStringLiteral("fuzz"), QString(), QString());
    auto* file = static_cast<TCustomVekFile*>(main.Add(VekDataTypes::PhraseFile, QStringLiteral("f"), QString(), false));
    try {
        file->ReadStoredBytes(FuzzBytes(Data, Size));
        PhraseDocumentText(file);
    } catch (const EVekError&) {
    }
    return 0;
}
