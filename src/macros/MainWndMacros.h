#pragma once
// The macro language of the main window: the interpreter wired to the window's
// services, installed as the phrase road's expander (input/PhraseExpander.h).

class TMacroInterpreter;
class TvekMWnd4;

// Makes the window's interpreter and installs it as the window's expander (replacing
// one installed before). The program does at start-up; so do tests of the road.
void InstallMacroExpander(TvekMWnd4& W);

// The interpreter of the window: the one of its installed expander, installed first
// when the program has not installed it yet.
TMacroInterpreter& WindowMacros(TvekMWnd4& W);
