// A subtitle file's name goes into a filter graph. Whatever the name, FFmpeg's own graph parser
// must read the built step as exactly the intended filters, the subtitles filter opening that
// very file: a name must never add a filter, an option or a link, nor name another file.
#include "core/commands/burn_subtitles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

namespace {

[[noreturn]] void fail(const char* what, const QString& name, const QString& step) {
    std::fprintf(stderr, "filter escape fault: %s\nname: %s\nstep: %s\n", what,
                 name.toUtf8().toPercentEncoding().constData(), step.toUtf8().constData());
    std::abort();
}

QTemporaryDir* folder() {
    static QTemporaryDir dir;
    return &dir;
}

const char SRT[] = "1\n00:00:00,000 --> 00:00:01,000\nA\n";

// Parses step followed by a null filter; the filters it made, by name, or a fault.
void check(const QString& name, const QString& path, const QString& step,
           const QStringList& expected, const QString& option) {
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterInOut* inputs = nullptr;
    AVFilterInOut* outputs = nullptr;
    const QByteArray text = (step + QStringLiteral(",null")).toUtf8();
    const int parsed = avfilter_graph_parse2(graph, text.constData(), &inputs, &outputs);
    if (parsed < 0)
        fail("the graph does not parse (or the subtitles filter opened no file)", name, step);
    // One chain: one open input, one open output.
    if (!inputs || inputs->next || !outputs || outputs->next)
        fail("the chain's open links changed", name, step);
    if (int(graph->nb_filters) != expected.size())
        fail("the filter count changed", name, step);
    for (unsigned i = 0; i < graph->nb_filters; ++i)
        if (QString::fromUtf8(graph->filters[i]->filter->name) != expected.at(int(i)))
            fail("a filter other than the intended one", name, step);
    for (unsigned i = 0; i < graph->nb_filters; ++i) {
        if (std::strcmp(graph->filters[i]->filter->name, "subtitles") != 0)
            continue;
        uint8_t* value = nullptr;
        if (av_opt_get(graph->filters[i]->priv, "filename", 0, &value) < 0 || !value)
            fail("no file name read", name, step);
        const QString read = QString::fromUtf8(reinterpret_cast<const char*>(value));
        av_free(value);
        if (read != path)
            fail("another file name read", name, step);
        if (!option.isEmpty()) {
            uint8_t* index = nullptr;
            if (av_opt_get(graph->filters[i]->priv, "stream_index", 0, &index) < 0 || !index)
                fail("no stream index read", name, step);
            const QString index_read = QString::fromUtf8(reinterpret_cast<const char*>(index));
            av_free(index);
            if (index_read != option)
                fail("another stream index read", name, step);
        }
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_graph_free(&graph);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return folder()->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 200)
        return 0;
    // A file name: any bytes but the separator and NUL; "." and ".." are folders.
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    bytes.replace('/', '_').replace('\0', '_');
    const QString name = QString::fromUtf8(bytes);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return 0;
    const QString path = folder()->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0; // a name the file system refuses
    file.write(SRT);
    file.close();

    // The first byte picks the form: a file beside, a track of an input (the same file read
    // as the input), with or without a range's shift and the original size.
    const int form = data[0] % 4;
    burn_subtitles::Source source;
    source.kind = form % 2 == 0 ? burn_subtitles::Source::Kind::File
                                : burn_subtitles::Source::Kind::TextTrack;
    source.file = path;
    source.stream = 0;
    const bool shifted = form >= 2;
    const QString step =
        burn_subtitles::filter_step(source, path, shifted ? 2.5 : 0.0, shifted ? 320 : 0, 240);
    QStringList expected;
    if (shifted)
        expected << QStringLiteral("setpts");
    expected << QStringLiteral("subtitles");
    if (shifted)
        expected << QStringLiteral("setpts");
    expected << QStringLiteral("null");
    check(name, path, step, expected,
          source.kind == burn_subtitles::Source::Kind::TextTrack ? QStringLiteral("0") : QString());
    QFile::remove(path);
    return 0;
}
