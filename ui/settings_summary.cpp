#include "ui/settings_summary.h"

#include "core/common/user_text.h"

#include <QCoreApplication>

#include <QStringList>
#include <functional>

namespace {

struct Field {
    const char* name;
    QString SettingEffects::*effect;
    std::function<bool(const ConvertTask&, const ConvertTask&)> differs;
    std::function<QString(const ConvertTask&)> text;
};

template <typename T> auto differs_in(T ConvertTask::*member) {
    return [member](const ConvertTask& a, const ConvertTask& b) { return a.*member != b.*member; };
}

QString text(const char* source) {
    return QCoreApplication::translate("SettingsSummary", source);
}

// Named in the user's language when it is made, not when the list is.
auto labelled(const char* label, QString ConvertTask::*member) {
    return [label, member](const ConvertTask& task) {
        return text(label) + QLatin1Char(' ') + shown_choice(task.*member);
    };
}

const QList<Field>& fields() {
    static const QList<Field> all{
        {"video_codec", &SettingEffects::video_codec, differs_in(&ConvertTask::video_codec),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "视频编码"), &ConvertTask::video_codec)},
        {"frame_rate", &SettingEffects::frame_rate, differs_in(&ConvertTask::frame_rate),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "帧率"), &ConvertTask::frame_rate)},
        {"quality", &SettingEffects::quality, differs_in(&ConvertTask::quality),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "质量"), &ConvertTask::quality)},
        {"resolution", &SettingEffects::resolution, differs_in(&ConvertTask::resolution),
         [](const ConvertTask& task) {
             return task.resolution == choice::CUSTOM
                        ? text(QT_TRANSLATE_NOOP("SettingsSummary", "宽度 %1 px"))
                              .arg(task.custom_width)
                        : text(QT_TRANSLATE_NOOP("SettingsSummary", "分辨率 ")) +
                              shown_choice(task.resolution);
         }},
        {"gpu_accel", &SettingEffects::gpu_accel, differs_in(&ConvertTask::gpu_accel),
         [](const ConvertTask&) { return text(QT_TRANSLATE_NOOP("SettingsSummary", "GPU加速")); }},
        {"audio_codec", &SettingEffects::audio_codec, differs_in(&ConvertTask::audio_codec),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "音频编码"), &ConvertTask::audio_codec)},
        {"audio_channels", &SettingEffects::audio_channels,
         differs_in(&ConvertTask::audio_channels),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "声道"), &ConvertTask::audio_channels)},
        {"sample_rate", &SettingEffects::sample_rate, differs_in(&ConvertTask::sample_rate),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "采样率"), &ConvertTask::sample_rate)},
        {"audio_bitrate", &SettingEffects::audio_bitrate, differs_in(&ConvertTask::audio_bitrate),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "比特率"), &ConvertTask::audio_bitrate)},
        {"volume", &SettingEffects::volume, differs_in(&ConvertTask::volume),
         [](const ConvertTask& task) {
             return text(QT_TRANSLATE_NOOP("SettingsSummary", "音量 %1%"))
                 .arg(qRound(task.volume * 100));
         }},
        {"speed_change", &SettingEffects::speed_change, differs_in(&ConvertTask::speed_change),
         [](const ConvertTask& task) { return task.speed_change; }},
        {"reverse", &SettingEffects::reverse, differs_in(&ConvertTask::reverse),
         [](const ConvertTask&) { return text(QT_TRANSLATE_NOOP("SettingsSummary", "倒放")); }},
        {"gif_fps", &SettingEffects::gif_fps, differs_in(&ConvertTask::gif_fps),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "GIF帧率"), &ConvertTask::gif_fps)},
        {"all_tracks", &SettingEffects::all_tracks, differs_in(&ConvertTask::all_tracks),
         [](const ConvertTask&) {
             return text(QT_TRANSLATE_NOOP("SettingsSummary", "所有音轨和字幕"));
         }},
        {"keep_dates", &SettingEffects::keep_dates, differs_in(&ConvertTask::keep_dates),
         [](const ConvertTask&) {
             return text(QT_TRANSLATE_NOOP("SettingsSummary", "保留元数据和日期"));
         }},
        {"trim", &SettingEffects::trim, differs_in(&ConvertTask::trim),
         [](const ConvertTask& task) {
             return text(QT_TRANSLATE_NOOP("SettingsSummary", "剪辑 %1"))
                 .arg(shown(trim::range_text(task.trim)));
         }},
        {"effort", &SettingEffects::effort, differs_in(&ConvertTask::effort),
         labelled(QT_TRANSLATE_NOOP("SettingsSummary", "编码速度"), &ConvertTask::effort)},
        {"target_size_mb", &SettingEffects::target_size, differs_in(&ConvertTask::target_size_mb),
         [](const ConvertTask& task) {
             return text(QT_TRANSLATE_NOOP("SettingsSummary", "目标大小 %1 MB"))
                 .arg(task.target_size_mb);
         }},
        {"loudness_lufs", &SettingEffects::loudness, differs_in(&ConvertTask::loudness_lufs),
         [](const ConvertTask& task) {
             return text(QT_TRANSLATE_NOOP("SettingsSummary", "音量标准化 %1 LUFS"))
                 .arg(task.loudness_lufs);
         }},
    };
    return all;
}

} // namespace

QList<ChangedSetting> changed_settings(Route route, const ConvertTask& task) {
    const ConvertTask opening = window_opening_task();
    const SettingEffects effects = setting_effects(route, task);
    QList<ChangedSetting> changed;
    for (const Field& field : fields())
        if (field.differs(task, opening))
            changed.append({QString::fromLatin1(field.name), field.text(task),
                            (effects.*field.effect).isEmpty()});
    return changed;
}

QString applied_summary(const QList<ChangedSetting>& changed) {
    QStringList applied;
    for (const ChangedSetting& setting : changed)
        if (setting.in_effect)
            applied << setting.text;
    return applied.isEmpty() ? text(QT_TRANSLATE_NOOP("SettingsSummary", "将应用: 默认设置"))
                             : text(QT_TRANSLATE_NOOP("SettingsSummary", "将应用: ")) +
                                   applied.join(text(QT_TRANSLATE_NOOP("SettingsSummary", "，")));
}
