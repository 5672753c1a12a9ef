// The engine's folders depend one way: a file in core/<folder>/ includes only its own folder and
// the folders core/CMakeLists.txt links it to (DEPENDS, followed down). An include that points
// up or sideways fails here with the file and the line, before it can grow into a cycle.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// The macro has to be a string literal, since it is joined to the folder name at compile time.
const QString CORE_DIR = QStringLiteral(MARLINTO_SOURCE_DIR "/core");

// folder -> the folders it links directly, as core/CMakeLists.txt declares them.
QHash<QString, QStringList> declared_links(QString* error) {
    QFile file(CORE_DIR + QStringLiteral("/CMakeLists.txt"));
    // A failure is told through error and not by the empty result, so callers must check error
    // first.
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    QHash<QString, QStringList> links;
    // Captures the part's name and, if present, its DEPENDS list. A part without dependencies
    // still matches and gets an empty second capture, so it is stored with an empty list and
    // counts as declared.
    static const QRegularExpression part(
        QStringLiteral("marlinto_core_part\\((\\w+)(?:\\s+DEPENDS((?:\\s+marlinto_\\w+)+))?\\s+SOURCES"));
    for (auto it = part.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        QStringList depends;
        // Cuts the prefix to turn a target into a folder name: marlinto_probing becomes probing.
        for (const QString& target : match.captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            depends << target.mid(QStringLiteral("marlinto_").size());
        links.insert(match.captured(1), depends);
    }
    return links;
}

// Follows the links down to the end: if a links b and b links c, a gives b and c. The starting
// folder is not put in beforehand, so it appears in the result only when a cycle leads back to it.
// The seen check ends the walk in such a cycle.
QSet<QString> reachable(const QHash<QString, QStringList>& links, const QString& folder) {
    QSet<QString> seen;
    QStringList todo = links.value(folder);
    while (!todo.isEmpty()) {
        const QString next = todo.takeLast();
        if (!seen.contains(next)) {
            seen.insert(next);
            todo << links.value(next);
        }
    }
    return seen;
}

} // namespace

class TestLayers : public QObject {
    Q_OBJECT

private slots:
    void every_folder_is_a_declared_library() {
        QString error;
        const auto links = declared_links(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QStringList folders =
            QDir(CORE_DIR).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QVERIFY(!folders.isEmpty());
        // Goes from the disk to the declarations, so a new folder without its own part fails here
        // by name.
        for (const QString& folder : folders)
            QVERIFY2(links.contains(folder), qPrintable(folder + " has no marlinto_core_part"));
        for (auto it = links.cbegin(); it != links.cend(); ++it)
            QVERIFY2(!reachable(links, it.key()).contains(it.key()),
                     qPrintable(it.key() + " links back to itself"));
        // Sources live in the folders only.
        const QStringList top = QDir(CORE_DIR).entryList({"*.cpp", "*.h"}, QDir::Files);
        QVERIFY2(top.isEmpty(), qPrintable(top.join(QLatin1Char(' '))));
    }

    void includes_point_down_only() {
        QString error;
        const auto links = declared_links(&error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The multiline option lets ^ match at the start of each line, not just of the text. Only
        // the first folder after core/ is captured.
        static const QRegularExpression include(QStringLiteral("^#include \"core/(\\w+)/"),
                                                QRegularExpression::MultilineOption);
        QStringList wrong;
        int files = 0;
        for (QDirIterator it(CORE_DIR, {"*.cpp", "*.h"}, QDir::Files,
                             QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString path = it.next();
            // The first section of the relative path is the folder: checks/task_check.h gives
            // checks.
            const QString folder = QDir(CORE_DIR).relativeFilePath(path).section('/', 0, 0);
            // Adds the file's own folder, which reachable leaves out.
            const QSet<QString> allowed = reachable(links, folder) << folder;
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            ++files;
            const QString text = QString::fromUtf8(file.readAll());
            for (auto m = include.globalMatch(text); m.hasNext();) {
                const auto match = m.next();
                // Collects the offending includes instead of stopping at the first, so one run
                // lists them all.
                if (!allowed.contains(match.captured(1)))
                    wrong << QStringLiteral("%1: %2").arg(QDir(CORE_DIR).relativeFilePath(path),
                                                          match.captured(0));
            }
        }
        // Guards against a walk that found few or no files, which would otherwise pass with
        // nothing checked.
        QVERIFY(files > 50);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
