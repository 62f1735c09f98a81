// libFuzzer target over the language file: any file is loaded as the language
// library and its texts, captions and hints are read.

#include "FuzzInput.h"
#include "core/FTLanguage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TFTLanguage lang;
    lang.SetSource(FuzzFile(Data, Size, ".lng"));
    if (lang.IsLoaded() && lang.UserLanguageIndex() >= 0)
        lang.SetCurrentLanguage(lang.UserLanguageIndex());
    for (int id : {0, 9, 40, 825, 2214, 3700, 65535})
        lang.TranslateStr(id), lang.GetCaption(id, QStringLiteral("x")), lang.HintOf(id);
    return 0;
}
