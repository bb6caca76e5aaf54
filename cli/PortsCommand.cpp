// ports: the port table as srdo shows it, with what each device is and who holds it.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "serial/PortHolder.h"

namespace srdo {

namespace {

constexpr std::size_t kColumns = 7;
using Row = std::array<std::string, kColumns>;

std::string orDash(const std::string& s) {
    return s.empty() ? "-" : s;
}

Row rowOf(int n, const PortEntry& e) {
    const SerialDevice& d = e.device;
    // Without a device node the path from the port table stands in for it, so the DEVICE column
    // shows what was configured.
    const std::string device = d.node.empty() ? e.path : d.node;
    std::string byId = d.byId;
    if (byId.empty() && e.path != device) byId = e.path;  // a by-id path given with --port
    // An empty vendor ID leaves the whole pair empty, which then prints as "-" and not as a lone
    // ":".
    const std::string ids = d.vendorId.empty() ? "" : d.vendorId + ":" + d.productId;
    std::string holder;
    if (const auto h = findPortHolder(e.path)) holder = std::to_string(h->pid) + " " + h->name;
    return {"COM" + std::to_string(n), device,           orDash(byId),  orDash(ids),
            orDash(d.product),         orDash(d.serial), orDash(holder)};
}

}  // namespace

int commandPorts(Session& s) {
    std::vector<Row> rows{{"NAME", "DEVICE", "BY-ID", "VID:PID", "PRODUCT", "SERIAL", "IN USE BY"}};
    // Slots count from 1, matching the COM names. Empty slots are skipped without renumbering:
    // with slots 1 and 3 filled, the rows are COM1 and COM3.
    for (int n = 1; n <= PortTable::kSlots; ++n)
        if (const PortEntry* e = s.table().entry(n); e && !e->path.empty())
            rows.push_back(rowOf(n, *e));
    std::array<std::size_t, kColumns> width{};
    // The header row is measured too, so a column is at least as wide as its title.
    for (const Row& r : rows)
        for (std::size_t c = 0; c < kColumns; ++c) width[c] = std::max(width[c], r[c].size());
    for (const Row& r : rows) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            line += r[c];
            // Pads to the column's width plus two blanks: a "-" in a column 8 wide gets 8 - 1 + 2
            // = 9. The last column gets none, so lines have no padding at the end.
            if (c + 1 < kColumns) line += std::string(width[c] - r[c].size() + 2, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
    return std::fflush(stdout) == 0 ? kExitOk : kExitFailed;
}

}  // namespace srdo
