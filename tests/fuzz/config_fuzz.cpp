// libFuzzer target over config.xml: any file read as the settings text and turned
// into the program's settings.

#include "FuzzInput.h"
#include "app/ConfigXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TIniText ini;
    if (LoadIniFile(FuzzFile(Data, Size, ".xml"), ini))
        ReadConfigValues(ini, CurrentNoticeSwitches());
    return 0;
}
