#pragma once

#include "core/choices/preset.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Where the user's presets live: presets/ in the window's config folder (beside the settings
// file QSettings writes for it), whichever program asks.
QString user_preset_folder();

// The built-in presets and the user's own, one JSON file each in a folder. An empty folder
// holds built-ins only, and saving there fails with the reason. Files are read and written as
// regular files only (plain_file), so a crash or a full disk leaves the old file or the new
// one, and a pipe, device or link in the folder or at an export's path is refused.
class PresetStore {
public:
    explicit PresetStore(QString folder);

    const QString& folder() const { return folder_; }

    struct Listing {
        QList<Preset> presets; // built-ins first, then the user's by name
        QStringList problems;  // "<file>: <reason>" for each file that could not be read
        QHash<QString, QString> files; // user preset name -> the file it was read from
    };
    Listing list() const;
    // A built-in or user preset by its exact name.
    std::optional<Preset> find(const QString& name) const;
    bool is_built_in(const QString& name) const;
    bool has_user_preset(const QString& name) const;

    // Each returns "" or the Chinese reason it was not done.
    // Writes preset (its built_in ignored) under its name, replacing a user preset of that name
    // in the file that preset was read from (which a preset copied in by hand may name freely).
    QString save(const Preset& preset);
    QString rename(const QString& from, const QString& to);
    QString remove(const QString& name);
    // Reads a preset file from anywhere, checks it and stores a copy. A name already taken
    // (by a built-in or the user's) gets " (2)", " (3)", ...: stored_name says which.
    QString import_file(const QString& path, QString* stored_name = nullptr);
    QString export_to(const QString& name, const QString& path) const;

    // The file a user preset of this name is kept in, inside the folder: the name's letters
    // and digits as they are, every other character percent-encoded, cut and completed with
    // a hash when long. Never a path separator, "..", a leading dot or a control character.
    static QString file_name_for(const QString& name);

private:
    QString path_for(const QString& name) const;
    // The file a user preset of this name is kept in now, or where a new one goes.
    QString file_of(const QString& name, const Listing& listing) const;
    QString write(const QString& path, const Preset& preset) const;
    QString free_name(const QString& wanted) const;

    QString folder_;
};
