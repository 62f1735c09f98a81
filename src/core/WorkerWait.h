#pragma once
// Runs blocking work (a network request) on a worker thread while the calling thread
// goes on handling its events, so that the keyboard hook and the windows stay alive.

#include <functional>

// Returns when Work has finished.
void RunWhileHandlingEvents(const std::function<void()>& Work);
