// Batch files come from other people like presets do. Reading one either refuses it with a
// reason or gives tasks that pass the program's own checks, each naming a whole path with no
// NUL in it; nothing else may happen.
#include "core/checks/task_check.h"
#include "core/choices/batch_file.h"

#include <QDir>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    ConvertTask base = window_opening_task();
    base.output_dir = QStringLiteral("/out");
    // The built-ins only, as on a machine with no presets of its own.
    const auto find = [](const QString& name) -> std::optional<Preset> {
        for (const Preset& preset : built_in_presets())
            if (preset.name == name)
                return preset;
        return std::nullopt;
    };
    QString why;
    const std::optional<QList<ConvertTask>> tasks =
        batch_file::read(bytes, base, QStringLiteral("/batch"), find, &why);
    if (!tasks) {
        if (why.isEmpty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    if (tasks->isEmpty() || tasks->size() > batch_file::MAX_ENTRIES) {
        std::fprintf(stderr, "accepted %lld entries\n", static_cast<long long>(tasks->size()));
        std::abort();
    }
    for (const ConvertTask& task : *tasks) {
        if (!QDir::isAbsolutePath(task.file_path) || task.file_path.contains(QChar(0)) ||
            task.output_dir != base.output_dir) {
            std::fprintf(stderr, "a task's paths went astray: %s\n", qPrintable(task.file_path));
            std::abort();
        }
        if (const QString refusal = task_refusal(task); !refusal.isEmpty()) {
            std::fprintf(stderr, "accepted a task its checks refuse: %s\n", qPrintable(refusal));
            std::abort();
        }
    }
    return 0;
}
