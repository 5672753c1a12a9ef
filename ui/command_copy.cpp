/*
 * Turns a request for a row's FFmpeg command into text on the clipboard without blocking the
 * caller. A request waits in pending_ until its input facts arrive, moves to measuring_ if the
 * crop rectangle has to be measured first, and ends in copy, which reports through ended. At most
 * one request is tracked, and a single-shot timer covers both waits.
 */
#include "ui/command_copy.h"

#include "core/checks/task_check.h"
#include "core/commands/command_builder.h"
#include "core/commands/crop.h"
#include "core/commands/route.h"
#include "core/common/user_text.h"
#include "core/engine/converter_engine.h"
#include "core/engine/planned_command.h"
#include "core/task/choice_texts.h"
#include "ui/crop_detector.h"
#include "ui/input_facts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

CommandCopy::CommandCopy(const ConverterEngine& engine, InputFacts& facts, QObject* parent)
    : QObject(parent), engine_(engine), facts_(facts), notice_(new QTimer(this)) {
    notice_->setSingleShot(true);
    notice_->setInterval(NOTICE_MS);
    // The request sits in pending_ or in measuring_ depending on how far it got, so the name comes
    // from whichever is filled.
    connect(notice_, &QTimer::timeout, this, [this] {
        if (pending_ || measuring_)
            emit slow(tr("正在读取 %1，读取完成后复制 FFmpeg 命令…")
                          .arg(pending_ ? pending_->name : measuring_->request.name));
    });
    connect(&facts_, &InputFacts::known, this, &CommandCopy::on_known);
    detector_ =
        new CropDetector({engine.ffmpeg_cmd(), engine.ffprobe_cmd(), engine.probe_helper()}, this);
    connect(detector_, &CropDetector::detected, this,
            [this](const QString& path, const QString& area) { on_detected(path, area); });
}

// pending_ is set before the refresh so that on_known finds the request when the answer arrives.
// Clearing measuring_ drops the older request's measurement, and restarting the timer gives the
// new request its own full 300 ms.
void CommandCopy::request(const ConvertTask& task, const QString& path, const QString& name) {
    pending_ = Pending{task, path, name};
    measuring_.reset();
    // Read again: the file may have changed since the list's own probe.
    facts_.refresh(path);
    notice_->start();
}

void CommandCopy::on_known(const QString& path) {
    if (!pending_ || pending_->path != path)
        return;
    // Asked again since that probe began: the answer of the newer one follows.
    const std::optional<MediaFacts> facts = facts_.facts(path);
    if (!facts)
        return;
    // Copied out first, because the reset destroys the stored request.
    const Pending request = *pending_;
    pending_.reset();
    // Only an automatic crop on a route that does crop needs the rectangle. Other tasks are
    // planned at once from the facts.
    if (request.task.crop == choice::CROP_AUTO &&
        crops(route_for(request.task, request.task.file_path), request.task)) {
        measuring_ = Measuring{request, *facts};
        detector_->start(request.task.file_path, request.task.trim);
        return;
    }
    copy(request, *facts);
}

// The path compared here is the task's file_path, since that is what the detector was started
// with; on_known compares the row's path instead.
void CommandCopy::on_detected(const QString& path, const QString& area) {
    if (!measuring_ || measuring_->request.task.file_path != path)
        return;
    // Taken out before copy runs, so waiting() is already false when ended is emitted.
    Measuring measured = *measuring_;
    measuring_.reset();
    measured.request.task = crop::with_area(measured.request.task, crop::parse(area));
    copy(measured.request, measured.facts);
}

// Ends the request with one ended signal: a refusal, the copied command, or the text of a
// SettingError. The timer stops first so that no slow notice follows the result.
void CommandCopy::copy(const Pending& request, const MediaFacts& facts) {
    notice_->stop();
    try {
        // A file the probe could not read gets the command a conversion would start with.
        const PlannedCommand planned = plan_command(engine_, request.task, facts);
        if (!planned.refusal.isEmpty()) {
            emit ended(QStringLiteral("ERROR"), planned.refusal, request.path, request.name);
            return;
        }
        QGuiApplication::clipboard()->setText(planned.shell_line());
        emit ended(QStringLiteral("INFO"), user_text("CommandCopy", "已复制 FFmpeg 命令"),
                   request.path, request.name);
    } catch (const SettingError& error) {
        emit ended(QStringLiteral("ERROR"), error.text, request.path, request.name);
    }
}
