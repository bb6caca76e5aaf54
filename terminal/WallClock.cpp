/*
 * Splits a time point into local calendar fields and milliseconds, the common base of both text
 * functions; differences are taken on the time points themselves.
 */
#include "terminal/WallClock.h"

#include <cstdio>
#include <ctime>

namespace srdo {

namespace {

struct Parts {
    std::tm tm{};
    int ms = 0;
};

Parts local(WallTime t) {
    using namespace std::chrono;
    const auto sinceEpoch = t.time_since_epoch();
    auto secs = duration_cast<seconds>(sinceEpoch);
    auto ms = duration_cast<milliseconds>(sinceEpoch - secs).count();
    // One millisecond before the epoch arrives as 0 s and -1 ms and becomes -1 s and 999 ms, so
    // %03d never gets a minus sign.
    if (ms < 0) {  // before 1970: floor, not truncate
        ms += 1000;
        secs -= seconds(1);
    }
    const std::time_t tt = static_cast<std::time_t>(secs.count());
    Parts p;
#ifdef _WIN32
    // The two platforms take these arguments in opposite order.
    localtime_s(&p.tm, &tt);
#else
    localtime_r(&tt, &p.tm);
#endif
    p.ms = static_cast<int>(ms);
    return p;
}

}  // namespace

WallClock systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

std::string clockText(WallTime t) {
    const Parts p = local(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec,
                  p.ms);
    return buf;
}

std::string dateTimeText(WallTime t) {
    const Parts p = local(t);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.tm.tm_year + 1900,
                  p.tm.tm_mon + 1, p.tm.tm_mday, p.tm.tm_hour, p.tm.tm_min, p.tm.tm_sec, p.ms);
    return buf;
}

double millisBetween(WallTime a, WallTime b) {
    // Fractions of a millisecond are kept here, while clockText cuts them off.
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace srdo
