#pragma once
// The application object: runs the main window until it closes.

#include <QApplication>

#include "link/PortProbe.h"

namespace updater {

class UpdaterApp : public QApplication {
  public:
    // startUpScan: the main window's start-up port scan (empty: its own).
    UpdaterApp(int& argc, char** argv, int specialSettingsFlag, PortEnumerator startUpScan = {});

    // Shows the main window and returns once it has closed.
    int Run();

  private:
    int specialSettingsFlag_;
    PortEnumerator startUpScan_;
};

}  // namespace updater
