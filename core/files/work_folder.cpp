/*
 * Makes a uniquely named folder, next to the output if possible and otherwise in the system's
 * temporary folder, and keeps a flock on it from construction until its contents are deleted.
 */
#include "core/files/work_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

QString WorkFolder::temp_pattern(Kind kind) {
    return kind == Kind::Reverse ? QStringLiteral("marlinto-reverse-XXXXXX")
                                 : QStringLiteral("marlinto-passlog-XXXXXX");
}

QString WorkFolder::hidden_pattern(Kind kind) {
    return QLatin1Char('.') + temp_pattern(kind);
}

std::unique_ptr<WorkFolder> WorkFolder::beside(const QString& output_path, Kind kind) {
    auto folder = std::make_unique<QTemporaryDir>(QFileInfo(output_path).absolutePath() +
                                                  QLatin1Char('/') + hidden_pattern(kind));
    // QTemporaryDir reports a failed creation only through isValid(), so both the fallback and the
    // final nullptr depend on asking it.
    if (!folder->isValid())
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QLatin1Char('/') +
                                                 temp_pattern(kind));
    if (!folder->isValid())
        return nullptr;
    // The constructor is private, which std::make_unique cannot reach, hence the plain new.
    return std::unique_ptr<WorkFolder>(new WorkFolder(std::move(folder)));
}

WorkFolder::WorkFolder(std::unique_ptr<QTemporaryDir> folder)
    : folder_(std::move(folder)) {
#ifdef Q_OS_UNIX
    // Just made, so it is too young for anyone's sweep until the lock is on.
    lock_fd_ = ::open(QFile::encodeName(folder_->path()).constData(),
                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_fd_ >= 0)
        ::flock(lock_fd_, LOCK_EX | LOCK_NB);
#endif
}

WorkFolder::~WorkFolder() {
    folder_.reset(); // removed while still locked, so no sweep ever races its owner
#ifdef Q_OS_UNIX
    // The descriptor carries the flock, so closing it is what releases the lock; -1 means the
    // folder was not opened.
    if (lock_fd_ >= 0)
        ::close(lock_fd_);
#endif
}
