#include "core/probing/probe_client.h"
#include "core/common/child_process.h"
#include "core/probing/probe_protocol.h"

#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <memory>

namespace {

constexpr int CHECK_MS = 50; // longest wait before a cancel or the limit is noticed

void end_helper(std::unique_ptr<QProcess>& helper) {
    if (!helper)
        return;
    helper->kill();
    helper->waitForFinished(1000);
    helper.reset();
}

std::unique_ptr<QProcess> start_helper(const QString& program, int limit_ms) {
    // The signal follows the forking thread, the worker, which outlives every helper it starts;
    // if the program itself is killed, the helper goes with it.
    auto helper = std::make_unique<ChildProcess>(ChildProcess::Ending::WithProgram);
    helper->setProgram(program);
    helper->setReadChannel(QProcess::StandardOutput);
    helper->setStandardErrorFile(QProcess::nullDevice());
    helper->start(QIODevice::ReadWrite);
    if (!helper->waitForStarted(std::max(limit_ms, 1)))
        return {};
    return helper;
}

} // namespace

ProbeClient::ProbeClient(QString helper_path)
    : helper_path_(std::move(helper_path)), worker_([this] { work(); }) {}

ProbeClient::~ProbeClient() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        has_request_.notify_all();
    }
    worker_.join();
}

MediaFacts ProbeClient::probe(const QString& path, int time_limit_ms,
                              const std::function<bool()>& stop_early, bool packets_only) {
    std::unique_lock lock(mutex_);
    while (busy_) {
        if (stopping_ || (stop_early && stop_early()))
            return {};
        slot_free_.wait_for(lock, std::chrono::milliseconds(CHECK_MS));
    }
    if (stopping_)
        return {};
    busy_ = true;
    request_ = Request{path, time_limit_ms, stop_early, packets_only};
    has_request_.notify_one();
    has_answer_.wait(lock, [this] { return answer_.has_value(); });
    const MediaFacts facts = *answer_;
    answer_.reset();
    busy_ = false;
    slot_free_.notify_one();
    return facts;
}

void ProbeClient::work() {
    std::unique_ptr<QProcess> helper;
    for (;;) {
        Request request;
        {
            std::unique_lock lock(mutex_);
            has_request_.wait(lock, [this] { return request_ || stopping_; });
            if (stopping_) {
                if (request_) {
                    request_.reset();
                    answer_ = MediaFacts{};
                    has_answer_.notify_all();
                }
                break;
            }
            request = std::move(*request_);
            request_.reset();
        }

        QElapsedTimer clock;
        clock.start();
        const auto must_stop = [&] {
            return stopping_ || clock.elapsed() >= request.time_limit_ms ||
                   (request.stop_early && request.stop_early());
        };
        MediaFacts facts;
        // A helper that died since the last file (or was killed from outside) is only noticed
        // once asked; its first failure then gets a fresh helper before the file is blamed.
        for (int attempt = 0; attempt < 2 && !must_stop(); ++attempt) {
            const bool fresh =
                !helper || helper->state() == QProcess::NotRunning || helper->waitForFinished(0);
            if (fresh) {
                end_helper(helper);
                helper = start_helper(helper_path_, request.time_limit_ms - int(clock.elapsed()));
                helper_pid_ = helper ? helper->processId() : 0;
                if (!helper) {
                    cannot_start_ = !ever_answered_;
                    break;
                }
            }
            helper->write((request.packets_only ? QByteArray(probe_protocol::PACKETS_ONLY)
                                                : QByteArray()) +
                          request.path.toUtf8() + '\n');
            bool answered = false;
            while (!must_stop()) {
                if (helper->canReadLine()) {
                    facts = probe_protocol::decode_answer(helper->readLine().trimmed());
                    answered = true;
                    break;
                }
                if (helper->state() == QProcess::NotRunning)
                    break;
                const qint64 left = request.time_limit_ms - clock.elapsed();
                helper->waitForReadyRead(int(std::clamp<qint64>(left, 1, CHECK_MS)));
            }
            if (answered) {
                ever_answered_ = true;
                break;
            }
            if (fresh && !ever_answered_ && !must_stop() &&
                helper->state() == QProcess::NotRunning &&
                helper->exitStatus() == QProcess::NormalExit)
                cannot_start_ = true;
            // Dead, past its limit or cancelled: this helper is done for.
            end_helper(helper);
            helper_pid_ = 0;
            if (fresh)
                break;
        }
        const std::lock_guard lock(mutex_);
        answer_ = facts;
        has_answer_.notify_all();
    }
    if (helper) {
        // End of input lets the helper leave by itself; kill it if it is stuck in a file.
        helper->closeWriteChannel();
        if (!helper->waitForFinished(500))
            end_helper(helper);
    }
    helper_pid_ = 0;
}
