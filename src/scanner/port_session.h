// The port held for one scanner operation: opened when the operation starts (unless it is open
// already) and closed when it ends, so a window holds no port while the user only edits.
#pragma once

#include "scanner/scanner_link.h"

namespace qv::scanner {

class PortSession {
  public:
    explicit PortSession(ScannerLink& link) : link_(link) {
        if (link_.isOpen()) return;
        link_.OpenScannerPort(); // a port that will not open is reported by the link, naming it
        opened_ = link_.isOpen();
    }
    ~PortSession() {
        if (opened_) link_.CloseScannerPort();
    }
    PortSession(const PortSession&) = delete;
    PortSession& operator=(const PortSession&) = delete;

    explicit operator bool() const { return link_.isOpen(); }

  private:
    ScannerLink& link_;
    bool opened_ = false;
};

} // namespace qv::scanner
