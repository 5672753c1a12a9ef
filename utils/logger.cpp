/*
 * Builds one spdlog channel that writes to a daily file and to the console. setup_logger() adds
 * the sinks on its first call and then clears out old files; get_logger() returns the channel and
 * runs the set-up if it has no sinks. Both work on spdlog's registry under one mutex, and an empty
 * sink list is what marks the channel as not set up. A file that cannot be opened costs only the
 * file sink.
 */
#include "utils/logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <mutex>
#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

namespace {

// Level names in capitals (DEBUG, INFO, WARNING ...); spdlog's own %l is lower case.
class UpperLevelFlag final : public spdlog::custom_flag_formatter {
public:
    // Only a to z are shifted, so "warning" becomes "WARNING" whatever the locale.
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const auto name = spdlog::level::to_string_view(msg.level);
        for (const char c : name)
            dest.push_back(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    }
    // spdlog copies a formatter together with its custom flags, so each flag must be able to
    // produce its own copy.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<UpperLevelFlag>();
    }
};

std::unique_ptr<spdlog::formatter> make_formatter(const std::string& pattern) {
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    // The flag has to be added before set_pattern(), which compiles the pattern and looks up the
    // custom flags as it does so.
    formatter->add_flag<UpperLevelFlag>('*').set_pattern(pattern);
    return formatter;
}

std::mutex& setup_mutex() {
    // Created on first use, so it is ready even for a call made while other statics are being
    // initialised.
    static std::mutex mutex;
    return mutex;
}

// The registered channel, created without sinks on first use. Caller holds setup_mutex.
std::shared_ptr<spdlog::logger> channel() {
    if (auto existing = spdlog::get(LOGGER_NAME))
        return existing;
    auto created = std::make_shared<spdlog::logger>(LOGGER_NAME);
    // Registering a name twice throws. The lookup above and the caller's lock keep two threads
    // from both getting here.
    spdlog::register_logger(created);
    return created;
}

spdlog::filename_t native_file_name(const QString& path) {
#ifdef SPDLOG_WCHAR_FILENAMES
    // spdlog's file name type is wide in this configuration and a byte string otherwise, which
    // then needs the system's file name encoding.
    return path.toStdWString();
#else
    return QFile::encodeName(path).toStdString();
#endif
}

void report_no_file(const QString& path, const QString& reason) {
    const QString line =
        QStringLiteral("[WARNING] 无法创建日志文件 %1（%2），本次运行只在控制台输出日志\n")
            .arg(QDir::toNativeSeparators(path), reason);
    // Goes straight to standard error because the channel has no sinks yet when this is called.
    std::fputs(line.toUtf8().constData(), stderr);
    std::fflush(stderr);
}

} // namespace

QString log_folder() {
#ifdef Q_OS_WIN
    return QDir(QDir::homePath()).filePath(QStringLiteral("AppData/Roaming/Quabbet/logs"));
#else
    return QDir(QDir::homePath()).filePath(QStringLiteral(".quabbet/logs"));
#endif
}

QString log_file_name(const QDate& date) {
    return QStringLiteral("app_%1.log").arg(date.toString(QStringLiteral("yyyyMMdd")));
}

std::shared_ptr<spdlog::logger> setup_logger() {
    const std::lock_guard<std::mutex> lock(setup_mutex());
    const QString folder = log_folder();
    const bool folder_made = QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(log_file_name(QDate::currentDate()));

    auto logger = channel();
    // The channel lets everything from debug up pass and the sinks choose: the file takes debug,
    // the console starts at info.
    logger->set_level(spdlog::level::debug);
    // Sinks are added once per process; the file picked then stays in use past midnight.
    if (!logger->sinks().empty())
        return logger;

    if (!folder_made) {
        report_no_file(file,
                       QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder)));
    } else {
        // The sink opens its file in the constructor and throws when it cannot; the console sink
        // below is added either way.
        try {
            auto file_sink =
                std::make_shared<spdlog::sinks::basic_file_sink_mt>(native_file_name(file));
            file_sink->set_level(spdlog::level::debug);
            file_sink->set_formatter(make_formatter("[%*] %Y-%m-%d %H:%M:%S - %n - %v"));
            logger->sinks().push_back(std::move(file_sink));
        } catch (const std::exception& error) {
            report_no_file(file, QString::fromLocal8Bit(error.what()));
        }
    }
    auto console_sink = std::make_shared<spdlog::sinks::stdout_sink_mt>();
    console_sink->set_level(spdlog::level::info);
    console_sink->set_formatter(make_formatter("[%*] %v"));
    logger->sinks().push_back(std::move(console_sink));
    // Each record reaches the file at once, so a crash does not swallow the last lines.
    logger->flush_on(spdlog::level::debug);

    // Reached only by the call that added the sinks, so old files are cleared once per process.
    cleanup_old_logs(folder, LOG_KEEP_DAYS);
    return logger;
}

std::shared_ptr<spdlog::logger> get_logger() {
    {
        // The inner block releases the mutex before setup_logger() takes it again, as std::mutex
        // is not recursive. If another thread finishes the set-up in between, setup_logger() sees
        // the sinks and adds none.
        const std::lock_guard<std::mutex> lock(setup_mutex());
        auto logger = channel();
        if (!logger->sinks().empty())
            return logger;
    }
    return setup_logger();
}

void cleanup_old_logs(const QString& folder, int days) {
    try {
        const QDir dir(folder);
        if (!dir.exists())
            return;
        // For 7 days this is 604800 seconds back. The qint64 keeps the product from overflowing an
        // int, which would happen from 24856 days on.
        const QDateTime cutoff = QDateTime::currentDateTime().addSecs(-qint64(days) * 24 * 60 * 60);
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden);
        for (const QFileInfo& entry : entries) {
            // Every "*.log" directly in the folder qualifies, whatever the rest of its name;
            // subfolders are not entered.
            if (!entry.fileName().endsWith(QLatin1String(".log"), Qt::CaseSensitive))
                continue;
            if (entry.lastModified() < cutoff)
                QFile::remove(entry.filePath()); // one that cannot go is skipped
        }
    } catch (...) {
        // Clean-up is a courtesy; it never stops the program.
    }
}
