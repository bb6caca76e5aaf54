// The time of day the data terminal stamps packets and log lines with. Injected, so
// that the tests tick it instead of waiting.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace srdo {

using WallTime = std::chrono::system_clock::time_point;
using WallClock = std::function<WallTime()>;

// The system's clock.
WallClock systemClock();

// Local time with milliseconds: "14:03:27.051".
std::string clockText(WallTime t);
// Local date and time with milliseconds: "2026-12-17 14:03:27.051".
std::string dateTimeText(WallTime t);
// Milliseconds from a to b (negative when b is earlier).
double millisBetween(WallTime a, WallTime b);

}  // namespace srdo
