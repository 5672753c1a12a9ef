/*
 * Translates the engine's choice texts for display, while the settings go on holding the defined
 * text. The table in this file is never read at run time; it only lets lupdate find the texts,
 * because shown_choice passes translate a variable that lupdate cannot extract. A new choice
 * therefore needs its exact text in the table too, under the same "Choice" context.
 */
#include "core/task/choice_texts.h"

#include <QCoreApplication>

namespace {

// For lupdate: the choice texts, translated in the "Choice" context.
[[maybe_unused]] const char* const CHOICES[] = {
    QT_TRANSLATE_NOOP("Choice", "保持原速"),     QT_TRANSLATE_NOOP("Choice", "保持原帧率"),
    QT_TRANSLATE_NOOP("Choice", "保持原分辨率"), QT_TRANSLATE_NOOP("Choice", "自定义"),
    QT_TRANSLATE_NOOP("Choice", "保持原编码"),   QT_TRANSLATE_NOOP("Choice", "保持原声道"),
    QT_TRANSLATE_NOOP("Choice", "单声道"),       QT_TRANSLATE_NOOP("Choice", "立体声"),
    QT_TRANSLATE_NOOP("Choice", "保持原采样率"), QT_TRANSLATE_NOOP("Choice", "保持原比特率"),
    QT_TRANSLATE_NOOP("Choice", "低"),           QT_TRANSLATE_NOOP("Choice", "中"),
    QT_TRANSLATE_NOOP("Choice", "高"),           QT_TRANSLATE_NOOP("Choice", "最高"),
    QT_TRANSLATE_NOOP("Choice", "直接复制（不重新编码）"),
    QT_TRANSLATE_NOOP("Choice", "极快"),         QT_TRANSLATE_NOOP("Choice", "快"),
    QT_TRANSLATE_NOOP("Choice", "平衡"),         QT_TRANSLATE_NOOP("Choice", "高压缩"),
    QT_TRANSLATE_NOOP("Choice", "转为 SDR"),     QT_TRANSLATE_NOOP("Choice", "保持 HDR"),
    QT_TRANSLATE_NOOP("Choice", "不旋转"),       QT_TRANSLATE_NOOP("Choice", "顺时针 90°"),
    QT_TRANSLATE_NOOP("Choice", "180°"),         QT_TRANSLATE_NOOP("Choice", "逆时针 90°"),
    QT_TRANSLATE_NOOP("Choice", "不翻转"),       QT_TRANSLATE_NOOP("Choice", "水平翻转"),
    QT_TRANSLATE_NOOP("Choice", "垂直翻转"),     QT_TRANSLATE_NOOP("Choice", "关闭"),
    QT_TRANSLATE_NOOP("Choice", "自动"),         QT_TRANSLATE_NOOP("Choice", "开启"),
    QT_TRANSLATE_NOOP("Choice", "轻"),           QT_TRANSLATE_NOOP("Choice", "强"),
    QT_TRANSLATE_NOOP("Choice", "8 位"),         QT_TRANSLATE_NOOP("Choice", "10 位"),
    QT_TRANSLATE_NOOP("Choice", "同输入"),
    QT_TRANSLATE_NOOP("Choice", "自动去黑边"),
};

} // namespace

QString shown_choice(const QString& value) {
    const QByteArray source = value.toUtf8();
    // A text with no installed translation comes back as the source itself, so "1.5x" passes
    // through unchanged.
    return QCoreApplication::translate("Choice", source.constData());
}

UserText choice_text(const QString& value) {
    // The defined text goes first and the translation second, looked up in the language installed
    // at this call.
    return UserText::pair(value, shown_choice(value));
}
