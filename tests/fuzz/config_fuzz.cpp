// libFuzzer target over config.xml: any file read as the settings text and turned
// into the program's settings.

#include "FuzzInput.h"
#include "app/ConfigXml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    // The notice switches as the program holds them at its start; reading a file
    // changes none of them.
    static const auto switches = CurrentNoticeSwitches();
    TIniText ini;
    if (LoadIniFile(FuzzFile(Data, Size, ".xml"), ini))
        ReadConfigValues(ini, switches);
    return 0;
}
