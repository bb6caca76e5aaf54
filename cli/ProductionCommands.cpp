// scan and batch: several ports at once, each with a radio of its own (RadioUnit).
#include <chrono>
#include <cstdio>
#include <variant>

#include "cli/Commands.h"
#include "production/Batch.h"
#include "production/OutcomeText.h"
#include "production/Scan.h"
#include "serial/PortErrorText.h"
#include "serial/UdevDevices.h"

namespace srdo {

namespace {

// The pace of the radio units' ticks.
constexpr std::chrono::milliseconds kUnitTick{RadioUnit::kTickMs};

// The ports to work on: the --port ones when given, else the system's serial devices,
// as rows COM1.. of the port table.
std::vector<ScanPort> portsOf(const Session& s) {
    // At most eight ports are taken and later ones are left out. Rows follow the list's order from
    // 1, so the second --port becomes COM2.
    std::vector<ScanPort> ports;
    const std::vector<std::string> devices =
        s.options().ports.empty() ? PortTable::scan() : s.options().ports;
    for (std::size_t i = 0; i < devices.size() && i < 8; ++i)
        ports.push_back(ScanPort{devices[i], static_cast<int>(i) + 1});
    return ports;
}

}  // namespace

int commandScan(Session& s) {
    const bool english = s.console().englishMode();
    ScanRun scan(portsOf(s));
    scan.start();
    bool cancelled = false;
    // On a stop signal the last callback cancels the scan, but the ticks go on until done() holds.
    // The finds below are therefore read after the scan has ended in both cases.
    s.tickUntil(
        kUnitTick, [&] { scan.tick(); }, [&] { return scan.done(); },
        [&] {
            cancelled = true;
            scan.cancel();
        });
    int found = 0;
    for (const ScanFind& f : scan.finds()) {
        // A port with a problem is reported on stderr and not counted, which keeps stdout to one
        // line for each radio found.
        if (f.problem) {
            std::fprintf(stderr, "COM%d %s: %s\n", f.port.row, f.port.device.c_str(),
                         messageText(*f.problem, english, f.problemArg).c_str());
            continue;
        }
        // A port that gave neither a problem nor a reading is passed over silently; it matters
        // only through the count.
        if (!f.reading) continue;
        ++found;
        const RadioReading& r = *f.reading;
        if (s.options().json) {
            std::printf("%s\n", readingJson(r).c_str());
        } else {
            std::printf("%s serial=%s model=%u version=%s channel=%u id=%s air_rate=%u\n",
                        portText(r).c_str(), SerialText(r.serialBaud, r.serialParity).c_str(),
                        r.model, r.version.c_str(), r.channel, idText(r, true).c_str(), r.airRate);
        }
    }
    std::fflush(stdout);
    // Checked before the count, so an interrupted scan gives kExitInterrupted even when radios
    // were found and printed.
    if (cancelled) return kExitInterrupted;
    if (found == 0) {
        std::fprintf(stderr, "%s\n", messageText(Msg::NoRadioFound, english).c_str());
        return kExitFailed;
    }
    return kExitOk;
}

int commandBatch(Session& s) {
    const bool english = s.console().englishMode();
    // Loaded before the ports are listed, so a bad profile ends the command without a batch being
    // set up.
    auto loaded = loadProfile(s.options().profilePath);
    if (auto* e = std::get_if<ProfileError>(&loaded)) {
        std::fprintf(stderr, "%s\n", profileErrorText(*e, english).c_str());
        return kExitFailed;
    }
    BatchConfig config;
    config.profile = std::get<Profile>(loaded);
    config.profilePath = s.options().profilePath;
    // Read as a decimal number, so leading zeros drop out: "000120" gives 120.
    config.idFrom = std::stol(s.options().idFrom);
    config.count = s.options().batchCount;
    config.reportPath = s.options().reportPath;
    config.ports = portsOf(s);
    UdevDevices devices;  // a lost adapter is followed wherever it comes back
    // The batch gets a pointer to this local. It is declared before the batch and so destroyed
    // after it.
    config.devices = &devices;
    if (config.ports.empty()) {
        std::fprintf(stderr, "%s\n", messageText(Msg::NoIdlePort, english).c_str());
        return kExitFailed;
    }
    BatchRun batch(config);
    // The handlers index config.ports with the batch's own port index, so the two must stay in the
    // same order. The device name is asked of the batch, since an adapter can come back under
    // another one. The subscriptions are connected before start(), so that changes during the
    // start are reported too.
    const Subscription states = batch.stateChanged.connect([&](std::size_t i, BatchPortState st) {
        std::fprintf(stderr, "COM%d %s: %s\n", config.ports[i].row, batch.device(i).c_str(),
                     std::string(batchStateText(st, english)).c_str());
        std::fflush(stderr);
    });
    // A port that will not open says why, once for each cause, not only "cannot open".
    const Subscription refusals = batch.refused.connect([&](std::size_t i, const PortRefusal& r) {
        for (const std::string& line : openErrorLines(r.device, r.error, english))
            std::fprintf(stderr, "COM%d %s\n", config.ports[i].row, line.c_str());
        std::fflush(stderr);
    });
    const Subscription lines =
        batch.recorded.connect([&](const BatchRecord& r, const BatchOutcome& outcome) {
            // An empty new ID prints as "-", which keeps the number of fields on the line the same
            // for a script that splits it.
            std::printf("%s %s %s -> %s %s\n", r.port.c_str(), r.device.c_str(), r.oldId.c_str(),
                        r.newId.empty() ? "-" : r.newId.c_str(),
                        batchResultText(outcome, english).c_str());
            std::fflush(stdout);
        });
    // Reads the counters at the moment of the call, so the same text serves before the first tick
    // and after the last.
    const auto printSummary = [&] {
        std::fprintf(stderr, "%s\n",
                     fillText(text(Txt::BatchSummary, english),
                              {std::to_string(batch.programmed()), std::to_string(batch.failed()),
                               nextIdText(batch.nextId(), english)})
                         .c_str());
    };
    if (!batch.start()) {
        std::fprintf(
            stderr, "%s\n",
            messageText(Msg::BatchProblem, english, batchProblemText(batch.problem(), english))
                .c_str());
        return kExitFailed;
    }
    // IDs still reserved when the batch starts are named once, joined as "ID (port device), ID
    // (port device)".
    if (!batch.leftReserved().empty()) {
        std::string ids;
        for (const BatchRecord& r : batch.leftReserved()) {
            if (!ids.empty()) ids += ", ";
            ids += r.newId + " (" + r.port + " " + r.device + ")";
        }
        std::fprintf(stderr, "%s\n",
                     fillText(text(Txt::BatchLeftReserved, english), {ids}).c_str());
    }
    printSummary();
    bool interrupted = false;
    // A stop signal asks the batch to stop and then keeps ticking it until done(), so work under
    // way is brought to its end by the batch and not dropped here.
    s.tickUntil(
        kUnitTick, [&] { batch.tick(); }, [&] { return batch.done(); },
        [&] {
            interrupted = true;
            batch.stop();
        });
    printSummary();
    // A problem that ended the batch outranks the counts below, so it gives kExitFailed even if no
    // radio failed.
    if (batch.problem()) {
        std::fprintf(
            stderr, "%s\n",
            messageText(Msg::BatchProblem, english, batchProblemText(batch.problem(), english))
                .c_str());
        return kExitFailed;
    }
    // A failed radio outranks an interruption. With --count 10, 4 programmed, none failed and a
    // stop signal, the next check gives kExitInterrupted; the same stop without --count gives
    // kExitOk.
    if (batch.failed() > 0) return kExitFailed;
    // Without --count a batch runs until it is stopped: that is its normal end.
    if (interrupted && config.count && batch.programmed() < *config.count) return kExitInterrupted;
    return kExitOk;
}

}  // namespace srdo
