#include "core/converter_engine.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

QString ConverterEngine::_generate_output_path(const ConvertTask& task) const {
    QMutexLocker lock(&reserved_mutex_);
    return _pick_output_path(task);
}

QString ConverterEngine::_reserve_output_path(const ConvertTask& task) {
    QMutexLocker lock(&reserved_mutex_);
    const QString path = _pick_output_path(task);
    reserved_outputs_.insert(path);
    return path;
}

void ConverterEngine::_release_output_path(const QString& path) {
    QMutexLocker lock(&reserved_mutex_);
    reserved_outputs_.remove(path);
}

QString ConverterEngine::_pick_output_path(const ConvertTask& task) const {
    const QFileInfo input(task.file_path);
    const QString name = input.fileName();
    // The stem drops the last extension exactly as get_format finds it (".hidden" and
    // "name." keep their whole name). Cut at the dot: the lower-cased extension may differ
    // in length from the original one.
    const QString stem =
        get_format(name).isEmpty() ? name : name.left(name.lastIndexOf(QLatin1Char('.')));
    const QDir folder(task.output_dir.isEmpty() ? input.path() : task.output_dir);

    QString candidate = folder.filePath(stem + QStringLiteral("_converted.") + task.output_format);
    // One multi-argument arg(): chained calls would also expand a "%1" inside the file name.
    for (int n = 1; QFileInfo::exists(candidate) || reserved_outputs_.contains(candidate); ++n)
        candidate = folder.filePath(
            QStringLiteral("%1_converted_%2.%3").arg(stem, QString::number(n), task.output_format));
    return candidate;
}
