// Events with a lifetime: Signal::connect gives a Subscription, and the listener stays
// connected exactly as long as the Subscription lives. A listener may connect or drop
// listeners while the signal runs; one dropped during a run is not called after that.
// Either side may go first: a Subscription that outlives its Signal releases nothing.
// (Qt's keyword macros emit, signals and slots are not used as names here: the header
// is included where Qt is.)
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace srdo {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> release) : release_(std::move(release)) {}
    Subscription(Subscription&& o) noexcept : release_(std::exchange(o.release_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            reset();
            release_ = std::exchange(o.release_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }

    // Disconnect now.
    void reset() {
        if (auto r = std::exchange(release_, nullptr)) r();
    }
    bool active() const { return static_cast<bool>(release_); }

private:
    std::function<void()> release_;
};

template <class... Args>
class Signal {
public:
    using Slot = std::function<void(Args...)>;

    [[nodiscard]] Subscription connect(Slot fn) {
        const std::uint64_t id = next_++;
        slots_->emplace(id, std::make_shared<Slot>(std::move(fn)));
        return Subscription([weak = std::weak_ptr<Slots>(slots_), id] {
            if (auto live = weak.lock()) live->erase(id);
        });
    }

    void notify(Args... args) const {
        // A copy: listeners may connect or drop listeners meanwhile.
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Slot>>> run(slots_->begin(),
                                                                         slots_->end());
        const std::weak_ptr<Slots> alive = slots_;
        for (const auto& [id, fn] : run) {
            const auto live = alive.lock();
            if (!live) return;  // the signal's owner went away during a listener
            if (live->contains(id)) (*fn)(args...);
        }
    }

    bool empty() const { return slots_->empty(); }

private:
    using Slots = std::map<std::uint64_t, std::shared_ptr<Slot>>;
    std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
    std::uint64_t next_ = 0;
};

}  // namespace srdo
