/*
 * Keeps the user's presets as one JSON file each in a folder and lists them behind the built-in
 * ones. There is no cache: list reads the folder anew, and find, save, rename, remove and
 * free_name all work from such a listing. A preset's name is the one inside its file; the file
 * name is only derived from it, so Listing::files records where each was really found. Methods
 * that change something return "" on success or the reason.
 */
#include "core/choices/preset_store.h"

#include "core/common/plain_file.h"
#include "core/common/program_names.h"
#include "core/common/user_text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString SUFFIX = QStringLiteral(".json");
// A preset file is a few hundred bytes; anything past this is not one.
constexpr qint64 MAX_FILE = 1 << 20;
// Well under the 255 bytes most file systems allow for a name.
constexpr int LONGEST_STEM = 120;

QString read_failure(const QString& path, const QString& why) {
    return user_text("PresetStore", "无法读取预设文件 %1: %2").arg(path, why);
}

} // namespace

QString user_preset_folder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/%1/%2/presets").arg(PROGRAM_ORGANISATION, PROGRAM_NAME);
}

PresetStore::PresetStore(QString folder) : folder_(std::move(folder)) {}

// Letters and digits of any script, "-" and "_" stay; other characters become the hex of their
// UTF-8 bytes: "a b" gives "a%20b.json". A slash or dot is escaped too, so a name cannot lead out
// of the folder, and "%" itself becomes "%25", so an escape cannot be confused with typed text.
QString PresetStore::file_name_for(const QString& name) {
    // By code point, so letters outside the basic plane (emoji) keep their own escapes.
    QString stem;
    for (const char32_t code : name.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (QChar::isLetterOrNumber(code) || code == U'-' || code == U'_') {
            stem += character;
            continue;
        }
        for (const char byte : character.toUtf8())
            stem += QStringLiteral("%%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0'));
    }
    // Measured in UTF-8 bytes, as file systems count. The hash is of the full name, so long names
    // with the same beginning get different files. "~" would be escaped in an ordinary stem, so a
    // shortened one cannot equal it.
    if (stem.toUtf8().size() > LONGEST_STEM) {
        const QString hash = QString::fromLatin1(
            QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
        // 120 / 4 keeps 30 UTF-16 units. A stem over 120 bytes has more units than that, so cut is
        // not empty for at() below.
        QString cut = stem.left(LONGEST_STEM / 4); // letters may take 4 bytes each
        if (cut.at(cut.size() - 1).isHighSurrogate())
            cut.chop(1); // no half a letter
        // A cut ending in "%e" loses the "e" and then the "%"; a complete "%e4" stays.
        while (cut.endsWith(QLatin1Char('%')) || cut.mid(cut.size() - 2, 1) == QLatin1String("%"))
            cut.chop(1); // no half an escape
        stem = cut + QLatin1Char('~') + hash;
    }
    return stem + SUFFIX;
}

QString PresetStore::path_for(const QString& name) const {
    return QDir(folder_).filePath(file_name_for(name));
}

QString PresetStore::file_of(const QString& name, const Listing& listing) const {
    // Prefers the file the preset was read from, so one copied in under another file name is
    // overwritten in place instead of gaining a twin.
    return listing.files.value(name, path_for(name));
}

PresetStore::Listing PresetStore::list() const {
    Listing listing;
    listing.presets = built_in_presets();
    if (folder_.isEmpty())
        return listing;
    QList<Preset> own;
    const QDir dir(folder_);
    // Sorted by file name so that, of two files holding the same preset name, the same one wins
    // each time: the first.
    for (const QFileInfo& entry :
         dir.entryInfoList({QStringLiteral("*") + SUFFIX}, QDir::Files | QDir::System, QDir::Name)) {
        QString why;
        const std::optional<QByteArray> bytes = plain_file::read(entry.filePath(), MAX_FILE, &why);
        std::optional<Preset> preset = bytes ? preset_from_json(*bytes, &why) : std::nullopt;
        // One unreadable file becomes a problem in the listing and does not hide the others.
        if (!preset) {
            listing.problems << read_failure(entry.filePath(), why);
            continue;
        }
        // A file copied in by hand under another name, or a name a built-in has.
        if (is_built_in(preset->name) ||
            std::any_of(own.cbegin(), own.cend(),
                        [&](const Preset& p) { return p.name == preset->name; })) {
            listing.problems << read_failure(
                entry.filePath(), user_text("PresetStore", "已有同名预设“%1”").arg(preset->name));
            continue;
        }
        // Built-in presets never enter files; remove relies on this map to find a user's own.
        listing.files.insert(preset->name, entry.filePath());
        own << *preset;
    }
    // Sorts the user's presets alone, so the built-in ones keep their fixed order in front.
    std::sort(own.begin(), own.end(), [](const Preset& a, const Preset& b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    listing.presets += own;
    return listing;
}

std::optional<Preset> PresetStore::find(const QString& name) const {
    for (const Preset& preset : list().presets)
        if (preset.name == name)
            return preset;
    return std::nullopt;
}

bool PresetStore::is_built_in(const QString& name) const {
    return std::any_of(built_in_presets().cbegin(), built_in_presets().cend(),
                       [&](const Preset& p) { return p.name == name; });
}

bool PresetStore::has_user_preset(const QString& name) const {
    const std::optional<Preset> found = find(name);
    return found && !found->built_in;
}

QString PresetStore::write(const QString& path, const Preset& preset) const {
    if (folder_.isEmpty())
        return user_text("PresetStore", "没有可保存预设的文件夹");
    if (!QDir().mkpath(folder_))
        return user_text("PresetStore", "无法创建预设文件夹 %1").arg(folder_);
    return plain_file::write(path, preset_to_json(preset));
}

// Cleans a copy first and then checks it, so what is checked is what gets written. An existing
// user preset of the same name is overwritten without a question; has_user_preset tells a caller
// beforehand.
QString PresetStore::save(const Preset& given) {
    Preset preset = given;
    preset.name = preset.name.trimmed();
    preset.built_in = false;
    preset.settings = preset_settings(preset.settings);
    if (const QString reason = preset_name_refusal(preset.name); !reason.isEmpty())
        return reason;
    if (is_built_in(preset.name))
        return user_text("PresetStore", "“%1”是内置预设的名称，请换一个名称").arg(preset.name);
    if (const QString reason = preset_refusal(preset.mode, preset.settings); !reason.isEmpty())
        return reason;
    return write(file_of(preset.name, list()), preset);
}

QString PresetStore::rename(const QString& from, const QString& to_given) {
    const QString to = to_given.trimmed();
    if (is_built_in(from))
        return user_text("PresetStore", "内置预设不能重命名");
    const Listing listing = list();
    const auto found = std::find_if(listing.presets.cbegin(), listing.presets.cend(),
                                    [&](const Preset& p) { return p.name == from; });
    if (found == listing.presets.cend())
        return user_text("PresetStore", "找不到预设“%1”").arg(from);
    if (to == from)
        return {};
    // Needed because save would overwrite the other preset. Built-in names are in the listing too
    // and are refused here as well.
    if (std::any_of(listing.presets.cbegin(), listing.presets.cend(),
                    [&](const Preset& p) { return p.name == to; }))
        return user_text("PresetStore", "已有名为“%1”的预设，请换一个名称").arg(to);
    Preset preset = *found;
    preset.name = to;
    // The new file is written before the old one goes, so a failed save leaves the preset under
    // its old name.
    if (const QString reason = save(preset); !reason.isEmpty())
        return reason;
    const QString old_file = file_of(from, listing);
    // A hand-copied file may already bear the file name that belongs to the new name. save has
    // then just written into it, and removing it would delete the renamed preset.
    if (old_file != path_for(to) && !QFile::remove(old_file))
        return user_text("PresetStore", "无法删除旧的预设文件 %1").arg(old_file);
    return {};
}

QString PresetStore::remove(const QString& name) {
    if (is_built_in(name))
        return user_text("PresetStore", "内置预设不能删除");
    const Listing listing = list();
    // Only files that could be read as presets are in the map, so one listed as a problem cannot
    // be removed by name.
    if (!listing.files.contains(name))
        return user_text("PresetStore", "找不到预设“%1”").arg(name);
    const QString file = listing.files.value(name);
    if (!QFile::remove(file))
        return user_text("PresetStore", "无法删除预设文件 %1").arg(file);
    return {};
}

QString PresetStore::free_name(const QString& wanted) const {
    // The folder is read once, however many names are taken.
    QSet<QString> taken;
    for (const Preset& preset : list().presets)
        taken.insert(preset.name);
    QString name = wanted;
    // If "A" is taken it tries "A (2)", then "A (3)", until one is free; the number is always
    // added to the wanted name, not to the last try.
    for (int n = 2; taken.contains(name); ++n)
        name = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    return name;
}

QString PresetStore::import_file(const QString& path, QString* stored_name) {
    QString why;
    const std::optional<QByteArray> bytes = plain_file::read(path, MAX_FILE, &why);
    std::optional<Preset> preset = bytes ? preset_from_json(*bytes, &why) : std::nullopt;
    if (!preset)
        return read_failure(path, why);
    // Built-in names count as taken, so an exported built-in comes back as a numbered user preset.
    preset->name = free_name(preset->name);
    // The added number can break the length limit: 98 characters plus " (2)" make 102.
    if (const QString reason = preset_name_refusal(preset->name); !reason.isEmpty())
        return reason;
    if (const QString reason = save(*preset); !reason.isEmpty())
        return reason;
    // Set only after the save has worked, so on failure the caller's text is unchanged.
    if (stored_name)
        *stored_name = preset->name;
    return {};
}

QString PresetStore::export_to(const QString& name, const QString& path) const {
    const std::optional<Preset> preset = find(name);
    if (!preset)
        return user_text("PresetStore", "找不到预设“%1”").arg(name);
    return plain_file::write(path, preset_to_json(*preset));
}
