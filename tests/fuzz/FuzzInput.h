// What the fuzz targets share: a reader that turns the input into choices and byte
// runs (an exhausted input reads as zeros), and a check that stops the run loudly, so
// that libFuzzer records the input and a corpus replay under ctest fails.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Texts.h"

namespace srdo::fuzz {

[[noreturn]] inline void checkFailed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    std::abort();
}

#define FUZZ_CHECK(cond) ((cond) ? void(0) : ::srdo::fuzz::checkFailed(#cond, __FILE__, __LINE__))

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    bool empty() const { return left_ == 0; }
    std::size_t left() const { return left_; }

    std::uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    // A value 0 .. n-1.
    unsigned pick(unsigned n) { return n == 0 ? 0 : byte() % n; }
    bool flag() { return (byte() & 1) != 0; }

    // The next n bytes, or fewer when the input ends.
    std::vector<std::uint8_t> bytes(std::size_t n) {
        n = std::min(n, left_);
        std::vector<std::uint8_t> out(p_, p_ + n);
        p_ += n;
        left_ -= n;
        return out;
    }
    // A run whose length (at most maxLen) is read first.
    std::vector<std::uint8_t> run(unsigned maxLen) { return bytes(pick(maxLen + 1)); }
    std::string text(unsigned maxLen) {
        const std::vector<std::uint8_t> b = run(maxLen);
        return std::string(b.begin(), b.end());
    }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// Steps of a user and of the line, taken in turns as the input says. While a message is
// open only the line acts (the timers keep running, the user is held off by the modal
// message): call messageShown from the host's onMessage.
class Driver {
public:
    explicit Driver(FuzzInput& in) : in_(in) {}
    virtual ~Driver() = default;

    void run() {
        while (!in_.empty()) {
            if (in_.flag())
                userStep();
            else
                lineStep();
            afterStep();
        }
    }

protected:
    virtual void userStep() = 0;
    virtual void lineStep() = 0;
    virtual void afterStep() {}

    void messageShown(Msg id) {
        if (id == Msg::PortLost) ++portLost_;
        if (inMessage_) return;
        inMessage_ = true;
        for (unsigned i = in_.pick(4); i > 0 && !in_.empty(); --i, ++nested_) lineStep();
        inMessage_ = false;
    }

    FuzzInput& in_;
    int nested_ = 0;    // steps taken inside messages so far
    int portLost_ = 0;  // "Port lost" messages
    int hangUps_ = 0;   // hang-ups of an open port

private:
    bool inMessage_ = false;
};

}  // namespace srdo::fuzz
