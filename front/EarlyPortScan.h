#pragma once
// The start-up scan begun before the window's toolkit starts: its probes (a pause, an open and
// the port-type question for each port the system has) overlap the toolkit's start and the
// dialog's construction, and the dialog then waits only for what is left of it, under its
// banner as before. The scan probes through a port object of its own, so that nothing the
// window does meanwhile with the link can meet it.

#include <future>
#include <string>
#include <vector>

#include "link/PortProbe.h"

namespace updater {

class EarlyPortScan {
  public:
    // Starts the scan on a thread of its own. `scan` is given a port object it alone uses.
    explicit EarlyPortScan(PortEnumerator scan);
    EarlyPortScan(const EarlyPortScan&) = delete;
    EarlyPortScan& operator=(const EarlyPortScan&) = delete;
    ~EarlyPortScan();  // waits for the scan when nobody took its result

    // The window's start-up enumerator: its first call waits for this scan's ports (or its
    // failure) and leaves the probe it is given named as the scan left its own, as a scan
    // through it would; any later call scans again through that probe. Valid while this
    // object lives.
    PortEnumerator Enumerator();

  private:
    struct Scanned {
        std::vector<PortInfo> ports;
        std::string lastTried;  // the name the scan's port object was left with
    };
    std::future<Scanned> result_;
    PortEnumerator scan_;
};

}  // namespace updater
