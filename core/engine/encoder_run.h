#pragma once

#include <QProcess>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

// The share of a task's progress one encoder run covers, for tasks made of several runs:
// its percentages map into [from, to]; only the opening run says "开始转换..." and only
// the closing one ends with 100 "转换完成".
struct ProgressSpan {
    int from = 0;
    int to = 100;
    bool opens = true;
    bool closes = true;
};

// What a run reports to and asks of the conversion it belongs to.
class PauseBoard;

struct EncoderRunHooks {
    std::function<void(int percent, const QString& message)> progress;
    // Every new position the encoder reports, as a percentage in the run's span: finer than
    // progress, for callers that measure speed. Not called before the encoder's first stamp.
    std::function<void(int percent)> encoding;
    // When given, the run waits at it before starting and its encoder is suspended with it.
    PauseBoard* pause = nullptr;
    // The input's length in seconds, for a run not told it; 0 when unknown.
    std::function<double(const QString& input_path)> input_duration;
    std::stop_token stop; // checked at least every 100 ms while the encoder runs
    // Each piece of the encoder's error stream as it arrives, for a run whose report is its
    // result (a loudness measurement, a first pass's size).
    std::function<void(const QByteArray&)> error_stream;
    // Asked every 300 ms while the encoder runs, for a run whose result can be known to be
    // unwanted before it ends (a target size's run at the quality already over the target):
    // true stops the encoder there, its output goes as a failed run's does, and the run ends
    // with {false, ""}.
    std::function<bool()> enough;
};

// The output path of a run that writes no file (ffmpeg's null muxer): it succeeds when the
// encoder exits with 0.
inline const QString NO_OUTPUT_FILE = QStringLiteral("-");

// One encoder process: started by run(), its progress read from its error stream, stopped at
// once on a stop request, and killed with this object however the run is left.
class EncoderRun {
public:
    EncoderRun(QStringList command, QString output_path);
    ~EncoderRun();
    EncoderRun(const EncoderRun&) = delete;
    EncoderRun& operator=(const EncoderRun&) = delete;

    // Runs the command to its end and gives (true, output_path) or (false, the message for
    // the user). duration_scale is the expected output length over the input length (speed
    // changes), so percentages track the output. input_duration is the input's length when
    // already known; below 0 the run asks hooks.input_duration. A failed run removes what it
    // wrote unless a file was there before; a claim (an empty file) is emptied again.
    std::pair<bool, QString> run(const EncoderRunHooks& hooks, double duration_scale = 1.0,
                                 double input_duration = -1.0, const ProgressSpan& span = {});

    // Suspends / resumes the running encoder process (SIGSTOP / SIGCONT; nothing on Windows,
    // see PauseBoard). Safe from any thread; nothing happens while no encoder runs.
    void pause();
    void resume();
    // The running encoder's process id, 0 while none runs.
    qint64 process_id() const { return pid_.load(); }

private:
    const QStringList command_;
    const QString output_path_;
    std::unique_ptr<QProcess> process_;
    std::atomic<qint64> pid_{0}; // set while the encoder runs, for other threads
};
