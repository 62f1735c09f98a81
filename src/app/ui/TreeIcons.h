#pragma once
// The pictures of the phrase tree's nodes: the kind of item from the desktop's icon
// theme, and its state (cache copy, restricted, inactive, busy, read-only, password,
// blocked) as a small emblem in the corner or, for an inactive item, greyed.

#include <QIcon>
#include <QString>

class TCustomVekData;
class QStyle;

enum class TNodeState { Plain, CacheCopy, Restricted, Inactive, Busy, ReadOnly, Password, Blocked };

// The state an item's node image index (TreeNodeImageIndex) stands for.
TNodeState TreeNodeState(const TCustomVekData* Item, int ImageIndex);
// The theme name of the emblem a state shows; empty where the program draws its own
// mark (or the state shows none).
QString TreeStateEmblemName(TNodeState State);
// The node's picture: the item's kind with its state.
QIcon TreeNodeIcon(const TCustomVekData* Item, int ImageIndex, bool Expanded, const QStyle* Style);
// Theme icons fall back on a theme that is installed with the program's packages
// when the desktop's own theme has none of that name. Called once at start, before
// any window looks up a picture: a theme read before keeps the fallback it had then.
void UseInstalledIconTheme();
