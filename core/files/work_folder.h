#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// A private folder a task keeps its intermediate files in, beside the output: that disk was
// chosen to hold the result, while the system's temporary folder is often in memory, which
// a reverse's stretches exist to spare (the system folder serves only when the output's
// refuses). Named for what it holds, ".marlinto-reverse-XXXXXX" or ".marlinto-passlog-XXXXXX"
// (without the dot in the system folder). Locked while it exists, as partial files are, so
// that a program killed mid-task leaves a folder the next conversion recognises as
// abandoned (see leftovers.h). Removed with everything in it when the object goes, however
// the task ends.
class WorkFolder {
public:
    enum class Kind {
        Reverse, // a reverse's stretches
        PassLog, // a two-pass encode's first-pass log
    };
    // The folder's name pattern in the output's folder (hidden) and in the system's.
    static QString hidden_pattern(Kind kind);
    static QString temp_pattern(Kind kind);

    // nullptr when neither folder can hold one.
    static std::unique_ptr<WorkFolder> beside(const QString& output_path, Kind kind);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    QString path() const { return folder_->path(); }
    QString filePath(const QString& name) const { return folder_->filePath(name); }

private:
    explicit WorkFolder(std::unique_ptr<QTemporaryDir> folder);

    std::unique_ptr<QTemporaryDir> folder_;
    int lock_fd_ = -1; // the open folder, holding its lock
};
