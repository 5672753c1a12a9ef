#include "core/converter_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

QString ConverterEngine::_generate_output_path(const ConvertTask& task) const {
    const QFileInfo input(task.file_path);
    const QString name = input.fileName();
    // The stem drops the last extension exactly as get_format finds it.
    const QString format = get_format(name);
    const QString stem = format.isEmpty() ? name : name.left(name.size() - format.size() - 1);
    const QDir folder(task.output_dir.isEmpty() ? input.path() : task.output_dir);

    QMutexLocker lock(&reserved_mutex_);
    QString candidate = folder.filePath(stem + QStringLiteral("_converted.") + task.output_format);
    for (int n = 1; QFileInfo::exists(candidate) || reserved_outputs_.contains(candidate); ++n)
        candidate = folder.filePath(QStringLiteral("%1_converted_%2.%3").arg(stem).arg(n).arg(task.output_format));
    return candidate;
}
