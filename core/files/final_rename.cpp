#include "core/files/final_rename.h"

#include "core/checks/failure_text.h"
#include "core/common/user_text.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cerrno>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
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

void run_hook(const QString& to) {
    std::function<void(const QString&)> hook;
    {
        QMutexLocker lock(&hook_mutex);
        hook = before_placing;
    }
    if (hook)
        hook(to);
}

#ifdef Q_OS_UNIX
// link() then unlink(): link fails with EEXIST on anything at to, a dangling link included.
Placement link_then_unlink(const QByteArray& from, const QByteArray& to) {
    if (::link(from.constData(), to.constData()) != 0)
        return errno == EEXIST ? Placement::Taken : Placement::Failed;
    ::unlink(from.constData());
    return Placement::Placed;
}
#endif

} // namespace

Placement place_without_replacing(const QString& from, const QString& to) {
    run_hook(to);
#if defined(Q_OS_LINUX)
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The system call rather than glibc's wrapper, which older C libraries lack.
    if (::syscall(SYS_renameat2, AT_FDCWD, source.constData(), AT_FDCWD, target.constData(),
                  RENAME_NOREPLACE) == 0)
        return Placement::Placed;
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
    case Placement::Failed:
        break;
    }
    // The folder went away or stopped taking files while the encoder wrote.
    const QString why = failure_text::output_folder_problem(output_path);
    return why.isEmpty() ? user_text("FinalRename", "无法保存输出文件: %1").arg(output_path) : why;
}

void set_before_placing_hook(std::function<void(const QString& final_path)> hook) {
    QMutexLocker lock(&hook_mutex);
    before_placing = std::move(hook);
}
