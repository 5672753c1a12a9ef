#include "core/converter_engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

QString ConverterEngine::_generate_output_path(const ConvertTask& task) const {
    QMutexLocker lock(&reserved_mutex_);
    return _pick_output_path(task);
}

QString ConverterEngine::partial_output_path(const QString& output_path) {
    // Hidden, in the same folder (so the final rename never crosses file systems), and with
    // the output's extension last so that ffmpeg still picks the muxer by it.
    const QFileInfo output(output_path);
    const QString name = output.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString partial = dot > 0 ? QStringLiteral(".%1.partial%2").arg(name.left(dot), name.mid(dot))
                                    : QStringLiteral(".%1.partial").arg(name);
    return QDir(output.path()).filePath(partial);
}

QString ConverterEngine::_reserve_output_path(const ConvertTask& task, QString* error) {
    QMutexLocker lock(&reserved_mutex_);
    // The partial file is created exclusively on disk: of two programs that pick the same
    // free name at once, only one creates it, and the other moves on to the next number.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString path = _pick_output_path(task);
        QFile claim(partial_output_path(path));
        if (claim.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            claim.close();
            reserved_outputs_.insert(path);
            return path;
        }
        if (!claim.exists()) { // not taken by someone else: the folder refuses new files
            if (error)
                *error = claim.errorString();
            return {};
        }
    }
    if (error)
        *error = QStringLiteral("没有可用的输出文件名");
    return {};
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

    // A name is taken by a finished file, by a running conversion of this engine, or by the
    // partial file of another program's conversion (or of one that was killed: its leftover
    // costs a number, nothing more).
    const auto taken = [this](const QString& path) {
        return QFileInfo::exists(path) || reserved_outputs_.contains(path) ||
               QFileInfo::exists(partial_output_path(path));
    };
    QString candidate = folder.filePath(stem + QStringLiteral("_converted.") + task.output_format);
    // One multi-argument arg(): chained calls would also expand a "%1" inside the file name.
    for (int n = 1; taken(candidate); ++n)
        candidate = folder.filePath(
            QStringLiteral("%1_converted_%2.%3").arg(stem, QString::number(n), task.output_format));
    return candidate;
}
