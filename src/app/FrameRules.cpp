#include "app/FrameRules.h"

#include "core/StrParseU.h"
#include "core/VekDialogs.h"
#include "model/VekData.h"

bool SimpleEntryModes(int Entry, TSimpleModes& Modes)
{
    switch (Entry) {
    case 0:
        Modes = {1, 0, true};
        return true;
    case 1:
        Modes = {2, 2, true};
        return true;
    case 2:
        Modes = {1, 0, false};
        return true;
    default:
        return false;
    }
}

int SimpleEntryOf(const TVekData& Data)
{
    return GetSimpleTriggerMode(Data.LeftAutoCharsMode(), Data.RightAutoCharsMode(), Data.AutoPaste(),
                                Data.RemoveExecChar(), Data.CaseSensitive());
}

void ApplySimpleEntry(TVekData& Data, int Entry, bool ClearExtras)
{
    TSimpleModes m;
    if (!SimpleEntryModes(Entry, m))
        return;
    Data.SetLeftAutoCharsMode(m.Left);
    Data.SetRightAutoCharsMode(m.Right);
    Data.SetAutoPaste(m.AutoPaste);
    if (ClearExtras) {
        Data.SetCaseSensitive(false);
        Data.SetRemoveExecChar(false);
    }
}

QString DelimiterHint(bool Left, int Mode, const QString& Chars, int MinRefineLength)
{
    if (Mode == AutotextCharsModes::Refine)
        return SafeFormat(VekText(951), {QString::number(MinRefineLength)});
    if (Mode == AutotextCharsModes::OwnList)
        return SafeFormat(VekText(Left ? 187 : 189), {DelimiterCharsToEditText(Chars)});
    return VekText((Left ? 2690 : 940) + Mode);
}

QString CountLabelText(const QString& Label, const QString& Plain, int Mode, const QString& Format1,
                       const QString& Format2)
{
    if (Mode != 1 && Mode != 2)
        return Label;
    const int chars = Mode == 1 ? int(Plain.size()) : CountNonBlankChars(Plain);
    if (chars == 0)
        return Label;
    const int words = CountWords(Plain, u" ");
    return Label + SafeFormat(Mode == 1 ? Format1 : Format2, {QString::number(words), QString::number(chars)});
}
