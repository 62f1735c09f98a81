#include "app/WaitLayout.h"

TWaitLayout LayoutWaitWindow(const TWaitLayoutInput& In)
{
    TWaitLayout out;
    if (In.BarVisible) {
        out.ClientWidth = 2 * In.LabelLeft + In.LabelWidth;
        out.Label = QRect(In.LabelLeft, 15, In.LabelWidth, In.LabelHeight);
        out.Bar = QRect(In.BarLeft, out.Label.top() + In.LabelHeight + 8, out.ClientWidth - 2 * In.BarLeft, In.BarHeight);
        out.Button = QRect((out.ClientWidth - In.ButtonWidth) / 2, out.Bar.top() + In.BarHeight + 18, In.ButtonWidth,
                           In.ButtonHeight);
        out.ClientHeight = 18 + (In.LabelVisible ? In.LabelHeight + 8 : 0) + In.BarHeight + 18 +
                           (In.ButtonVisible ? In.ButtonHeight + 6 : 0);
        return out;
    }
    out.ClientWidth = 2 * In.LabelLeft + In.LabelWidth + (In.ButtonVisible ? In.ButtonWidth + 6 : 0);
    out.ClientHeight = In.LabelHeight + 26;
    out.Label = QRect(In.LabelLeft, (out.ClientHeight - In.LabelHeight) / 2, In.LabelWidth, In.LabelHeight);
    out.Button = QRect(In.LabelLeft + In.LabelWidth + 6, (out.ClientHeight - In.ButtonHeight) / 2, In.ButtonWidth,
                       In.ButtonHeight);
    return out;
}
