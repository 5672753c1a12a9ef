// The 画面 settings' cost, each against the same command without it, on a grainy 720p clip:
// wall time ratio, size ratio and, for the denoise choices (and the candidates they were chosen
// from), SSIM against the clean picture the grain was added to. The denoise is worth its time
// when the result is smaller at an SSIM no lower than the plain encode's.
//   denoise [seconds] [runs] [grain] [choices]  grain: noise strength (14: heavy film grain);
//   "choices" skips the candidates the choices were picked from
#include "bench_support.h"
#include "core/commands/command_builder.h"
#include "core/commands/picture_filters.h"
#include "core/task/choice_texts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

bool run(const QString& program, const QStringList& args, QString* error_text = nullptr) {
    QProcess process;
    process.start(program, args);
    const bool done = process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit &&
                      process.exitCode() == 0;
    if (error_text)
        *error_text = QString::fromUtf8(process.readAllStandardError());
    return done;
}

// SSIM ("All") of a result against the clean picture; -1 when it cannot be measured.
double ssim(const QString& ffmpeg, const QString& result, const QString& clean) {
    QString said;
    run(ffmpeg,
        {"-hide_banner", "-i", result, "-i", clean, "-lavfi", "[0:v][1:v]ssim", "-f", "null", "-"},
        &said);
    static const QRegularExpression all(QStringLiteral("All:([0-9.]+)"));
    const QRegularExpressionMatch m = all.match(said);
    return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 4;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 2;
    const int grain = argc > 3 ? std::max(1, atoi(argv[3])) : 14;
    const bool candidates = !(argc > 4 && QByteArray(argv[4]) == "choices");
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || !dir.isValid())
        return 1;
    // The clean picture kept losslessly, and the same with film-like grain (changing per frame).
    const QString clean = dir.filePath(QStringLiteral("clean.mkv"));
    const QString grainy = dir.filePath(QStringLiteral("grainy.mp4"));
    const QString length = QString::number(seconds);
    if (!run(ffmpeg, {"-y", "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25",
                      "-t", length, "-c:v", "ffv1", clean}) ||
        !run(ffmpeg, {"-y", "-v", "error", "-i", clean, "-vf",
                      QStringLiteral("noise=alls=%1:allf=t").arg(grain), "-c:v", "libx264",
                      "-preset", "veryfast", "-crf", "10", grainy}))
        return 1;
    std::printf("%d s 1280x720 25 fps with grain %d, H.264 at 高 (and H.265 for the bit depth), "
                "mean of %d runs; ratios to the same command without the setting\n",
                seconds, grain, runs);

    ConvertTask plain = window_opening_task();
    plain.video_codec = QStringLiteral("H.264");
    plain.quality = choice::QUALITY_HIGH;
    plain.output_format = QStringLiteral("mp4");
    MediaFacts facts;
    facts.probed = true;
    facts.has_video = true;
    facts.width = 1280;
    facts.height = 720;
    facts.frame_rate = 25;
    facts.duration = seconds;
    facts.pixel_format = QStringLiteral("yuv420p");

    struct Measured {
        double ms = -1;
        qint64 size = 0;
        double ssim = -1;
    };
    const auto measure = [&](const QStringList& command, bool with_ssim) {
        Measured m;
        m.ms = bench::mean_ms(runs, [&] { return bench::run_directly(command); });
        m.size = QFileInfo(command.last()).size();
        if (with_ssim)
            m.ssim = ssim(ffmpeg, command.last(), clean);
        return m;
    };
    int n = 0;
    const auto built = [&](const ConvertTask& task) {
        return build_video_command(task, ffmpeg, grainy,
                                   dir.filePath(QStringLiteral("out%1.mp4").arg(++n)), facts)
            .command;
    };
    const auto line = [](const QString& label, const Measured& m, const Measured& base) {
        std::printf("  %-40s time %.2fx  size %.2fx  SSIM %s\n", qPrintable(label), m.ms / base.ms,
                    double(m.size) / double(base.size),
                    m.ssim < 0 ? "-" : qPrintable(QString::number(m.ssim, 'f', 4)));
    };

    const Measured base = measure(built(plain), true);
    std::fflush(stdout);
    std::printf("  %-40s %.0f ms  %lld bytes  SSIM %.4f\n", "plain", base.ms,
                static_cast<long long>(base.size), base.ssim);
    std::printf("denoise (SSIM against the clean picture)\n");
    for (const QString& choice_text :
         {choice::DENOISE_LIGHT, choice::DENOISE_MEDIUM, choice::DENOISE_STRONG}) {
        ConvertTask task = plain;
        task.denoise = choice_text;
        line(choice_text + QStringLiteral(" (") + picture::denoise_filter(choice_text) +
                 QStringLiteral(")"),
             measure(built(task), true), base);
    }
    if (candidates)
        std::printf("candidates\n");
    for (const QString filter :
         {"hqdn3d=2:1.5:3:2.25", "hqdn3d=4:3:6:4.5", "hqdn3d=8:6:12:9", "hqdn3d=12:9:18:13.5",
          "nlmeans=s=2:p=5:r=9", "nlmeans=s=3:p=5:r=9", "nlmeans=s=4:p=7:r=15"}) {
        if (!candidates)
            break;
        // The plain command with the filter in its -vf (or a new one before the codec).
        QStringList command = built(plain);
        const qsizetype at = command.indexOf(QStringLiteral("-c:v"));
        command.insert(at, QStringLiteral("-vf"));
        command.insert(at + 1, filter);
        line(filter, measure(command, true), base);
    }
    std::printf("the other picture settings\n");
    const QList<std::pair<QString, std::function<void(ConvertTask&)>>> others = {
        {"旋转 顺时针 90°", [](ConvertTask& t) { t.rotate = choice::ROTATE_90; }},
        {"旋转 180°", [](ConvertTask& t) { t.rotate = choice::ROTATE_180; }},
        {"水平翻转", [](ConvertTask& t) { t.flip = choice::FLIP_H; }},
        {"去隔行 开启", [](ConvertTask& t) { t.deinterlace = choice::ON; }},
    };
    for (const auto& [label, change] : others) {
        ConvertTask task = plain;
        change(task);
        line(label, measure(built(task), false), base);
    }
    ConvertTask hevc = plain;
    hevc.video_codec = QStringLiteral("H.265");
    const Measured hevc_base = measure(built(hevc), false);
    hevc.bit_depth = choice::DEPTH_10;
    line(QStringLiteral("H.265 色深 10 位"), measure(built(hevc), false), hevc_base);

    // The interlace check the engine runs for 自动 on an input that does not say it is
    // interlaced, against the plain encode's time.
    const QStringList check = picture::interlace_check_command(ffmpeg, grainy, plain, facts);
    const double check_ms = bench::mean_ms(runs, [&] { return bench::run_directly(check); });
    std::printf("  %-40s %.0f ms, %.2fx the plain encode\n", "interlace check (idet, 120 frames)",
                check_ms, check_ms / base.ms);
    return 0;
}
