// Palette GIFs against the plain fixed-palette command: SSIM against the source scaled the same
// way, and file size, on a colour gradient and a test pattern. Also tries the palette's
// statistics modes and dithers, which is how the builder's choice was made.
#include "core/commands/command_builder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Runs one program to its end and hands back what it wrote to standard error, which is where
// ffmpeg puts its log and the SSIM summary that ssim() parses. The wait has no time limit, so a
// program that hangs holds up the bench. `ok` may be null; otherwise it becomes true only for a
// finished run with exit code 0, and a program that cannot start gives false.
QString run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess process;
    process.start(program, args);
    const bool done = process.waitForFinished(-1) && process.exitCode() == 0;
    if (ok)
        *ok = done;
    return QString::fromUtf8(process.readAllStandardError());
}

// SSIM of the GIF against the source at 10 fps and the GIF's size: "All" and luma "Y".
std::pair<double, double> ssim(const QString& ffmpeg, const QString& gif, const QString& source) {
    // Input 0 is the GIF and input 1 the source, which goes through the same rate and Lanczos
    // scaling so that frames pair up one to one at the same size. Both sides become yuv444p
    // because the filter compares matching formats. No "-v error" here: it would silence the
    // summary line that is read below.
    const QString err =
        run(ffmpeg, {"-hide_banner", "-i", gif, "-i", source, "-lavfi",
                     "[0:v]format=yuv444p[g];[1:v]fps=10,scale=480:-2:flags=lanczos,"
                     "format=yuv444p[s];[g][s]ssim",
                     "-f", "null", "-"});
    // The summary lists Y before All on one line, so capture 1 is luma and capture 2 the overall
    // value.
    static const QRegularExpression pattern(QStringLiteral("Y:([0-9.]+).*All:([0-9.]+)"));
    const QRegularExpressionMatch m = pattern.match(err);
    // The captures are swapped to return All first, then Y. Without a summary, as when the GIF is
    // missing, both come back as -1.
    return m.hasMatch() ? std::make_pair(m.captured(2).toDouble(), m.captured(1).toDouble())
                        : std::make_pair(-1.0, -1.0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    QTemporaryDir dir;
    if (ffmpeg.isEmpty() || !dir.isValid())
        return 1;
    const QList<std::pair<QString, QString>> sources = {
        {"gradient (mandelbrot)", "mandelbrot=size=640x360:rate=25"},
        {"testsrc", "testsrc=size=640x360:rate=25"},
    };
    ConvertTask task;
    task.output_format = QStringLiteral("gif");
    task.speed_change = QStringLiteral("1.0x");
    int n = 0;
    for (const auto& [name, graph] : sources) {
        const QString source = dir.filePath(QStringLiteral("source%1.mp4").arg(++n));
        bool ok = false;
        // CRF 10 and full-resolution chroma keep the source close to the generated picture, so the
        // loss measured later comes mainly from the GIF step. The generators have no end of their
        // own; "-t 3" stops them.
        run(ffmpeg,
            {"-y", "-v", "error", "-f", "lavfi", "-i", graph, "-t", "3", "-c:v", "libx264", "-crf",
             "10", "-pix_fmt", "yuv444p", source},
            &ok);
        if (!ok)
            return 1;
        std::printf("%s, 3 s 640x360 to 480 px at 10 fps\n", qPrintable(name));
        const QString plain = dir.filePath(QStringLiteral("plain%1.gif").arg(n));
        run(ffmpeg,
            {"-y", "-v", "error", "-i", source, "-vf", "scale=480:-1:flags=lanczos,fps=10", "-loop",
             "0", plain},
            &ok);
        // This size is the 1.00x that the later rows of the same source are divided by: 1,500,000
        // bytes against 2,000,000 prints 0.75x.
        const qint64 plain_size = QFileInfo(plain).size();
        const auto plain_ssim = ssim(ffmpeg, plain, source);
        std::printf("  %-34s SSIM %.3f (Y %.3f)  %8lld bytes  1.00x\n", "plain (fixed palette)",
                    plain_ssim.first, plain_ssim.second, static_cast<long long>(plain_size));

        // Expects the program as the first item of the command and the output path as the last. A
        // failed run still prints its row, marked FAILED.
        const auto report = [&](const QString& label, const QStringList& command) {
            bool done = false;
            run(command.first(), command.mid(1), &done);
            const QString out = command.last();
            const auto value = ssim(ffmpeg, out, source);
            std::printf("  %-34s SSIM %.3f (Y %.3f)  %8lld bytes  %.2fx%s\n", qPrintable(label),
                        value.first, value.second, static_cast<long long>(QFileInfo(out).size()),
                        double(QFileInfo(out).size()) / double(plain_size), done ? "" : "  FAILED");
        };
        const QString built = dir.filePath(QStringLiteral("built%1.gif").arg(n));
        report("engine's palette command", build_gif_command(task, ffmpeg, source, built));
        for (const QString stats : {"full", "diff"})
            for (const QString dither : {"bayer:bayer_scale=5", "bayer:bayer_scale=3", "sierra2_4a",
                                         "floyd_steinberg", "none"}) {
                // The dither text holds ':' and '=', which become '_' in the file name:
                // "bayer:bayer_scale=5" with "full" on the first source gives
                // try1_full_bayer_bayer_scale_5.gif. The copy is needed because replace() edits in
                // place and `dither` is const.
                const QString out =
                    dir.filePath(QStringLiteral("try%1_%2_%3.gif")
                                     .arg(n)
                                     .arg(stats)
                                     .arg(QString(dither).replace(':', '_').replace('=', '_')));
                // The frames are split in two: one copy builds the palette, the other is drawn
                // with it. Rate and scale come first, so the palette is computed from just the
                // pixels that end up in the GIF.
                report(stats + " + " + dither,
                       {ffmpeg, "-y", "-v", "error", "-i", source, "-vf",
                        "fps=10,scale=480:-2:flags=lanczos,split[a][b];[a]palettegen=stats_mode=" +
                            stats + "[p];[b][p]paletteuse=dither=" + dither,
                        "-loop", "0", out});
            }
    }
    return 0;
}
