#include "core/files/leftovers.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace leftovers {

namespace {

#ifdef Q_OS_UNIX
// Work folders hold flat files; anything nested deeper than this was not put there by us.
constexpr int MAX_DEPTH = 8;

// Closes a descriptor when it goes out of scope (its lock, if any, goes with it).
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    const int fd_;
};

// Ours and abandoned: this user's, unchanged for a while, and nobody holds its lock (which
// the caller then holds until fd closes).
bool abandoned(int fd, const struct stat& entry) {
    if (entry.st_uid != ::geteuid())
        return false;
    const qint64 age_ms = (qint64(::time(nullptr)) - qint64(entry.st_mtime)) * 1000;
    if (age_ms < STALE_AFTER_MS)
        return false;
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// Whether name in folder is still the entry that was opened (nobody swapped it meanwhile).
bool still_there(int folder, const char* name, const struct stat& opened) {
    struct stat now {};
    return ::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
           now.st_ino == opened.st_ino;
}

// A listing of the open folder fd, through a copy of it (closedir closes the copy).
DIR* list_folder(int fd) {
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return nullptr;
    DIR* listing = ::fdopendir(copy);
    if (!listing)
        ::close(copy);
    return listing;
}

// Removes everything inside the open folder fd: entries are unlinked by name, never followed;
// sub-folders are opened without following links.
void empty_folder(int fd, int depth) {
    DIR* listing = list_folder(fd);
    if (!listing)
        return;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        if (::unlinkat(fd, name, 0) == 0 || depth >= MAX_DEPTH)
            continue;
        const Fd inner(::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner.valid())
            continue;
        empty_folder(inner.get(), depth + 1);
        ::unlinkat(fd, name, AT_REMOVEDIR);
    }
    ::closedir(listing);
}

bool remove_partial(int folder, const char* name) {
    // O_NOFOLLOW: a link at a partial name is someone else's, and stays.
    const Fd fd(::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat entry {};
    if (!fd.valid() || ::fstat(fd.get(), &entry) != 0 || !S_ISREG(entry.st_mode) ||
        !abandoned(fd.get(), entry) || !still_there(folder, name, entry))
        return false;
    return ::unlinkat(folder, name, 0) == 0;
}

bool remove_work_folder(int folder, const char* name) {
    const Fd fd(::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat entry {};
    if (!fd.valid() || ::fstat(fd.get(), &entry) != 0 || !S_ISDIR(entry.st_mode) ||
        !abandoned(fd.get(), entry) || !still_there(folder, name, entry))
        return false;
    empty_folder(fd.get(), 0);
    return ::unlinkat(folder, name, AT_REMOVEDIR) == 0;
}
#endif

} // namespace

bool is_partial_name(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.(.+_converted(_[0-9]+)?|.+~[0-9a-f]{8})\\.partial(\\.[A-Za-z0-9]+)?$"));
    return pattern.match(name).hasMatch();
}

bool is_temp_work_folder_name(const QString& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^marlinto-(reverse|passlog)-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

bool is_work_folder_name(const QString& name) {
    return name.startsWith(QLatin1Char('.')) && is_temp_work_folder_name(name.mid(1));
}

namespace {

// Removes the stale entries of folder whose names first (a cheap test on the raw name) and
// then ours pass, each by what it is.
template <typename RawTest, typename Remove>
int sweep_entries(const QString& folder, RawTest first, Remove remove) {
#ifdef Q_OS_UNIX
    const Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid())
        return 0;
    DIR* listing = list_folder(fd.get());
    if (!listing)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(listing))
        if (first(entry->d_name) && remove(fd.get(), entry->d_name))
            ++removed;
    ::closedir(listing);
    return removed;
#else
    Q_UNUSED(folder);
    Q_UNUSED(first);
    Q_UNUSED(remove);
    return 0;
#endif
}

} // namespace

int sweep(const QString& folder) {
    return sweep_entries(
        folder, [](const char* name) { return name[0] == '.'; }, // ours are all hidden
        [](int fd, const char* raw) {
#ifdef Q_OS_UNIX
            const QString name = QFile::decodeName(raw);
            return (is_work_folder_name(name) && remove_work_folder(fd, raw)) ||
                   (is_partial_name(name) && remove_partial(fd, raw));
#else
            Q_UNUSED(fd);
            Q_UNUSED(raw);
            return false;
#endif
        });
}

int sweep_temp(const QString& folder) {
    // The system's folder holds everybody's files: only names of ours are looked at closely.
    return sweep_entries(
        folder.isEmpty() ? QDir::tempPath() : folder,
        [](const char* name) { return qstrncmp(name, "marlinto-", 9) == 0; },
        [](int fd, const char* raw) {
#ifdef Q_OS_UNIX
            return is_temp_work_folder_name(QFile::decodeName(raw)) &&
                   remove_work_folder(fd, raw);
#else
            Q_UNUSED(fd);
            Q_UNUSED(raw);
            return false;
#endif
        });
}

} // namespace leftovers
