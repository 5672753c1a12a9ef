// Preset files come from other people (导入…, a folder copied over). Reading one either refuses
// it with a reason or gives a preset that passes the program's own checks and writes back to
// the same preset; nothing else may happen.
#include "core/choices/preset.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QString why;
    const std::optional<Preset> preset = preset_from_json(bytes, &why);
    if (!preset) {
        if (why.isEmpty()) {
            std::fprintf(stderr, "refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    if (const QString refusal = preset_refusal(preset->mode, preset->settings); !refusal.isEmpty()) {
        std::fprintf(stderr, "accepted a preset its checks refuse: %s\n", qPrintable(refusal));
        std::abort();
    }
    if (!preset_name_refusal(preset->name).isEmpty()) {
        std::fprintf(stderr, "accepted a name its checks refuse\n");
        std::abort();
    }
    QString again_why;
    const std::optional<Preset> again = preset_from_json(preset_to_json(*preset), &again_why);
    if (!again || !(*again == *preset)) {
        std::fprintf(stderr, "does not read back as written: %s\n", qPrintable(again_why));
        std::abort();
    }
    return 0;
}
