// Peak memory growth of one encoder run while the encoder writes a flood to its error stream
// (a damaged input can make ffmpeg print millions of lines). Linux only: reads /proc.
#include "core/engine/converter_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// A /proc/self/status field in KiB.
qint64 status_kib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The field is passed with its colon. What follows is padding, the number and the unit, so
    // trimming and taking the first word leaves the number. A missing field or an unreadable file
    // gives -1.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Makes the next VmHWM reading start from the current resident size.
void reset_peak() {
    // Writing 5 to clear_refs makes the kernel reset the peak resident size. If the file can't be
    // opened the old peak stays, and only growth beyond it would show.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The empty loop runs over the script's arguments and leaves the last one in $out, which is how
// the body finds the output path in an encoder's command line.
bool write_script(const QString& path, const QString& body) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\nfor out; do :; done\n" + body.toUtf8() + "\n");
    file.close();
    return file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The flood's size in MB may be given as the first argument; without one it is 1024.
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const qint64 bytes = megabytes * 1024 * 1024;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // One kind of flood: the label for the table and the shell command that produces it without
    // end.
    struct Flood {
        const char* name;
        QString source; // a command whose standard output is the flood
    };
    // The first three repeat a line forever. The last turns zero bytes into x and never sends a
    // line break, so a reader that waits for the end of a line would have to hold all of it.
    const Flood floods[] = {
        {"progress lines",
         "yes 'frame=  100 fps=0.0 q=-0.0 size=N/A time=00:00:01.00 bitrate=N/A speed=1x'"},
        {"warning lines", "yes 'Past duration 0.999992 too large'"},
        {"error lines", "yes 'Error while decoding stream #0:0: Invalid data found'"},
        {"one endless line", "tr '\\0' x < /dev/zero"},
    };

    std::printf("flood of %lld MB per run\n", megabytes);
    std::printf("%-18s %10s %14s %16s  %s\n", "stream", "seconds", "peak growth", "MB/s", "result");
    for (const Flood& flood : floods) {
        const QString encoder = dir.filePath(QStringLiteral("flood"));
        const QString output = dir.filePath(QStringLiteral("out.mp4"));
        // head ends the endless source after the given number of bytes and sends them to the error
        // stream. Only then does the script write a small output file, so the run finishes like an
        // encoder that produced something.
        if (!write_script(encoder, QStringLiteral("%1 | head -c %2 >&2\nprintf data > \"$out\"")
                                       .arg(flood.source)
                                       .arg(bytes)))
            return 1;
        ConverterEngine engine(encoder, QStringLiteral("ffprobe"));
        // The order matters: the reset brings the peak down to the current size, the next line
        // records it, and only then does the engine run. Without the reset, an earlier flood's
        // peak would hide this one's growth.
        reset_peak();
        const qint64 before = status_kib("VmHWM:");
        QElapsedTimer elapsed;
        elapsed.start();
        // The output path has to be the last argument, because the script takes it from there.
        const auto result = engine._execute({encoder, output}, output, 0);
        const double seconds = elapsed.elapsed() / 1000.0;
        const qint64 growth = status_kib("VmHWM:") - before;
        // The growth is in KiB, so dividing by 1024 gives MB.
        std::printf("%-18s %10.2f %11.1f MB %16.0f  %s\n", flood.name, seconds, growth / 1024.0,
                    megabytes / seconds, result.first ? "success" : qPrintable(result.second));
        QFile::remove(output);
    }
    return 0;
}
