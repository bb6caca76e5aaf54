// A batch port whose adapter is unplugged and comes back: the same adapter is opened
// again wherever the machine puts it (another node, same identity; a device without an
// identity: the same path) and the next radio there gets the next ID; another adapter
// is never taken for it. On the in-process fake port, the devices told by a recorded
// set; ticked, no waiting.
#include <gtest/gtest.h>

#include <optional>

#include "production/Batch.h"
#include "sim/FakeSerialPort.h"
#include "sim/RadioPeer.h"
#include "tests/support/FakeDevices.h"

namespace srdo {
namespace {

using testsupport::FakeDevices;
using testsupport::usbAdapter;

const SerialDevice kFtdi = usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "B123");
const SerialDevice kOtherFtdi =
    usbAdapter("/dev/ttyUSB0", "0403", "6001", "FT232R USB UART", "A502");
const SerialDevice kCh340 = usbAdapter("/dev/ttyUSB2", "1a86", "7523", "USB Serial", "");

SerialDevice at(SerialDevice d, const std::string& node) {
    d.node = node;
    return d;
}

RadioOptions radioWithId(std::uint8_t last) {
    RadioOptions o;
    o.id = {0x90, 0x00, last};
    return o;
}

struct FollowCase {
    const char* name;
    SerialDevice adapter;   // the batch port's, at the port's path
    SerialDevice stranger;  // plugged while it is away: never opened for it
    SerialDevice back;      // the same adapter come back
};

class BatchFollow : public ::testing::TestWithParam<FollowCase> {
protected:
    void SetUp() override {
        const FollowCase& c = GetParam();
        devices = std::make_unique<FakeDevices>(std::vector<SerialDevice>{c.adapter});
        bus.add(c.adapter.node);
        first.attach(*bus.find(c.adapter.node));
        BatchConfig config;
        config.profile.channel = 5;
        config.idFrom = 100;
        config.ports = {ScanPort{c.adapter.node, 1}};
        config.devices = devices.get();
        config.makePort = [this] { return std::make_unique<FakeSerialPort>(bus); };
        run = std::make_unique<BatchRun>(config);
        recorded = run->recorded.connect(
            [this](const BatchRecord& r, const BatchOutcome&) { records.push_back(r); });
        ASSERT_TRUE(run->start());
    }
    void tick() {
        run->tick();
        for (const std::string& node : nodes) {
            if (FakeDevice* d = bus.find(node)) d->advance(RadioUnit::kTickMs);
        }
    }
    // Ticks until done() or the limit; the ticks it took.
    template <class Done>
    int tickUntil(Done done, int limit = 20000) {
        int n = 0;
        while (!done() && n < limit) {
            tick();
            ++n;
        }
        return n;
    }
    BatchPortState state() const { return run->state(0); }
    // A device node that is there (again), with nothing on its line yet.
    FakeDevice& plugged(const std::string& node) {
        FakeDevice& d = bus.add(node);
        d.present = true;
        d.hungUp = false;
        d.peer = nullptr;
        return d;
    }

    FakeBus bus;
    std::unique_ptr<FakeDevices> devices;
    RadioPeer first{radioWithId(0x01)};
    RadioPeer strangerRadio{radioWithId(0x02)};
    RadioPeer second{radioWithId(0x03)};
    std::vector<std::string> nodes{"/dev/ttyUSB0", "/dev/ttyUSB2", "/dev/ttyUSB3", "/dev/ttyUSB5"};
    std::unique_ptr<BatchRun> run;
    std::vector<BatchRecord> records;
    Subscription recorded;
};

TEST_P(BatchFollow, TheSameAdapterIsOpenedAgainWhereverItComesBack) {
    const FollowCase& c = GetParam();
    tickUntil([&] { return !records.empty(); });
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].newId, "000100");
    EXPECT_EQ(records[0].device, c.adapter.node);
    EXPECT_TRUE(records[0].ok) << records[0].result;

    // Unplugged while the batch waits for the programmed radio to go.
    bus.find(c.adapter.node)->hangUp();
    bus.find(c.adapter.node)->present = false;
    devices->unplug(c.adapter.node);
    tickUntil([&] { return state() == BatchPortState::Opening; });
    ASSERT_EQ(state(), BatchPortState::Opening);

    // Another adapter, with a radio on it, where the port's was or elsewhere.
    FakeDevice& strange = plugged(c.stranger.node);
    strangerRadio.attach(strange);
    const int opensBefore = strange.opens;
    devices->plug(c.stranger);
    for (int n = 0; n < 1000; ++n) tick();
    EXPECT_EQ(state(), BatchPortState::Opening);
    EXPECT_EQ(strange.opens, opensBefore) << "another adapter was opened for the port";
    EXPECT_EQ(records.size(), 1u);

    // The same adapter again: opened at once, and the next radio there gets the next ID.
    second.attach(plugged(c.back.node));
    devices->plug(c.back);
    EXPECT_LE(tickUntil([&] { return state() != BatchPortState::Opening; }), 2)
        << "not opened when it came";
    EXPECT_EQ(run->device(0), c.back.node);
    tickUntil([&] { return records.size() > 1; });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].newId, "000101");
    EXPECT_EQ(records[1].port, "COM1");
    EXPECT_EQ(records[1].device, c.back.node);
    EXPECT_EQ(records[1].oldId, "900003");
    EXPECT_TRUE(records[1].ok) << records[1].result;
    EXPECT_EQ(second.model().options().id, (std::array<std::uint8_t, 3>{0x00, 0x01, 0x01}));
    EXPECT_EQ(strangerRadio.model().options().id, radioWithId(0x02).id) << "left alone";
    EXPECT_EQ(run->programmed(), 2);
}

INSTANTIATE_TEST_SUITE_P(Adapters, BatchFollow,
                         ::testing::Values(FollowCase{"IdentityUnderAnotherNode", kFtdi, kOtherFtdi,
                                                      at(kFtdi, "/dev/ttyUSB3")},
                                           FollowCase{"NoIdentityAtItsPath", kCh340,
                                                      at(kCh340, "/dev/ttyUSB5"), kCh340}),
                         [](const ::testing::TestParamInfo<FollowCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
}  // namespace srdo
