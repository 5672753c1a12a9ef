/*
 * Finds the folder with the program's data files by trying the installed layout, then the source
 * tree if one was compiled in, and finally the program's own folder.
 */
#include "ui/data_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString data_folder_for(const QString& program_dir) {
    // Installed: <prefix>/bin/marlinto reads <prefix>/share/marlinto (see the install rules).
    if (!program_dir.isEmpty()) {
        // A program in /usr/bin gives /usr/share/marlinto. An empty program_dir is skipped because
        // QDir would take it as the current directory.
        const QDir installed(QDir(program_dir).filePath(QStringLiteral("../share/marlinto")));
        if (installed.exists())
            return installed.absolutePath();
    }
#ifdef MARLINTO_SOURCE_DIR
    // Development run from a build folder: the project root.
    const QString source_dir = QString::fromUtf8(MARLINTO_SOURCE_DIR);
    if (QDir(source_dir).exists())
        return source_dir;
#endif
    return program_dir;
}

QString program_data_folder() {
    // applicationDirPath needs an application object; without one the installed layout is not
    // tried.
    return data_folder_for(QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QString());
}

QString user_guide_in(const QString& data_folder) {
    const QString guide = QDir(data_folder).filePath(QStringLiteral("docs/guide.md"));
    return QFileInfo(guide).isFile() ? guide : QString();
}
