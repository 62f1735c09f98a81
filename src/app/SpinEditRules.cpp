#include "app/SpinEditRules.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

int SpinTextPosition(QStringView Text, int Min, int Max, int Def)
{
    const QStringView t = Text.trimmed();
    const bool negative = t.startsWith(u'-');
    const QStringView digits = negative ? t.mid(1) : t;
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::clamp(Def, Min, Max);
    // Long digit runs saturate instead of overflowing.
    long long value = 0;
    for (QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > (long long)std::numeric_limits<int>::max() + 1)
            break;
    }
    if (negative)
        value = -value;
    return int(std::clamp<long long>(value, Min, Max));
}

int SpinStep(const TSpinIncrements& Inc, bool Shift, bool Ctrl)
{
    int add = 0;
    if (Ctrl && Shift)
        add = std::abs(Inc.Super - Inc.Increment);
    else if (Shift)
        add = std::abs(Inc.Extra - Inc.Increment);
    else if (Ctrl)
        add = std::abs(Inc.Speed - Inc.Increment);
    return Inc.Increment + add;
}

bool SpinAcceptsChar(QChar C, int CaretPosition)
{
    if (C >= u'0' && C <= u'9')
        return true;
    return C == u'-' && CaretPosition == 0;
}
