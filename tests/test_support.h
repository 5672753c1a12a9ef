#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QSize>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace test_support {

// Path of the real ffmpeg / ffprobe on PATH ("" when missing).
QString ffmpeg();
QString ffprobe();
// The marlinto-probe helper built with the tests.
QString probe_helper();

struct ClipOptions {
    double seconds = 1.0;
    bool audio = true;
    QString size = QStringLiteral("64x48");
    int rate = 10;
    QStringList extra_output_args; // e.g. {"-c:v", "mpeg4"}
};

// Makes a tiny clip with lavfi testsrc (+ sine when audio) at path; the container follows
// the extension. Fails the current test (returns false) when ffmpeg fails.
bool make_clip(const QString& path, const ClipOptions& options = {});

// A small real clip (a picture and a sound, 0.5 s) made once per test program. The engine
// probes every finished result, so a fake encoder that ends well writes this, not junk.
QString playable_clip();
// The shell line a fake encoder ends well with: the clip copied to the file in variable.
QString write_playable(const QString& variable = QStringLiteral("$out"));

// Writes an executable /bin/sh script at path with the given body (without the #! line).
bool write_script(const QString& path, const QString& body);

// Runs ffprobe and returns "codec_type:codec_name" per stream, in stream order.
QStringList probe_streams(const QString& path);
// Container duration in seconds (-1 on failure), and one stream's duration.
double probe_duration(const QString& path);
double probe_stream_duration(const QString& path, const QString& selector /* "v:0", "a:0" */);
// The first video stream's picture size; an empty size when there is none.
QSize probe_size(const QString& path);

using TaskChange = std::function<void(ConvertTask&)>;
// A task with the settings panel's opening choices for the given container, then change.
ConvertTask window_task(const QString& format, const TaskChange& change = {});

// True when the process is gone, or a zombie waiting for a parent that may never reap it
// (a container's first process). Linux only.
bool process_gone(qint64 pid);

// A process's state letter ('T' when stopped) and CPU time so far (utime + stime, in clock
// ticks), from /proc/PID/stat; state '?' when it cannot be read. Linux only.
struct ProcStat {
    char state = '?';
    qint64 cpu_ticks = -1;
};
ProcStat proc_stat(qint64 pid);
// The living children of parent whose program name is name.
QList<qint64> children_named(qint64 parent, const QString& name);

// How a built program (marlinto, marlinto-cli) is started, as a user starts it.
struct ProgramSetup {
    QString working_dir; // "": this process's
    // "": the tester's own. Else HOME, with XDG_CONFIG_HOME under it, so that the settings,
    // presets and unfinished list the program keeps never touch the tester's.
    QString home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};
// Starts program in process, offscreen (a window must not open on the tester's display);
// the caller waits for it.
void start_program(QProcess& process, const QString& program, const QStringList& args,
                   const ProgramSetup& setup = {});

struct ProgramRun {
    int exit_code = -1; // -1 after a crash, or when it was killed at the limit
    QString out;
    QString err;
};
// Runs program to its end, killing it after limit_ms.
ProgramRun run_program(const QString& program, const QStringList& args,
                       const ProgramSetup& setup = {}, int limit_ms = 120000);

// What a probe would say of a file with these streams (width 0: no video, sample_rate 0: no
// audio), for the planners' tables.
MediaFacts facts_for(double seconds, int width, int height, double rate, int sample_rate,
                     int channels);

} // namespace test_support
