#pragma once

#include "core/task/convert_task.h"

#include <QString>
#include <QStringList>

// What the command line asks for, once every option is understood.
struct CliOptions {
    ConvertTask settings;    // the window's defaults, changed by the options; no file_path
    QStringList inputs;      // files and folders as given
    QString batch_file;      // --batch: the files and their settings come from this file
    QString when_done;       // --when-done: "suspend", "poweroff" or "" (nothing)
    bool recursive = false;
    bool dry_run = false;
    bool quiet = false;
    bool verbose = false;
    bool json = false;
    int jobs = 3;
};

// The outcome of reading the command line: options to run with, or text to print and the
// status to exit with (help and version: 0 on standard output; a usage error: 2 on standard
// error, naming the option or value).
struct CliParse {
    bool run = false;
    CliOptions options;
    int exit_code = 0;
    QString text;
    QString warnings; // for standard error, beside a text for standard output
};

// Reads arguments (the program name first). Only the presets in preset_folder are read (for
// --preset and --list-presets); none there: the built-ins only.
CliParse parse_command_line(const QStringList& arguments, const QString& preset_folder = {});

// One option's value in the window's own text: the window's texts and the short English
// aliases are accepted, letters in any case. "" when the value is not one of them.
QString choice_value(const QString& option, const QString& value);
