#pragma once

#include <QObject>
#include <QString>

class MainWindow;

// How the documentation's pictures are made (tools/make-screenshot.sh): the real window, on
// the files it was given, presses Start and saves what it shows to a PNG once the batch has
// ended (or only a given number of files is left converting) or a set time after Start,
// whichever comes first, then quits.
//
//   MARLINTO_SNAPSHOT=<file.png>       turns it on
//   MARLINTO_SNAPSHOT_LEFT=<n>         as soon as no more than n files are left, all of them
//                                      converting (default 0: when the batch ends)
//   MARLINTO_SNAPSHOT_SECONDS=<s>      at the latest this long after Start (default 120)
//
// The picture is the window's own rendering (QWidget::grab), so it works on the offscreen
// platform with no display.
class Snapshot : public QObject {
    Q_OBJECT
public:
    // Null when MARLINTO_SNAPSHOT is not set; otherwise owned by window.
    static Snapshot* arm_from_environment(MainWindow& window);

private:
    Snapshot(MainWindow& window, QString target, int left, int seconds);
    void start();
    // Takes the picture once only the wanted number of files is left, all converting.
    void rows_changed();
    void take_soon();
    void take();

    MainWindow& window_;
    QString target_;
    int left_;
    int seconds_;
    bool taken_ = false;
};
