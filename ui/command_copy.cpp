#include "ui/command_copy.h"

#include "core/commands/command_builder.h"
#include "core/common/user_text.h"
#include "core/engine/planned_command.h"
#include "ui/input_facts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

CommandCopy::CommandCopy(const ConverterEngine& engine, InputFacts& facts, QObject* parent)
    : QObject(parent), engine_(engine), facts_(facts), notice_(new QTimer(this)) {
    notice_->setSingleShot(true);
    notice_->setInterval(NOTICE_MS);
    connect(notice_, &QTimer::timeout, this, [this] {
        if (pending_)
            emit slow(tr("正在读取 %1，读取完成后复制 FFmpeg 命令…").arg(pending_->name));
    });
    connect(&facts_, &InputFacts::known, this, &CommandCopy::on_known);
}

void CommandCopy::request(const ConvertTask& task, const QString& path, const QString& name) {
    pending_ = Pending{task, path, name};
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
    const Pending request = *pending_;
    pending_.reset();
    notice_->stop();
    try {
        // A file the probe could not read gets the command a conversion would start with.
        const PlannedCommand planned = plan_command(engine_, request.task, *facts);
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
