#pragma once

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

// A D-Bus bus of the test's own for the tests that talk to a stand-in service (the desktop's
// notifications, logind), never to the user's desktop or the machine's system services. It
// has no service folders: nothing installed on the machine may start on it.
class PrivateBus {
public:
    // Starts dbus-daemon; false when it is not installed or did not start.
    bool start() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid())
            return false;
        const QString config = dir_.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral(
                       R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                       .arg(dir_.path())
                       .toUtf8());
        file.close();
        daemon_.start(daemon, {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!daemon_.waitForStarted() || !daemon_.waitForReadyRead(5000))
            return false;
        address_ = QString::fromLocal8Bit(daemon_.readLine().trimmed());
        return !address_.isEmpty();
    }
    bool running() const { return daemon_.state() == QProcess::Running; }
    QString address() const { return address_; }

    ~PrivateBus() {
        if (daemon_.state() == QProcess::Running) {
            daemon_.terminate();
            daemon_.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};
