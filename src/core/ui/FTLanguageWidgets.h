#pragma once
// The widget side of the translator: how combo boxes, list boxes, tab pages, tree
// nodes, radio groups and file dialogs take their texts by number. The program (and
// widget tests) install them once before the first form is translated.

void InstallWidgetTranslators();
