#include "core/choices/preset_store.h"
#include "core/common/program_names.h"
#include "ui/close_signals.h"
#include "ui/language_menu.h"
#include "ui/main_window.h"
#include "ui/settings_store.h"
#include "ui/snapshot.h"
#include "ui/translations.h"
#include "utils/logger.h"

#include <QApplication>
#include <QSettings>

int main(int argc, char* argv[]) {
    // Before anything else: a logout or kill during start-up still ends through the close.
    CloseSignals::install();
    setup_logger();

    QApplication app(argc, argv);
    QApplication::setApplicationName(PROGRAM_NAME);
    QApplication::setOrganizationName(PROGRAM_ORGANISATION);

    MainWindow::Services services;
    // Settings, window size and unfinished files come back at the next start.
    services.settings = open_user_settings();
    services.preset_folder = user_preset_folder();
    // The remembered choice of the language menu, else the system's language.
    services.language = chosen_language(services.settings.get());
    install_window_language(app, services.language);
    MainWindow window(std::move(services));
    // Files and folders named on the command line ("Open with" from a file manager).
    const QStringList paths = QApplication::arguments().mid(1);
    if (!paths.isEmpty())
        window.add_paths(paths);
    const CloseSignals close_signals;
    QObject::connect(&close_signals, &CloseSignals::received, &window,
                     [&window](int) { window.close_for_signal(); });
    window.show();
    Snapshot::arm_from_environment(window); // the documentation's pictures only
    return app.exec();
}
