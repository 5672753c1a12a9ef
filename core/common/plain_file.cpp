/*
 * Reads and replaces whole files, turning down pipes, devices and folders. Reading gives the
 * content up to a size limit, or nullopt with the reason in *error, which must point to a string.
 * Writing fills a temporary file and renames it over the old one, so a failure before the rename
 * leaves the old content; it returns an empty string on success and a message otherwise.
 */
#include "core/common/plain_file.h"

#include "core/common/system_text.h"
#include "core/common/user_text.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

QString not_regular() {
    return user_text("PlainFile", "不是普通文件（可能是管道、设备、文件夹或链接）");
}

#ifdef Q_OS_UNIX
// What stands at path without following a link: nullopt when nothing does.
std::optional<mode_t> entry_type(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st.st_mode & S_IFMT;
}
#endif

} // namespace

namespace plain_file {

std::optional<QByteArray> read(const QString& path, qint64 max_bytes, QString* error) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK: opening a pipe with no writer returns at once instead of waiting for one.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = system_reason(errno);
        return std::nullopt;
    }
    struct stat st {};
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        *error = not_regular();
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = system_reason(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
        // Checked after each chunk, so an oversized file costs at most one buffer beyond the
        // limit. With max_bytes 1024, 1024 bytes pass and 1025 fail.
        if (bytes.size() > max_bytes) {
            ::close(fd);
            *error = user_text("PlainFile", "文件太大（超过 %1 KB）").arg(max_bytes / 1024);
            return std::nullopt;
        }
    }
    ::close(fd);
    return bytes;
#else
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.isSymLink())) {
        *error = not_regular();
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    // The one extra byte tells a file over the limit from one exactly at it.
    QByteArray bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes) {
        *error = user_text("PlainFile", "文件太大（超过 %1 KB）").arg(max_bytes / 1024);
        return std::nullopt;
    }
    return bytes;
#endif
}

QString write(const QString& path, const QByteArray& bytes) {
    const auto failed = [&](const QString& why) {
        // One arg call fills both places, so a "%2" inside the path stays as it is.
        return user_text("PlainFile", "无法写入 %1: %2").arg(path, why);
    };
#ifdef Q_OS_UNIX
    // Nothing at path is fine: the file is then created.
    if (const std::optional<mode_t> type = entry_type(path); type && *type != S_IFREG)
        return failed(not_regular());
#else
    if (const QFileInfo info(path); info.exists() && (!info.isFile() || info.isSymLink()))
        return failed(not_regular());
#endif
    QSaveFile file(path);
    // If no temporary file can be created, open fails instead of overwriting the old file in
    // place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // Every byte must reach the disk before the rename: a short write or a failed flush
    // (ENOSPC, EFBIG) cancels it, and the old file stays.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Saved before cancelWriting, which may change errno; 0 means no system error was set, so
        // Qt's text is used.
        const int why = errno;
        file.cancelWriting();
        return failed(why ? system_reason(why) : file.errorString());
    }
#ifdef Q_OS_UNIX
    // flush only hands the bytes to the kernel; fsync waits for the disk.
    if (::fsync(file.handle()) != 0) {
        const int why = errno;
        file.cancelWriting();
        return failed(system_reason(why));
    }
#endif
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace plain_file
