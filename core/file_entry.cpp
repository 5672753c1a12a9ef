/*
 * Tells from file system metadata alone whether a name is occupied and whether an input is a
 * regular file. The first question looks at the entry itself, the second at what links lead to.
 */
#include "core/file_entry.h"

#include "core/user_text.h"
#include <QDir>
#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#else
#include <QFileInfo>
#endif

bool entry_exists(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat entry {};
    // lstat: a dangling link is something, and is never followed.
    return ::lstat(QFile::encodeName(path).constData(), &entry) == 0;
#else
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink() has to catch that
    // case.
    return info.exists() || info.isSymLink();
#endif
}

QString non_regular_input_text(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat target {};
    // stat follows links, so a link to a regular file passes. Any failure of stat gives "" too.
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
    // Both values go in with one arg call, so a "%1" within the path stays as it is.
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
