#pragma once

#include <chrono>
#include <functional>

namespace guitest {

// Runs the event loop until `done` holds; false when it still did not after
// `patience`, which only bounds a step that failed.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience);

// The processor time this process has used so far, user and system.
std::chrono::milliseconds processCpuTime();

} // namespace guitest
