// libFuzzer target over the RTF reader: any text read as RTF into plain text, and
// the plain text written back as RTF.

#include "FuzzInput.h"
#include "core/RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString rtf = QString::fromLatin1(FuzzBytes(Data, Size));
    if (IsRtfText(rtf))
        PlainTextToRtf(RtfToPlainText(rtf));
    RtfToPlainText(rtf);
    return 0;
}
