#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

// The private folder a reversed task keeps its stretches in, beside the output: that disk was
// chosen to hold the result, while the system's temporary folder is often in memory, which
// the stretches exist to spare (the system folder serves only when the output's refuses).
// Locked while it exists, as partial files are, so that a program killed mid-task leaves a
// folder the next conversion into that folder recognises as abandoned (see leftovers.h).
// Removed with everything in it when the object goes, however the task ends.
class ReverseWorkFolder {
public:
    // nullptr when neither folder can hold one.
    static std::unique_ptr<ReverseWorkFolder> beside(const QString& output_path);
    ~ReverseWorkFolder();
    ReverseWorkFolder(const ReverseWorkFolder&) = delete;
    ReverseWorkFolder& operator=(const ReverseWorkFolder&) = delete;

    QString path() const { return folder_->path(); }
    QString filePath(const QString& name) const { return folder_->filePath(name); }

private:
    explicit ReverseWorkFolder(std::unique_ptr<QTemporaryDir> folder);

    std::unique_ptr<QTemporaryDir> folder_;
    int lock_fd_ = -1; // the open folder, holding its lock
};
