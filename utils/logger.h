#pragma once

#include <QDate>
#include <QString>
#include <memory>

namespace spdlog {
class logger;
}

// The application log: one channel with a daily file in the user's profile and a console
// sink on standard output. The window holds the handle; the engine logs elsewhere.
inline constexpr const char* LOGGER_NAME = "Quabbet";
inline constexpr int LOG_KEEP_DAYS = 7;

// Sets the channel up once per process and returns it. When the log file cannot be
// created the channel keeps only its console sink and says so once on standard error.
std::shared_ptr<spdlog::logger> setup_logger();
// The channel, set up first when it has no sinks yet.
std::shared_ptr<spdlog::logger> get_logger();

// Deletes the "*.log" files in folder last changed more than days ago. Never fails.
void cleanup_old_logs(const QString& folder, int days = LOG_KEEP_DAYS);

// Where the files go: ~/AppData/Roaming/Quabbet/logs on Windows, ~/.quabbet/logs elsewhere.
QString log_folder();
// "app_YYYYMMDD.log" for the given local date.
QString log_file_name(const QDate& date);
