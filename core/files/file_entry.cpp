#include "core/files/file_entry.h"

#include "core/common/user_text.h"
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <QFileInfo>

bool entry_exists(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat entry {};
    // lstat: a dangling link is something, and is never followed.
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
#else
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
#endif
}

QString non_regular_input_text(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat target {};
    if (::stat(QFile::encodeName(path).constData(), &target) != 0 || S_ISREG(target.st_mode))
        return {}; // a missing file is told as such elsewhere
    QString kind;
    if (S_ISFIFO(target.st_mode))
        kind = user_text("FileEntry", "命名管道");
    else if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
        kind = user_text("FileEntry", "设备文件");
    else if (S_ISSOCK(target.st_mode))
        kind = user_text("FileEntry", "套接字");
    else if (S_ISDIR(target.st_mode))
        kind = user_text("FileEntry", "文件夹");
    else
        kind = user_text("FileEntry", "特殊文件");
    return user_text("FileEntry", "输入不是普通文件（%1），无法转换: %2")
        .arg(kind, QDir::toNativeSeparators(path));
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return user_text("FileEntry", "输入不是普通文件（%1），无法转换: %2")
        .arg(info.isDir() ? user_text("FileEntry", "文件夹") : user_text("FileEntry", "特殊文件"),
             QDir::toNativeSeparators(path));
#endif
}

namespace {

#ifdef Q_OS_UNIX
// Whether path's last part stands for an entry of its folder whose name is not valid UTF-8:
// decoding put U+FFFD in place of its bytes, so the decoded name opens nothing. The folder
// may be such an entry too.
bool undecodable_entry(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString parent = info.path();
    if (!name.contains(QChar::ReplacementCharacter) &&
        !parent.contains(QChar::ReplacementCharacter))
        return false;
    if (!QFileInfo::exists(parent))
        return parent != path && undecodable_entry(parent);
    DIR* folder = ::opendir(QFile::encodeName(parent).constData());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = ::readdir(folder)) {
        const QByteArray raw(entry->d_name);
        if (QFile::encodeName(QFile::decodeName(raw)) != raw && QFile::decodeName(raw) == name) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}
#endif

} // namespace

QString missing_input_text(const QString& path) {
#ifdef Q_OS_UNIX
    if (undecodable_entry(path))
        return user_text("FileEntry", "文件名含有无法识别的字符（不是 UTF-8 编码），无法打开: %1。"
                                      "请把文件改成只含正常文字的名字后重试。")
            .arg(QDir::toNativeSeparators(path));
#endif
    return user_text("Conversion", "输入文件不存在");
}

QString unreadable_input_text(const QString& path) {
#ifdef Q_OS_UNIX
    // O_NONBLOCK: only regular files get here, but a pipe put in its place must not block.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != EACCES && errno != EPERM)
        return {}; // told by the steps that follow, as before
#else
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) || file.error() != QFileDevice::OpenError ||
        !QFileInfo(path).exists())
        return {};
#endif
    return user_text("FileEntry", "没有读取输入文件的权限，无法转换: %1。请修改该文件的权限"
                                  "（或复制一份可读的副本）后重试。")
        .arg(QDir::toNativeSeparators(path));
}
