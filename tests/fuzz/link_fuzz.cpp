// libFuzzer target over what a second start makes of its command line: any text
// as a phr:// link and as a switch with a value.

#include "FuzzInput.h"
#include "core/SingleInstance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QString text = QString::fromUtf8(FuzzBytes(Data, Size));
    qsizetype seen = 0;
    for (const QStringList& params : {QStringList{QStringLiteral("phr://") + text},
                                      QStringList{QStringLiteral("-execphrase=") + text, text}})
        for (const TInstanceMessage& m : BuildForwardMessages(params))
            seen += DescribeInstanceMessage(m).size();
    return seen < 0;
}
