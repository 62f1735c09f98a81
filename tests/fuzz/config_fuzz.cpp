// libFuzzer target over config.xml: any file read as the settings text and turned
// into the program's settings.

#include "FuzzInput.h"
#include "app/ConfigXml.h"

// The address checker keeps freed blocks poisoned in a quarantine so that a use after
// the free is caught; by default it holds 256 MB, which this reader's small inputs fill
// with a few hundred thousand blocks that leave the processor's caches long before they
// are recycled (a third of the time per input went to that). 16 MB still holds the
// blocks of thousands of inputs, so a use after free within an input, or from one
// input into the next, is caught as before. ASAN_OPTIONS can still set another size.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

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
