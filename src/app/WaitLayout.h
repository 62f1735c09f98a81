#pragma once
// Layout of the wait window: where its text, progress bar and Cancel button go and
// how large its client area is, from the sizes of the three controls.

#include <QRect>

struct TWaitLayoutInput {
    int LabelLeft = 12;
    int LabelWidth = 300;
    int LabelHeight = 13;
    bool LabelVisible = true;
    int BarLeft = 12;
    int BarHeight = 17;
    bool BarVisible = false;
    int ButtonWidth = 75;
    int ButtonHeight = 25;
    bool ButtonVisible = false;
};

struct TWaitLayout {
    int ClientWidth = 0;
    int ClientHeight = 0;
    QRect Label;
    QRect Bar;
    QRect Button;
};

// With the progress bar: text, bar and button one under the other, the button
// centred. Without it: the text and the button side by side, both centred
// vertically.
TWaitLayout LayoutWaitWindow(const TWaitLayoutInput& In);
