#include "core/files/output_naming.h"

#include "core/common/user_text.h"
#include "core/files/file_entry.h"
#include "core/files/leftovers.h"
#include "core/task/formats.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#ifdef Q_OS_UNIX
#include <sys/file.h>
#endif

namespace {

// The longest file name most file systems take, in bytes.
constexpr qsizetype NAME_MAX_BYTES = 255;

// "<stem>_converted.<format>" for n == 0, "<stem>_converted_<n>.<format>" after.
QString candidate(const ConvertTask& task, int n) {
    const QFileInfo input(task.file_path);
    const QString name = input.fileName();
    // The stem drops the last extension exactly as get_format finds it (".hidden" and
    // "name." keep their whole name). Cut at the dot: the lower-cased extension may differ
    // in length from the original one.
    const QString stem = format_of(name).isEmpty()
                             ? name
                             : name.left(name.lastIndexOf(QLatin1Char('.')));
    const QDir folder(task.output_dir.isEmpty() ? input.path() : task.output_dir);
    if (n == 0)
        return folder.filePath(stem + QStringLiteral("_converted.") + task.output_format);
    // One multi-argument arg(): chained calls would also expand a "%1" inside the file name.
    return folder.filePath(
        QStringLiteral("%1_converted_%2.%3").arg(stem, QString::number(n), task.output_format));
}

// Takes the lock that marks a partial file as in use; false when another program holds it.
bool lock_claim(QFile& claim) {
#ifdef Q_OS_UNIX
    return ::flock(claim.handle(), LOCK_EX | LOCK_NB) == 0;
#else
    Q_UNUSED(claim);
    return true;
#endif
}

} // namespace

OutputReservation::~OutputReservation() {
    QFile::remove(partial_path());
    names_.release(path_);
}

QString OutputReservation::partial_path() const { return OutputNames::partial_path(path_); }

QString OutputNames::pick(const ConvertTask& task) const {
    QMutexLocker lock(&mutex_);
    return pick_locked(task);
}

QString OutputNames::partial_path(const QString& output_path) {
    // Hidden, in the same folder (so the final rename never crosses file systems), and with
    // the output's extension last so that ffmpeg still picks the muxer by it.
    const QFileInfo output(output_path);
    const QString name = output.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString partial = QStringLiteral(".%1.partial%2").arg(base, extension);
    if (QFile::encodeName(partial).size() <= NAME_MAX_BYTES)
        return QDir(output.path()).filePath(partial);
    // An output name that fits the file system must not fail for its partial's longer one:
    // the partial's name is cut, whole characters at a time, and a hash of the whole output
    // name keeps it this output's alone.
    const QString tail =
        QStringLiteral("~%1.partial%2")
            .arg(QString::fromLatin1(
                     QCryptographicHash::hash(QFile::encodeName(name), QCryptographicHash::Sha1)
                         .toHex()
                         .left(8)),
                 extension);
    const qsizetype room = NAME_MAX_BYTES - 1 - QFile::encodeName(tail).size();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room)
        base.chop(base.size() >= 2 && base.at(base.size() - 1).isLowSurrogate() ? 2 : 1);
    return QDir(output.path()).filePath(QLatin1Char('.') + base + tail);
}

std::unique_ptr<OutputReservation> OutputNames::reserve(const ConvertTask& task,
                                                        QString* error) {
    QMutexLocker lock(&mutex_);
    // What killed programs left in the folder (their partial files, reverse work folders)
    // goes before a name is picked, so their names are free again.
    leftovers::sweep(QFileInfo(candidate(task, 0)).path());
    // So do the work folders made in the system's temporary folder when an output's folder
    // refused them: nothing else ever looks there.
    leftovers::sweep_temp();
    // The partial file is created exclusively on disk: of two programs that pick the same
    // free name at once, only one creates it, and the other moves on to the next number.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString path = pick_locked(task);
        auto claim = std::make_unique<QFile>(partial_path(path));
        if (claim->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            lock_claim(*claim);
            reserved_.insert(path);
            claims_[path] = std::move(claim);
            return std::make_unique<OutputReservation>(*this, path);
        }
        if (!entry_exists(claim->fileName())) { // not taken: the folder refuses new files
            if (error) // read by failure_text::output_folder_problem for its cause
                *error = claim->errorString();
            return nullptr;
        }
    }
    if (error)
        *error = user_text("OutputNames", "没有可用的输出文件名");
    return nullptr;
}

void OutputNames::release(const QString& path) {
    QMutexLocker lock(&mutex_);
    reserved_.remove(path);
    claims_.erase(path); // closing the file ends its lock
}

QString OutputNames::pick_locked(const ConvertTask& task) const {
    // A name is taken by a finished file, by a running conversion of this engine, or by the
    // partial file of another program's conversion (or of one that was killed: its leftover
    // costs a number until a conversion into that folder removes it).
    const auto taken = [this](const QString& path) {
        // Links count even when dangling: an output is never written through one.
        return entry_exists(path) || reserved_.contains(path) ||
               entry_exists(partial_path(path));
    };
    QString path = candidate(task, 0);
    for (int n = 1; taken(path); ++n)
        path = candidate(task, n);
    return path;
}
