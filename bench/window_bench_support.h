#pragma once
// What the benches that open the real window share.

#include "ui/main_window.h"

#include <QSettings>
#include <memory>

namespace bench {

// The window's services with the console and desktop notes silenced and the settings in a
// file of the bench's own, so a measurement neither prints nor touches the user's settings.
inline MainWindow::Services quiet_services(std::shared_ptr<QSettings> settings) {
    MainWindow::Services services;
    services.console = [](const QString&) {};
    services.notify = [](const QString&, const QString&) {};
    services.settings = std::move(settings);
    return services;
}

} // namespace bench
