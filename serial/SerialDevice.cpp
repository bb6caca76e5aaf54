/*
 * Builds the stable name and display text of a serial device, applies hot-plug events to a device
 * list and sorts that list. The sort takes USB adapters by identity() and falls back to
 * nodeBefore() on the node name. Nothing is kept between calls; the lists are changed in place.
 */
#include "serial/SerialDevice.h"

#include <algorithm>
#include <cctype>

namespace srdo {

std::string SerialDevice::identity() const {
    if (!usb || serial.empty()) return {};
    std::string id = "usb:" + vendorId + ":" + productId + ":" + serial;
    // The ports of a two-port adapter share the serial number.
    if (!interface.empty()) id += ":" + interface;
    return id;
}

std::string SerialDevice::description() const {
    std::string what = !product.empty() ? product : !vendor.empty() ? vendor : driver;
    if (!serial.empty()) what += (what.empty() ? "" : "  ") + serial;
    return what;
}

bool nodeBefore(const std::string& a, const std::string& b) {
    // Index where the trailing digits start: 4 for "ttyS10", the full length for a name without
    // any.
    auto digitsFrom = [](const std::string& s) {
        std::size_t i = s.size();
        while (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1])) != 0) --i;
        return i;
    };
    const std::size_t da = digitsFrom(a), db = digitsFrom(b);
    const int prefix = a.compare(0, da, b, 0, db);
    if (prefix != 0) return prefix < 0;
    // With equal prefixes the shorter digit run sorts first, so ttyS2 precedes ttyS10 without
    // converting to a number that could overflow.
    const std::size_t la = a.size() - da, lb = b.size() - db;
    if (la != lb) return la < lb;
    return a < b;
}

void applyEvents(std::vector<SerialDevice>& devices, const std::vector<DeviceEvent>& events) {
    for (const DeviceEvent& ev : events) {
        // Erasing for both actions keeps one entry per node, even when an add repeats.
        std::erase_if(devices, [&](const SerialDevice& d) { return d.node == ev.device.node; });
        if (ev.action == DeviceAction::Added) devices.push_back(ev.device);
    }
}

void orderDevices(std::vector<SerialDevice>& devices) {
    std::stable_sort(devices.begin(), devices.end(),
                     [](const SerialDevice& a, const SerialDevice& b) {
                         if (a.usb != b.usb) return a.usb;
                         if (a.usb) {
                             const std::string ia = a.identity(), ib = b.identity();
                             // Adapters with an identity first, in its order.
                             if (ia.empty() != ib.empty()) return ib.empty();
                             if (ia != ib) return ia < ib;
                         }
                         return nodeBefore(a.node, b.node);
                     });
}

}  // namespace srdo
