#pragma once
// The integer field with up and down arrows: reading its text, the step sizes and the
// characters it accepts, apart from its widgets.

#include <QStringView>

// The text as a number clamped to Min..Max: a number beyond the integer range counts as
// beyond Min or Max; a text that is no number ("", "-", "--5", "12abc") gives Def.
int SpinTextPosition(QStringView Text, int Min, int Max, int Def);

// The step of one arrow press: Increment plus the distance from Increment to the speed
// increment that the held modifiers choose (Ctrl and Shift: Super, Shift: Extra, Ctrl:
// Speed; none: no extra).
struct TSpinIncrements {
    int Increment = 1;
    int Speed = 10;
    int Extra = 100;
    int Super = 1000;
};
int SpinStep(const TSpinIncrements& Inc, bool Shift, bool Ctrl);

// A typed character is accepted: digits always, "-" only with the caret at the start.
bool SpinAcceptsChar(QChar C, int CaretPosition);
