#pragma once

#include "core/task/trim_range.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QButtonGroup;
class QMainWindow;
class QObject;
class QSettings;
class QSplitter;
class QWidget;

// The user's settings as the program opens them at start: QSettings' own file, unless that
// path holds something other than a regular file (a named pipe would block the start for
// good, a device never ends). Then it is left alone with one log line, and this run
// remembers into a temporary file that goes with the returned object.
std::shared_ptr<QSettings> open_user_settings();

// Remembers the window between runs: the conversion mode, every named settings control, the
// window's size and splitter, and the files not converted yet. Controls are found by object
// name, so a new named control is remembered without changes here.
class SettingsStore {
public:
    explicit SettingsStore(std::shared_ptr<QSettings> settings);

    // The checked button of modes, and under root every named QComboBox (its text), QCheckBox,
    // QSpinBox, QSlider, QLineEdit and QTabWidget (its current page's name).
    void save_controls(const QWidget& root, const QButtonGroup& modes);
    // In the order that keeps the panel's rules right: the mode first (by clicking its button,
    // so the format list follows), then the format, the other lists, and the rest. A value a
    // list does not offer, or a number out of range, is ignored; the tabs last, a tab the mode
    // leaves out ignored too.
    void restore_controls(QWidget& root, QButtonGroup& modes);
    // Calls changed, in context, whenever the mode or a control save_controls saves changes.
    void watch_controls(QWidget& root, QButtonGroup& modes, QObject* context,
                        const std::function<void()>& changed) const;

    void save_layout(const QMainWindow& window, const QSplitter& splitter);
    void restore_layout(QMainWindow& window, QSplitter& splitter);

    void save_unfinished(const QStringList& paths);
    // The remembered files that still exist; missing counts those that are gone.
    QStringList unfinished(int* missing = nullptr) const;
    // Why each failed one of the unfinished files failed, by path; settings written before
    // this was kept have none, and their files come back waiting. A reason comes back in its
    // defined wording with its translation in this run's language noted (see from_cause);
    // one kept without its cause (an older version's) as it was kept.
    void save_failures(const QMap<QString, QString>& reasons);
    QMap<QString, QString> failures() const;
    // The own ranges of the unfinished files that have one, by path.
    void save_ranges(const QMap<QString, TrimRange>& ranges);
    QMap<QString, TrimRange> ranges() const;
    // The own crop rectangles ("W:H:X:Y") of the unfinished files that have one, by path; one
    // that does not read as a rectangle is dropped.
    void save_crops(const QMap<QString, QString>& areas);
    QMap<QString, QString> crops() const;

private:
    std::shared_ptr<QSettings> settings_;
};
