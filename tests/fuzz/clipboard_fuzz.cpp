// libFuzzer target over the clipboard's readers: any bytes as the HTML clipboard
// format and as an HTML page.

#include "FuzzInput.h"
#include "input/ClipboardUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray bytes = FuzzBytes(Data, Size);
    const QByteArray fragment = ExtractHTMLFragment(bytes);
    ExtractHTMLBody(fragment);
    ExtractHTMLBody(bytes);
    return 0;
}
