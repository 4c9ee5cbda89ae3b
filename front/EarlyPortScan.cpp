/*
 * Runs the given scan once on an async thread at construction and hands its ports to the first
 * enumerator call; the thread works on a copy of scan_, not on this object.
 */
#include "front/EarlyPortScan.h"

#include <utility>

#include "link/SerialPort.h"

namespace updater {

EarlyPortScan::EarlyPortScan(PortEnumerator scan) : scan_(std::move(scan)) {
    result_ = std::async(std::launch::async, [scan = scan_] {
        SerialPort probe;
        Scanned scanned;
        scanned.ports = scan(probe);
        scanned.lastTried = probe.PortName();
        return scanned;
    });
}

EarlyPortScan::~EarlyPortScan() {
    if (result_.valid()) result_.wait();
}

PortEnumerator EarlyPortScan::Enumerator() {
    return [this](SerialPort& probe) {
        if (!result_.valid()) return scan_(probe);
        // get() leaves result_ invalid, so any later call scans again.
        Scanned scanned = result_.get();
        if (!scanned.lastTried.empty()) static_cast<void>(probe.SetPortName(scanned.lastTried));
        return std::move(scanned.ports);
    };
}

}  // namespace updater
