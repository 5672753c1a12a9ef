// translations/marlinto_en.ts holds an English text for every text of the sources: a text
// added without one, or the file left behind the sources, fails here (the fix:
// cmake --build build --target update_translations, then translate what is unfinished).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The build must define MARLINTO_SOURCE_DIR as a quoted string, since QStringLiteral accepts only
// a literal. TS_FILE is built from this constant during static initialisation, so it has to stay
// below it.
const QString SOURCE_DIR = QStringLiteral(MARLINTO_SOURCE_DIR);
const QString TS_FILE = SOURCE_DIR + QStringLiteral("/translations/marlinto_en.ts");

struct Message {
    QString context;
    QString source;
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or "" for a finished one
};

// Reads the file as a stream and adds a message when its translation element is reached. The error
// text is written only on failure and never cleared, so callers pass in an empty string and check
// it before using the list.
QList<Message> read_ts(const QString& path, QString* error) {
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            // The context name is kept across iterations, because one name element serves every
            // message that follows it until the next name.
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("message")) {
            // Starting from a fresh record keeps the source of the previous message from leaking
            // into this one.
            current = {context, {}, {}, {}};
        } else if (xml.name() == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // The attribute has to be taken first: readElementText moves the reader on to the
            // closing tag, where the attributes are gone.
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            current.translation = xml.readElementText();
            messages << current;
        }
    }
    // The loop also ends on malformed XML, so the messages returned then are only those read
    // before the break.
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// Besides labelling failures, this text is the key by which the update check matches messages, so
// changing its form changes what counts as the same text.
QString describe(const Message& message) {
    return message.context + QStringLiteral(": ") + message.source;
}

// Returns a set, so order and repetition do not matter: "%1 of %2" agrees with "%2: %1". Digits
// are taken greedily, which makes "%12" one marker and not "%1" followed by a 2.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%\\d+"));
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

// Both content checks read the file as it stands; the last one runs lupdate on a temporary copy
// and compares the two.
class TestTranslationFile : public QObject {
    Q_OBJECT

private slots:
    void every_text_is_translated();
    void translations_keep_the_placeholders();
    void the_file_is_up_to_date_with_the_sources();
};

void TestTranslationFile::every_text_is_translated() {
    QString error;
    const QList<Message> messages = read_ts(TS_FILE, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // Without a minimum count, a file read as empty or nearly so would pass the loop below with
    // nothing to complain about.
    QVERIFY(messages.size() > 100);
    QStringList unfinished;
    for (const Message& message : messages)
        if (!message.type.isEmpty() || message.translation.trimmed().isEmpty())
            unfinished << describe(message);
    QVERIFY2(unfinished.isEmpty(),
             qPrintable(QStringLiteral("without English:\n") + unfinished.join(QLatin1Char('\n'))));
}

void TestTranslationFile::translations_keep_the_placeholders() {
    QString error;
    const QList<Message> messages = read_ts(TS_FILE, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList wrong;
    for (const Message& message : messages)
        if (placeholders(message.source) != placeholders(message.translation))
            wrong << describe(message) + QStringLiteral(" -> ") + message.translation;
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

void TestTranslationFile::the_file_is_up_to_date_with_the_sources() {
    // lupdate over the sources into a copy: a text the file lacks comes in unfinished, a text
    // the sources no longer have goes.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("marlinto_en.ts"));
    QVERIFY(QFile::copy(TS_FILE, copy));
    // QFile::copy carries the permissions over, so a read-only original would give lupdate a copy
    // it cannot write.
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    // The build passes the whole argument list as one string with the arguments parted by "|".
    QStringList args = QStringLiteral(MARLINTO_LUPDATE_ARGS).split(QLatin1Char('|'));
    args << QStringLiteral("-ts") << copy;
    QProcess lupdate;
    // Relative paths among the arguments resolve against the source folder, not the folder the
    // test was started in.
    lupdate.setWorkingDirectory(SOURCE_DIR);
    lupdate.start(QStringLiteral(MARLINTO_LUPDATE), args);
    // This also returns false when lupdate could not be started, and the error string then gives
    // the reason.
    QVERIFY2(lupdate.waitForFinished(120000), qPrintable(lupdate.errorString()));
    QCOMPARE(lupdate.exitCode(), 0);

    QString error;
    const QList<Message> before = read_ts(TS_FILE, &error);
    // Both reads share one error string; as read_ts never clears it, a failure of the first read
    // survives the second.
    const QList<Message> after = read_ts(copy, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList missing;
    for (const Message& message : after)
        if (message.type == QLatin1String("unfinished"))
            missing << describe(message);
    QVERIFY2(missing.isEmpty(),
             qPrintable(QStringLiteral("texts in the sources without English (run the "
                                       "update_translations target and translate them):\n") +
                        missing.join(QLatin1Char('\n'))));
    QSet<QString> current;
    for (const Message& message : after)
        current.insert(describe(message));
    QStringList gone;
    // Compared by context and source whatever the type, so an entry counts as gone only when
    // lupdate has dropped it from the copy.
    for (const Message& message : before)
        if (!current.contains(describe(message)))
            gone << describe(message);
    QVERIFY2(gone.isEmpty(), qPrintable(QStringLiteral("no longer in the sources:\n") +
                                        gone.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestTranslationFile)
#include "tst_translation_file.moc"
