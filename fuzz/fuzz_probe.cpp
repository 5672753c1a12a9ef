// marlinto-probe reads files the user picked, whatever they hold. On any bytes it must answer
// with exactly one line of the protocol that reads back to the same facts, with sane values:
// a line feed in an answer would shift every later answer onto the wrong file.
#define main marlinto_probe_main
#include "probe/probe_main.cpp"
#undef main

#include "core/probing/probe_protocol.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what, const QByteArray& answer) {
    std::fprintf(stderr, "probe answer fault: %s\nanswer: %s\n", what, answer.constData());
    std::abort();
}

// The extension the demuxer sees; the first byte of the input picks it, and its top bit asks
// for the packets-only answer a stream copy reads.
const char* const EXTENSIONS[] = {"mp4", "mkv", "avi", "gif", "wav", "ts", "mp3", "webm"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Whatever the helper is sent back is read by the engine: it must not trip on any line.
    (void)probe_protocol::decode_answer(QByteArray(reinterpret_cast<const char*>(data), int(size)));
    if (size < 1)
        return 0;
    const char* extension = EXTENSIONS[data[0] % (sizeof EXTENSIONS / sizeof *EXTENSIONS)];
    const QString path = QDir::temp().filePath(
        QStringLiteral("marlinto-fuzz-probe-%1.%2").arg(getpid()).arg(QLatin1String(extension)));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data) + 1, qint64(size - 1));
    }
    const QByteArray answer = probe(path, (data[0] & 0x80) != 0);
    QFile::remove(path);

    if (answer.contains('\n') || answer.contains('\r'))
        fail("more than one line", answer);
    const MediaFacts facts = probe_protocol::decode_answer(answer);
    if (!facts.probed)
        return 0;
    if (probe_protocol::encode_facts(facts) != answer)
        fail("the answer does not read back to the same facts", answer);
    if (!std::isfinite(facts.duration) || facts.duration < 0 || !std::isfinite(facts.frame_rate) ||
        facts.frame_rate < 0 || facts.width < 0 || facts.height < 0 || facts.sample_rate < 0 ||
        facts.channels < 0)
        fail("a fact out of range", answer);
    return 0;
}
