#include "core/files/folder_scan.h"

#include "core/common/user_text.h"
#include "core/task/formats.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
constexpr bool NAME_MATCHING_IGNORES_CASE = true;
#else
constexpr bool NAME_MATCHING_IGNORES_CASE = false;
#endif

QSet<QString> extensions_for(const QString& output_format) {
    if (AUDIO_FORMATS.contains(output_format.toLower()))
        return INPUT_FORMATS + AUDIO_INPUT_FORMATS;
    return INPUT_FORMATS;
}

void scan(const QString& folder, bool recursive, const QSet<QString>& extensions,
          QSet<QString>& visited, QStringList& found, int& skipped) {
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
        if (!has_media_extension(entry.fileName(), extensions))
            continue;
        if (entry.isFile())
            found << entry.filePath();
        else if (entry.exists()) // a dangling link is no file at all and stays unmentioned
            ++skipped;
    }
    if (!recursive)
        return;
    // Links to folders are not followed: one could lead out of the folder given (to "/"), and
    // results are written beside their inputs.
    for (const QFileInfo& sub :
         dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        scan(sub.filePath(), recursive, extensions, visited, found, skipped);
}

} // namespace

bool has_media_extension(const QString& file_name) {
    return has_media_extension(file_name, INPUT_FORMATS);
}

bool has_media_extension(const QString& file_name, const QSet<QString>& extensions) {
    const qsizetype dot = file_name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = file_name.mid(dot + 1);
    return extensions.contains(NAME_MATCHING_IGNORES_CASE ? extension.toLower() : extension);
}

QStringList scanned_extensions(const QString& output_format) {
    const QSet<QString> extensions = extensions_for(output_format);
    QStringList sorted(extensions.cbegin(), extensions.cend());
    sorted.sort();
    return sorted;
}

QString nothing_found_text(const QString& folders, const QString& output_format) {
    const bool audio = AUDIO_FORMATS.contains(output_format.toLower());
    return user_text("FolderScan", "没有找到可转换的文件: %1（查找的是%2: %3）")
        .arg(folders,
             audio ? user_text("FolderScan", "视频和音频文件")
                   : user_text("FolderScan", "视频和GIF文件"),
             scanned_extensions(output_format).join(QLatin1Char(' ')));
}

QStringList media_files_in_folder(const QString& folder, bool recursive, int* skipped,
                                  const QString& output_format) {
    QSet<QString> visited;
    QStringList found;
    int special = 0;
    scan(folder, recursive, extensions_for(output_format), visited, found, special);
    if (skipped)
        *skipped = special;
    return found;
}

QString skipped_entries_text(int skipped) {
    return user_text("FolderScan",
                     "已跳过 %1 个不是普通文件的条目（命名管道、设备或套接字），无法转换")
        .arg(skipped);
}
