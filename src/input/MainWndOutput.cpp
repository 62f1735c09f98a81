// Output of an expanded phrase into the target window: clipboard paste and
// key-by-key typing.

#include "input/MainWnd.h"

bool TvekMWnd4::PasteByClipboard(const QString& Text, std::uint8_t PasteFlag)
{
    Q_UNUSED(PasteFlag);
    TPasteData data;
    data.Plain = Text;
    return PasteByClipboard(data);
}

bool TvekMWnd4::PasteByClipboard(const TPasteData& Data)
{
    Q_UNUSED(Data);
    DoLog(QStringLiteral("Clipboard paste is not available in this build\r\nErrorCode: #10"), 8);
    return false;
}

bool TvekMWnd4::PasteKeyByKey(const QString& Text, std::uint8_t PasteFlag, bool ExtraInfo)
{
    Q_UNUSED(Text);
    Q_UNUSED(PasteFlag);
    Q_UNUSED(ExtraInfo);
    DoLog(QStringLiteral("Key-by-key output is not available in this build\r\nErrorCode: #10"), 8);
    return false;
}
