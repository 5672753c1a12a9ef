/*
 * Records a file's size, modification time and identity, and later compares them with a fresh
 * reading to detect a change to the same file.
 */
#include "core/files/input_snapshot.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

InputSnapshot InputSnapshot::of(const QString& path) {
    // Returned as it is when the file cannot be examined; exists then stays false.
    InputSnapshot snapshot;
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return snapshot;
    snapshot.exists = true;
    snapshot.size = qint64(status.st_size);
    // 5 s and 20 ns become 5000000020.
    snapshot.modified_ns = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    snapshot.device = quint64(status.st_dev);
    snapshot.inode = quint64(status.st_ino);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return snapshot;
    snapshot.exists = true;
    snapshot.size = info.size();
    // Millisecond precision, scaled to nanoseconds. device and inode stay 0 here, so
    // changed_in_place cannot tell a replaced file from a changed one.
    snapshot.modified_ns = info.lastModified().toMSecsSinceEpoch() * 1000000;
#endif
    return snapshot;
}

bool changed_in_place(const InputSnapshot& before, const QString& path) {
    const InputSnapshot now = InputSnapshot::of(path);
    if (!before.exists || !now.exists || now.device != before.device || now.inode != before.inode)
        return false;
    // Either difference is enough: a rewrite can keep the size, and a quick append can keep a
    // coarse timestamp.
    return now.size != before.size || now.modified_ns != before.modified_ns;
}
