#pragma once

#include "core/task/conversion_events.h"

#include "core/task/trim_range.h"

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <functional>

class QJsonObject;

// Shows the engine's events as they come, from any thread: on standard error for people
// (a redrawn block of running files on a terminal, one line per event otherwise), or as one
// JSON object per line on standard output.
class ProgressReport {
public:
    enum class Style { Terminal, Lines, Json };
    // files: the batch's inputs; task ids are their positions counted from 1.
    ProgressReport(Style style, bool quiet, QStringList files, FILE* out = stdout,
                   FILE* err = stderr);

    void progress(int id, int percent, const QString& message);
    void complete(int id, const QString& output_path, const QString& message);
    void error(int id, const QString& message);
    // What a file is doing beyond encoding: a stretch of a reverse, the join, the loudness
    // measurement, a target size's run at the quality, a pass of two. Shown on its running line, as
    // a line when it changes, or as a JSON event when the stage begins.
    void stage(int id, const TaskStage& stage);
    // The batch's range: every file's JSON event carries it ("start", "end" in seconds of the
    // input; "end" null when open), and the dry run names it. Set before any event.
    void set_range(const TrimRange& range);
    // A dry run's planned command for one file. The runs before it (a loudness measurement, a
    // target size's run at the quality, a first pass) are printed first: as shell_lines when
    // given (PlannedCommand::shell_line, which says which runs go only when the quality run's
    // result is over the target), else one a line.
    void command(int id, const QString& output_path, const QStringList& command,
                 const QList<QStringList>& before = {}, const QString& shell_lines = {});
    // The closing line; returns the exit status it reports.
    int summary(bool interrupted);
    // Called once, from the writing thread, when a write finds that the reader of standard
    // output or standard error has gone.
    void on_reader_gone(std::function<void()> handler);

private:
    struct Running {
        int percent = 0;
        QElapsedTimer since;
        QString stage; // what it is doing beyond encoding ("两遍编码：第 1/2 遍"), or ""
    };
    QString name_of(int id) const;
    QString file_of(int id) const;
    void emit_bytes(FILE* stream, const QByteArray& bytes);
    void write_json(const QJsonObject& object);
    QJsonObject with_range(QJsonObject object) const; // a file's event, its range added
    void write_line(const QString& line); // a permanent line, above the running block
    void redraw();                       // the running block, terminal style only
    QString running_line(int id, const Running& running) const;

    const Style style_;
    const bool quiet_;
    const QStringList files_;
    FILE* const out_;
    FILE* const err_;
    TrimRange range_;

    // guards the counts, running_, drawn_lines_, the reader-gone handler and the writes
    QMutex mutex_;
    int succeeded_ = 0;
    int failed_ = 0;
    QMap<int, Running> running_;
    int drawn_lines_ = 0;
    std::function<void()> reader_gone_;
    bool reader_gone_told_ = false;
};
