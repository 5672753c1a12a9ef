/*
 * Turns the typed output folder into a path and explains at Start why a relative one is refused.
 */
#include "ui/output_folder.h"

#include <QCoreApplication>

#include <QDir>

QString expand_output_folder(const QString& typed) {
    const QString text = typed.trimmed();
    if (text == QLatin1String("~"))
        return QDir::homePath();
    // Drops just the tilde and keeps the separator: "~/Videos" becomes the home path plus
    // "/Videos". "~name" does not match and stays relative.
    if (text.startsWith(QLatin1String("~/")) || text.startsWith(QLatin1String("~\\")))
        return QDir::homePath() + text.mid(1);
    return text;
}

QString output_folder_problem(const QString& typed) {
    const QString folder = expand_output_folder(typed);
    // Empty is accepted first, since an empty path would count as relative.
    if (folder.isEmpty() || !QDir::isRelativePath(folder))
        return {};
    return QCoreApplication::translate(
               "OutputFolder", "输出目录“%1”不是完整路径。请点击“选择”选取文件夹，"
                               "或输入以 / 或 ~ 开头的完整路径；留空则输出到原文件所在目录。")
        .arg(typed.trimmed());
}
