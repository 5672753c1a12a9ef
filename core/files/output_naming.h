#pragma once

#include "core/task/convert_task.h"

#include <QFile>
#include <QMutex>
#include <QSet>
#include <QString>
#include <map>
#include <memory>

class OutputNames;

// A name reserved for one conversion, with its claim on disk: the partial file the encoder
// writes, created exclusively and locked. The destructor removes the partial file (a finished
// conversion has renamed it away by then) and gives the name back.
class OutputReservation {
public:
    OutputReservation(OutputNames& names, QString path) : names_(names), path_(std::move(path)) {}
    ~OutputReservation();
    OutputReservation(const OutputReservation&) = delete;
    OutputReservation& operator=(const OutputReservation&) = delete;

    const QString& path() const { return path_; }
    QString partial_path() const;

private:
    OutputNames& names_;
    const QString path_;
};

// The output names an engine's running conversions hold. Safe from any thread.
class OutputNames {
public:
    // First free "<stem>_converted[_n].<format>" in the destination folder; names reserved by
    // running tasks, and names whose partial file exists (another program's conversion),
    // count as taken.
    QString pick(const ConvertTask& task) const;
    // Picks a name and reserves it in one step, so no running task is given the same path,
    // and claims it on disk by creating its partial file exclusively, so no other program is
    // either. On failure returns nullptr and sets error.
    std::unique_ptr<OutputReservation> reserve(const ConvertTask& task, QString* error);
    // Where the encoder writes until the conversion succeeds: a hidden name beside the output
    // (".<name>.partial.<ext>"), renamed to output_path only once the encoder has finished.
    static QString partial_path(const QString& output_path);

private:
    friend class OutputReservation;
    void release(const QString& path);
    // Picks the first free name; the caller holds mutex_.
    QString pick_locked(const ConvertTask& task) const;

    mutable QMutex mutex_; // guards reserved_ and claims_
    QSet<QString> reserved_;
    // The open partial file of each reserved name: its lock tells other programs that the
    // name is in use, and ends with this program however it ends.
    std::map<QString, std::unique_ptr<QFile>> claims_;
};
