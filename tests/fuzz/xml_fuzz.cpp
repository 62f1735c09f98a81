// libFuzzer target over the phrase XML reader: any bytes, in every encoding the
// reader recognises, with handlers that read what they are given. Errors of the
// document are expected; crashes, hangs and sanitizer reports are findings. The same
// bytes read piece by piece with every "folder" element given away (and read apart)
// must report what a plain read reports, or fail where it fails.

#include "FuzzInput.h"
#include "XMLDetachCheck.h"
#include "core/VekXMLParser.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    qsizetype seen = 0;
    try {
        ParseXMLBytes(
            FuzzBytes(Data, Size), [&](PXMLTag Tag) { seen += Tag->Name.size(); },
            [&](const QString& Name, const QString& Text) { seen += Name.size() + Text.size(); });
    } catch (const EVekXMLError&) {
    }
    for (const qint64 piece : {qint64(7), qint64(4096)})
        if (!TXMLDetachCheck(FuzzBytes(Data, Size), QStringLiteral("folder"), piece).Consistent())
            std::abort();
    return seen < 0;
}
