#include "core/file_entry.h"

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
        kind = QStringLiteral("命名管道");
    else if (S_ISCHR(target.st_mode) || S_ISBLK(target.st_mode))
        kind = QStringLiteral("设备文件");
    else if (S_ISSOCK(target.st_mode))
        kind = QStringLiteral("套接字");
    else if (S_ISDIR(target.st_mode))
        kind = QStringLiteral("文件夹");
    else
        kind = QStringLiteral("特殊文件");
    return QStringLiteral("输入不是普通文件（%1），无法转换: %2")
        .arg(kind, QDir::toNativeSeparators(path));
#else
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return QStringLiteral("输入不是普通文件（%1），无法转换: %2")
        .arg(info.isDir() ? QStringLiteral("文件夹") : QStringLiteral("特殊文件"),
             QDir::toNativeSeparators(path));
#endif
}
