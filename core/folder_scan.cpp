#include "core/folder_scan.h"

#include "core/formats.h"
#include "core/user_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr bool NAME_MATCHING_IGNORES_CASE = true;
#else
constexpr bool NAME_MATCHING_IGNORES_CASE = false;
#endif

void scan(const QString& folder, bool recursive, QSet<QString>& visited, QStringList& found,
          int& skipped) {
    const QDir dir(folder);
    if (recursive) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (visited.contains(canonical))
            return;
        visited.insert(canonical);
    }
    // One listing of the folder, filtered here, rather than one listing per extension.
    // System: pipes, devices and sockets too, so the ones with a media name can be counted.
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::System, QDir::Name)) {
        if (!has_media_extension(entry.fileName()))
            continue;
        if (entry.isFile())
            found << entry.filePath();
        else if (entry.exists()) // a dangling link is no file at all and stays unmentioned
            ++skipped;
    }
    if (!recursive)
        return;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        scan(sub.filePath(), recursive, visited, found, skipped);
}

} // namespace

bool has_media_extension(const QString& file_name) {
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = file_name.mid(dot + 1);
    return INPUT_FORMATS.contains(NAME_MATCHING_IGNORES_CASE ? extension.toLower() : extension);
}

QStringList media_files_in_folder(const QString& folder, bool recursive, int* skipped) {
    QSet<QString> visited;
    QStringList found;
    int special = 0;
    scan(folder, recursive, visited, found, special);
    if (skipped)
        *skipped = special;
    return found;
}

QString skipped_entries_text(int skipped) {
    return user_text("FolderScan",
                     "已跳过 %1 个不是普通文件的条目（命名管道、设备或套接字），无法转换")
        .arg(skipped);
}
