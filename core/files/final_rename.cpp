/*
 * Gives a finished file its final name without replacing what is there, and copies the input's
 * modification time onto an output. place_finished_output calls place_without_replacing and turns
 * its result into a sentence, asking about the folder only after a failure. Each platform has its
 * own rename that refuses an occupied name; on Unix systems link_then_unlink serves where that
 * rename is not supported. keep_modification_time is a separate step that needs the output to
 * exist already. The one piece of shared state is the hook, kept under a mutex.
 */
#include "core/files/final_rename.h"

#include "core/checks/failure_text.h"
#include "core/common/system_text.h"
#include "core/common/user_text.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <filesystem>
#include <system_error>
#endif
#ifdef Q_OS_LINUX
#include <linux/fs.h>
#include <sys/syscall.h>
#endif
#ifdef Q_OS_MACOS
#include <stdio.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QMutex hook_mutex; // guards before_placing
std::function<void(const QString&)> before_placing;

// Copies the hook under the lock and calls it after release, so a hook may itself call
// set_before_placing_hook without a deadlock, and a slow one does not hold up other threads.
void run_hook(const QString& to) {
    std::function<void(const QString&)> hook;
    {
        QMutexLocker lock(&hook_mutex);
        hook = before_placing;
    }
    // Calling an empty std::function would throw.
    if (hook)
        hook(to);
}

#ifdef Q_OS_UNIX
// link() then unlink(): link fails with EEXIST on anything at to, a dangling link included.
Placement link_then_unlink(const QByteArray& from, const QByteArray& to) {
    // The check and the creation of the name are one step inside link(), so nothing can slip in
    // between, as it could with a test followed by a plain rename.
    if (::link(from.constData(), to.constData()) != 0)
        return errno == EEXIST ? Placement::Taken : Placement::Failed;
    ::unlink(from.constData());
    // The file has had its final name since link() succeeded, so the result does not depend on
    // unlink().
    return Placement::Placed;
}
#endif

} // namespace

Placement place_without_replacing(const QString& from, const QString& to) {
    run_hook(to);
#if defined(Q_OS_LINUX)
    // Held in variables so that the pointers from constData() stay valid during the calls below.
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The system call rather than glibc's wrapper, which older C libraries lack.
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                  RENAME_NOREPLACE) == 0)
        return Placement::Placed;
    // errno is read before any other call can overwrite it. An occupied name is final: the
    // fallback below is for a missing feature only.
    if (errno == EEXIST)
        return Placement::Taken;
    // File systems without the flag (NFS, some FUSE ones) say EINVAL; old kernels ENOSYS.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return Placement::Failed;
    return link_then_unlink(source, target);
#elif defined(Q_OS_MACOS)
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renamex_np(source.constData(), target.constData(), RENAME_EXCL) == 0)
        return Placement::Placed;
    if (errno == EEXIST)
        return Placement::Taken;
    // These two errors are taken as the volume not supporting the exclusive rename; others, such
    // as a refused permission, end here without a second try.
    if (errno != ENOTSUP && errno != EINVAL)
        return Placement::Failed;
    return link_then_unlink(source, target);
#elif defined(Q_OS_UNIX)
    return link_then_unlink(QFile::encodeName(from), QFile::encodeName(to));
#elif defined(Q_OS_WIN)
    // Without MOVEFILE_REPLACE_EXISTING nor MOVEFILE_COPY_ALLOWED: never replaces, never copies.
    if (::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                      reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()), 0))
        return Placement::Placed;
    // Fetched straight after the failed move, as a later system call could overwrite it.
    const DWORD error = ::GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Placement::Taken
                                                                       : Placement::Failed;
#endif
}

QString place_finished_output(const QString& partial, const QString& output_path) {
    switch (place_without_replacing(partial, output_path)) {
    case Placement::Placed:
        return {};
    case Placement::Taken:
        return user_text("FinalRename",
                         "转换期间有别的文件或链接占用了输出文件名，为免覆盖它，结果未保存: %1")
            .arg(QDir::toNativeSeparators(output_path));
    // Leaves the switch so that the folder can be examined for a cause that can be named.
    case Placement::Failed:
        break;
    }
    // The folder went away or stopped taking files while the encoder wrote.
    const QString why = failure_text::output_folder_problem(output_path);
    // The folder can look fine by now, for instance when the partial file itself is missing; the
    // general sentence then covers it.
    return why.isEmpty() ? user_text("FinalRename", "无法保存输出文件: %1").arg(output_path) : why;
}

namespace {

// In local time and whole seconds, the precision that keep_modification_time compares.
QString date_text(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString date_not_kept(const QString& output_path, const QString& why) {
    return user_text("FinalRename", "无法让输出文件保留输入文件的修改日期（%1），它的日期是转换完成"
                                    "的时间: %2")
        .arg(why, QDir::toNativeSeparators(output_path));
}

} // namespace

// Sets the time and then reads it back, because success from the call does not prove that the file
// system stored that date.
QString keep_modification_time(const QString& input_path, const QString& output_path) {
#ifdef Q_OS_UNIX
    const QByteArray input = QFile::encodeName(input_path);
    const QByteArray output = QFile::encodeName(output_path);
    struct stat from {};
    if (::stat(input.constData(), &from) != 0)
        return date_not_kept(output_path, system_reason(errno));
    // The first slot is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
    if (::utimensat(AT_FDCWD, output.constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return date_not_kept(output_path, system_reason(errno));
    struct stat to {};
    // lstat goes with AT_SYMLINK_NOFOLLOW above: both act on the entry at the output name, even if
    // it is a link.
    if (::lstat(output.constData(), &to) != 0)
        return date_not_kept(output_path, system_reason(errno));
    // Only seconds are compared, so coarser fractions pass: 100.7 kept as 100.0 is accepted, but
    // 101 kept as 100 is reported.
    if (to.st_mtim.tv_sec != from.st_mtim.tv_sec)
        return user_text("FinalRename", "文件系统记录不了输入文件的修改日期 %1，输出文件的日期"
                                        "成了 %2: %3")
            .arg(date_text(from.st_mtim.tv_sec), date_text(to.st_mtim.tv_sec),
                 QDir::toNativeSeparators(output_path));
    return {};
#else
    std::error_code error;
    const auto when = std::filesystem::last_write_time(
        std::filesystem::path(input_path.toStdU16String()), error);
    // Skipped when reading failed, so that error keeps the first cause and no meaningless time is
    // written.
    if (!error)
        std::filesystem::last_write_time(std::filesystem::path(output_path.toStdU16String()), when,
                                         error);
    return error ? date_not_kept(output_path, system_reason(error.value())) : QString();
#endif
}

// A placement that has already copied the previous hook still calls that one.
void set_before_placing_hook(std::function<void(const QString& final_path)> hook) {
    QMutexLocker lock(&hook_mutex);
    before_placing = std::move(hook);
}
