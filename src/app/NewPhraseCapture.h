#pragma once
// A new phrase from the text selected in another program: the program's copy
// keystroke goes to the window in front while the user's typing is held, the
// clipboard is read with its formats and put back, and the manager's new-phrase
// wizard starts with what arrived. Nothing selected: a balloon says how it works.

class TvekMWnd4;

// False when nothing was made (busy, no writable phrase file, nothing copied).
bool NewPhraseFromSelection(TvekMWnd4& W);
