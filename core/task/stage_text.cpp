/*
 * Turns a task's stage into translated words, or an empty string where the stage has none of its
 * own.
 */
#include "core/task/stage_text.h"

#include <QCoreApplication>

QString stage_text(const TaskStage& stage) {
    switch (stage.kind) {
    case TaskStage::Kind::Reversing:
        // The lookup needs the markers still in the text; they are filled afterwards, so step 2 of
        // 5 shows 2/5.
        return QCoreApplication::translate("TaskStage", "倒放：第 %1/%2 段")
            .arg(stage.step)
            .arg(stage.steps);
    case TaskStage::Kind::Joining:
        return QCoreApplication::translate("TaskStage", "倒放：合成");
    case TaskStage::Kind::Measuring:
        return QCoreApplication::translate("TaskStage", "测量音量");
    case TaskStage::Kind::Pass:
        return QCoreApplication::translate("TaskStage", "两遍编码：第 %1/%2 遍")
            .arg(stage.step)
            .arg(stage.steps);
    case TaskStage::Kind::Quality:
        return QCoreApplication::translate("TaskStage", "按所选质量编码");
    // Named instead of a default label, so a compiler can warn about a new Kind without a case.
    case TaskStage::Kind::Preparing:
    case TaskStage::Kind::Encoding:
        break;
    }
    return QString();
}
