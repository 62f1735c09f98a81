#pragma once
// What the source files of an item share: VekData.cpp (the item, its tree node and
// links) and VekDataStore.cpp (its database row and XML node).

#include "model/VekData.h"

#include <QTimer>
#include <memory>
#include <unordered_map>

namespace VekDataParts {

// The retry timers of items whose row lock failed.
std::unordered_map<const TCustomVekData*, std::unique_ptr<QTimer>>& LockRetryTimers();

} // namespace VekDataParts

// Only the item's own source files include this header.
using namespace VekDataParts;
