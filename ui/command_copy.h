#pragma once

#include "core/task/convert_task.h"
#include "core/task/media_facts.h"

#include <QObject>
#include <QString>
#include <optional>

class ConverterEngine;
class CropDetector;
class InputFacts;
class QTimer;

// "复制 FFmpeg 命令" of a row: the command the file would get now, planned once its input has
// been read on InputFacts' thread, so the window never waits for a probe (which may take up to
// its limit on a file that reads slowly). 自动去黑边 is measured on a thread of its own too,
// as a conversion measures it. A request still waiting after NOTICE_MS says so.
class CommandCopy : public QObject {
    Q_OBJECT
public:
    static constexpr int NOTICE_MS = 300;

    // The engine and the facts outlive this object: the window owns all three.
    CommandCopy(const ConverterEngine& engine, InputFacts& facts, QObject* parent = nullptr);

    // Copies the command for task (its file_path absolute) once the input at path (the row's
    // path) is read; name is the file's name for the lines about it. A newer request
    // replaces one still waiting.
    void request(const ConvertTask& task, const QString& path, const QString& name);
    bool waiting() const { return pending_.has_value() || measuring_.has_value(); }

signals:
    // The input takes long to read; text says the copy follows.
    void slow(const QString& text);
    // The request ended: the command copied, or why not; a line about the file.
    void ended(const QString& level, const QString& text, const QString& path, const QString& name);

private:
    void on_known(const QString& path);
    // 自动去黑边 measured (CropDetector): the command with its rectangle.
    void on_detected(const QString& path, const QString& area);
    struct Pending;
    void copy(const Pending& request, const MediaFacts& facts);

    struct Pending {
        ConvertTask task;
        QString path;
        QString name;
    };
    const ConverterEngine& engine_;
    InputFacts& facts_;
    std::optional<Pending> pending_;
    // A request whose input is read, waiting for the crop's measurement.
    struct Measuring {
        Pending request;
        MediaFacts facts;
    };
    std::optional<Measuring> measuring_;
    CropDetector* detector_ = nullptr;
    QTimer* notice_ = nullptr;
};
