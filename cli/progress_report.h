#pragma once

#include <QElapsedTimer>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <cstdio>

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
    // A dry run's planned command for one file.
    void command(int id, const QString& output_path, const QStringList& command);
    // The closing line; returns the exit status it reports.
    int summary(bool interrupted);

private:
    struct Running {
        int percent = 0;
        QElapsedTimer since;
    };
    QString name_of(int id) const;
    QString file_of(int id) const;
    void write_json(const QJsonObject& object);
    void write_line(const QString& line); // a permanent line, above the running block
    void redraw();                       // the running block, terminal style only
    QString running_line(int id, const Running& running) const;

    const Style style_;
    const bool quiet_;
    const QStringList files_;
    FILE* const out_;
    FILE* const err_;

    QMutex mutex_; // guards the counts, running_, drawn_lines_ and the writes to both streams
    int succeeded_ = 0;
    int failed_ = 0;
    QMap<int, Running> running_;
    int drawn_lines_ = 0;
};
