#include "ui/data_folder.h"

#include <QCoreApplication>
#include <QDir>

QString program_data_folder() {
    const QString program_dir =
        QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    // Installed: <prefix>/bin/marlinto reads <prefix>/share/marlinto (see the install rules).
    if (!program_dir.isEmpty()) {
        const QDir installed(QDir(program_dir).filePath(QStringLiteral("../share/marlinto")));
        if (installed.exists())
            return installed.absolutePath();
    }
#ifdef MARLINTO_SOURCE_DIR
    // Development run from a build folder: the project root.
    if (QDir(QStringLiteral(MARLINTO_SOURCE_DIR)).exists())
        return QStringLiteral(MARLINTO_SOURCE_DIR);
#endif
    return program_dir;
}
