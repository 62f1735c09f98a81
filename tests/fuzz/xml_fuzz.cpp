// libFuzzer target over the phrase XML reader: any bytes, in every encoding the
// reader recognises, with handlers that read what they are given. Errors of the
// document are expected; crashes, hangs and sanitizer reports are findings.

#include "FuzzInput.h"
#include "core/VekXMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    qsizetype seen = 0;
    try {
        ParseXMLBytes(
            FuzzBytes(Data, Size), [&](PXMLTag Tag) { seen += Tag->Name.size(); },
            [&](const QString& Name, const QString& Text) { seen += Name.size() + Text.size(); });
    } catch (const EVekXMLError&) {
    }
    return seen < 0;
}
