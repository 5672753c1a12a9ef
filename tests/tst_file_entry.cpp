// What stands at a path, judged without opening it: the free-name check sees dangling links,
// and pipes, devices, sockets and folders are refused as inputs before anything reads them.
#include "core/files/file_entry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Makes the entry kind names at path: "file", "folder", "fifo", "socket", "dangling link",
// "link to file", "link to fifo"; "missing" makes nothing.
bool make_entry(const QString& kind, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("missing"))
        return true;
    if (kind == QLatin1String("file")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(name.constData(), 0600) == 0;
    if (kind == QLatin1String("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
            return false;
        qstrncpy(address.sun_path, name.constData(), sizeof(address.sun_path));
        const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd); // the socket file stays
        return bound;
    }
    if (kind == QLatin1String("dangling link"))
        return QFile::link(path + QStringLiteral(".gone"), path);
    if (kind.startsWith(QLatin1String("link to "))) {
        const QString target = path + QStringLiteral(".target");
        return make_entry(kind.mid(8), target) && QFile::link(target, path);
    }
    return false;
}

} // namespace

class TestFileEntry : public QObject {
    Q_OBJECT

private slots:
    void what_is_there_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("refused_as"); // "" when it is a usable input
        QTest::newRow("nothing") << "missing" << false << "";
        QTest::newRow("regular file") << "file" << true << "";
        QTest::newRow("link to a regular file") << "link to file" << true << "";
        // Following it, a dangling link looks like nothing; it is something all the same.
        QTest::newRow("dangling link") << "dangling link" << true << "";
        QTest::newRow("folder") << "folder" << true << QStringLiteral("文件夹");
        QTest::newRow("named pipe") << "fifo" << true << QStringLiteral("命名管道");
        QTest::newRow("link to a named pipe") << "link to fifo" << true << QStringLiteral("命名管道");
        QTest::newRow("socket") << "socket" << true << QStringLiteral("套接字");
    }

    // Nothing here opens the entry: a named pipe with no writer would block the test for good.
    void what_is_there() {
        QFETCH(QString, kind);
        QFETCH(bool, exists);
        QFETCH(QString, refused_as);
        QTemporaryDir dir(QStringLiteral("/tmp/fe-XXXXXX")); // short: socket paths are short
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("f.mp4"));
        QVERIFY(make_entry(kind, path));

        QCOMPARE(entry_exists(path), exists);
        const QString refusal = non_regular_input_text(path);
        if (refused_as.isEmpty()) {
            QCOMPARE(refusal, QString());
        } else {
            QVERIFY2(refusal.contains(refused_as), qPrintable(refusal));
            QVERIFY2(refusal.contains(path), qPrintable(refusal)); // names the file
        }
    }

    // A device is refused the same way, without reading a byte of it.
    void devices_are_refused() {
        for (const QString& device : {QStringLiteral("/dev/zero"), QStringLiteral("/dev/null")}) {
            QVERIFY(entry_exists(device));
            const QString refusal = non_regular_input_text(device);
            QVERIFY2(refusal.contains(QStringLiteral("设备文件")) && refusal.contains(device),
                     qPrintable(refusal));
        }
    }
};

QTEST_GUILESS_MAIN(TestFileEntry)
#include "tst_file_entry.moc"
