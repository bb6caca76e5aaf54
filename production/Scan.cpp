/*
 * One radio unit, one find and one over flag per port share an index. start() opens the units and
 * begins their reads, tick() drives those not yet over, and a unit's finished event fills its find
 * and sets its flag, until done() holds.
 */
#include "production/Scan.h"

#include <algorithm>

namespace srdo {

ScanRun::ScanRun(const std::vector<ScanPort>& ports) {
    for (const ScanPort& p : ports) {
        units_.push_back(std::make_unique<RadioUnit>(p.device, p.row));
        finds_.push_back(ScanFind{p, std::nullopt, std::nullopt, {}});
    }
    over_.assign(ports.size(), false);
}

void ScanRun::start() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
        RadioUnit& u = *units_[i];
        if (!u.open()) {
            finds_[i].problem = Msg::PortOpenError;
            over_[i] = true;
            continue;
        }
        // Connected before read(), so an outcome raised inside that call is still recorded. The
        // handler keeps this and the index, and subs_, declared last, is destroyed before the
        // lists it touches.
        subs_.push_back(u.api().finished.connect([this, i](const RadioOutcome& o) {
            over_[i] = true;
            // NoAnswer sets neither reading nor problem: the port opened, but no radio was found.
            if (o.ok())
                finds_[i].reading = units_[i]->named(o.reading);
            else if (o.message && o.failure != RadioFailure::NoAnswer)
                finds_[i].problem = o.message;
            else if (o.failure != RadioFailure::NoAnswer) {
                // As the link told the loss: a network port names why its server failed.
                const auto& loss = units_[i]->lastLoss();
                finds_[i].problem = loss ? loss->id : Msg::PortLost;
                if (loss) finds_[i].problemArg = loss->port;
            }
        }));
        u.api().read(ProbePlan::whole());
    }
}

void ScanRun::tick() {
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (!over_[i]) units_[i]->tick();
}

// With no ports this is true at once.
bool ScanRun::done() const {
    return std::all_of(over_.begin(), over_.end(), [](bool b) { return b; });
}

void ScanRun::cancel() {
    for (std::size_t i = 0; i < units_.size(); ++i)
        if (!over_[i]) units_[i]->api().cancel();
}

}  // namespace srdo
