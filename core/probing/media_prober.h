#pragma once

#include "core/commands/command_builder.h"
#include "core/commands/segmented_reverse.h"
#include "core/probing/probe_client.h"
#include "core/task/media_facts.h"

#include <QMutex>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <stop_token>

// Asks what a media file holds: through the probe helper when one is configured and can run,
// else through ffprobe. Never throws; every probe gives its default on any failure and ends
// early once stop is requested. Safe from any thread.
class MediaProber {
public:
    static constexpr int MEDIA_PROBE_LIMIT_MS = 15000;

    explicit MediaProber(QString ffprobe_cmd, QString helper_path = {});

    const QString& ffprobe_cmd() const { return ffprobe_cmd_; }
    // The helper probes run through; "" makes them run ffprobe. Set it before probing starts.
    void set_helper(const QString& helper_path);
    QString helper() const;
    // Process id of the running helper, 0 when none.
    qint64 helper_pid() const;
    void set_time_limit(int limit_ms) { limit_ms_.store(limit_ms); }

    // Everything a conversion needs to know of its input, from one probe; MediaFacts{}
    // (probed false) when the file cannot be read or the probe passes its limit. packets_only:
    // an input whose streams are copied as they are; the helper gives its header's facts once
    // its first packets are read (no pixel format, which a copy needs not).
    MediaFacts probe(const QString& path, std::stop_token stop = {},
                     bool packets_only = false) const;
    // The same route as probe(): only the length, 0 when unknown.
    double duration(const QString& path, std::stop_token stop = {}) const;
    AudioFacts audio(const QString& path, std::stop_token stop = {}) const;
    // What a finished result holds, and whether that is known: the helper's failed probe is
    // asked again of ffprobe, whose refusal (it ran to its end and said no) is known; a probe
    // that crashes, passes its limit or is stopped tells nothing of the file.
    struct Verdict {
        MediaFacts facts;
        bool known = false;
    };
    // packets_only: a finished stream copy, nothing in it encoded: its header and first
    // packets are read, none decoded, and a file whose header promises what no packet follows
    // is no media.
    Verdict result_facts(const QString& path, std::stop_token stop = {},
                         bool packets_only = false) const;
    // The end of the first stream's content in an intermediate file: 0 when it holds no
    // packet, below 0 when it cannot be read.
    double content_end(const QString& path, ReverseStreams streams,
                       std::stop_token stop = {}) const;

    // The length of an input whose container does not say it (a raw stream, a recording
    // written live), read from its packets: from the first time stamp to the last packet's
    // end, or the sum of the packets' durations where they carry no time. Reads the whole
    // file, without decoding; 0 when unknown (unreadable, past the limit, stopped).
    double packet_length(const QString& path, const MediaFacts& facts,
                         std::stop_token stop = {}) const;

private:
    // The helper's client, made on first use; nullptr when probes run ffprobe, including
    // after the configured helper turned out unable to start.
    ProbeClient* client() const;
    // The helper's facts (for a stream copy, read to its first packets); none when no helper
    // takes the path or the helper cannot start.
    std::optional<MediaFacts> helper_facts(const QString& path, std::stop_token stop,
                                           bool packets_only) const;
    // Whether ffprobe reads a first packet of the file, nothing decoded; ran_to_end as below.
    bool ffprobe_reads_a_packet(const QString& path, std::stop_token stop,
                                bool* ran_to_end) const;
    // Gives up the helper that cannot start, with one diagnostic line.
    void drop_helper(const QString& why) const;
    // ran_to_end: ffprobe ended by itself, whatever its status.
    MediaFacts ffprobe_facts(const QString& path, std::stop_token stop,
                             bool* ran_to_end = nullptr) const;

    const QString ffprobe_cmd_;
    std::atomic<int> limit_ms_{MEDIA_PROBE_LIMIT_MS};

    mutable QMutex client_mutex_; // guards helper_, helper_dropped_ and client_
    QString helper_;
    mutable bool helper_dropped_ = false;
    // Its destruction ends the helper process.
    mutable std::unique_ptr<ProbeClient> client_;
};
