#include "core/common/engine_log.h"
#include "core/common/tool_runner.h"
#include "core/engine/converter_engine.h"

#include <QMutexLocker>

// The hardware acceleration list and the GPU's name can say yes where encoding fails (no
// driver library, an unsupported card, no free session): only a real encode tells.

namespace {
// A few frames of a synthetic picture into the null muxer: nothing is written anywhere. The
// size is above every NVENC minimum.
QStringList test_encode_command(const QString& ffmpeg, const QString& encoder) {
    return {ffmpeg,
            "-hide_banner",
            "-nostdin",
            "-v",
            "error",
            "-f",
            "lavfi",
            "-i",
            "color=c=black:s=256x144:r=25:d=1",
            "-frames:v",
            "5",
            "-c:v",
            encoder,
            "-f",
            "null",
            "-"};
}
} // namespace

GpuEncoders ConverterEngine::detect_gpu_encoders() const {
    QMutexLocker lock(&gpu_mutex_);
    if (gpu_encoders_)
        return *gpu_encoders_;
    const auto encodes = [this](const QString& encoder) {
        const ToolRun run =
            run_tool(test_encode_command(ffmpeg_cmd(), encoder), short_probe_limit_ms_.load());
        return run.finished && run.exit_code == 0;
    };
    GpuEncoders found;
    found.h264 = encodes(QStringLiteral("h264_nvenc"));
    found.hevc = encodes(QStringLiteral("hevc_nvenc"));
    qCInfo(lcEngine).noquote() << QStringLiteral("[GPU] 测试编码: h264_nvenc %1, hevc_nvenc %2")
                                      .arg(found.h264 ? QStringLiteral("可用")
                                                      : QStringLiteral("不可用"),
                                           found.hevc ? QStringLiteral("可用")
                                                      : QStringLiteral("不可用"));
    gpu_encoders_ = found;
    return found;
}
