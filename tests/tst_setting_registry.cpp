/*
 * Checks the table of settings in three directions: against the settings table in docs/presets.md,
 * against itself, and against the tasks its rows read and write. Data slots turn preset rows into
 * test rows by key, and the tests look the row up again with setting::find, so a failure names the
 * setting. docs_table() reads the document afresh on each call, and changed_value() supplies a
 * value unlike the opening one, which the round-trip and the route tests both write into a task.
 * Expected results for routes and GIF loops are written out by hand.
 */
#include "core/choices/offered_choices.h"
#include "core/choices/setting_registry.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QtTest>

// The setting registry against itself and against docs/presets.md's settings table.
class TestSettingRegistry : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with its namesake ending in _data: the data slot fills the rows, and
    // the test then runs once per row.
    void docs_table_row_data();
    void docs_table_row();
    void docs_table_has_only_preset_keys();
    void rows_are_unique();
    void value_round_trips_data();
    void value_round_trips();
    void for_route_keeps_what_the_route_shows_data();
    void for_route_keeps_what_the_route_shows();
    void gif_plays_and_loop_data();
    void gif_plays_and_loop();
    void lists_offer_their_opening_choice();
    void offered_choices_are_the_rows();
};

namespace {

struct DocRow {
    QString type;
    QString opening;
};

QString unquoted(QString cell) {
    cell = cell.trimmed();
    // A lone backtick both starts and ends its cell, so the size test keeps it from being cut to
    // nothing.
    if (cell.startsWith(QLatin1Char('`')) && cell.endsWith(QLatin1Char('`')) && cell.size() >= 2)
        cell = cell.mid(1, cell.size() - 2);
    return cell;
}

// The settings table of docs/presets.md by key: "| `key` | type | `default` | values |".
QHash<QString, DocRow> docs_table() {
    QFile file(QStringLiteral(MARLINTO_SOURCE_DIR "/docs/presets.md"));
    // An unreadable document gives an empty table, which docs_table_row() reports as a missing key
    // and docs_table_has_only_preset_keys() as an empty table.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, DocRow> table;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        // The heading and the dashed line below it have no backtick after the first bar, so they
        // drop out here, as does the prose.
        if (!line.startsWith(QLatin1String("| `")))
            continue;
        // The bar at the start of the line yields an empty cell 0, so the key is cell 1, the type
        // cell 2 and the default cell 3. A bar inside one of these cells would shift those after
        // it.
        const QStringList cells = line.split(QLatin1Char('|'));
        if (cells.size() < 5)
            continue;
        // A key listed twice keeps its last row, so the table's size counts distinct keys.
        table.insert(unquoted(cells.at(1)), {cells.at(2).trimmed(), unquoted(cells.at(3))});
    }
    return table;
}

} // namespace

void TestSettingRegistry::docs_table_row_data() {
    QTest::addColumn<QString>("key");
    for (const setting::Row* row : setting::preset_rows())
        QTest::newRow(qPrintable(row->key)) << row->key;
}

void TestSettingRegistry::docs_table_row() {
    QFETCH(QString, key);
    const QHash<QString, DocRow> table = docs_table();
    QVERIFY2(table.contains(key), "docs/presets.md's settings table lacks the key");
    const setting::Row* row = setting::find(key);
    QVERIFY(row);
    QCOMPARE(table.value(key).type, setting::type_name(row->kind));
    QCOMPARE(table.value(key).opening, setting::default_text(*row));
}

void TestSettingRegistry::docs_table_has_only_preset_keys() {
    const QHash<QString, DocRow> table = docs_table();
    QVERIFY(!table.isEmpty());
    QSet<QString> keys;
    for (const setting::Row* row : setting::preset_rows())
        keys.insert(row->key);
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        QVERIFY2(keys.contains(it.key()), qPrintable(it.key()));
    // The loop has shown that the document's keys are a subset of the preset keys; equal sizes
    // then make the two sets the same.
    QCOMPARE(table.size(), keys.size());
}

void TestSettingRegistry::rows_are_unique() {
    QSet<QString> keys, objects, options;
    for (const setting::Row& row : setting::rows()) {
        QVERIFY2(!keys.contains(row.key), qPrintable(row.key));
        keys.insert(row.key);
        // Compares addresses, not contents: find() must hand out the very element that rows()
        // holds, not a copy.
        QCOMPARE(setting::find(row.key), &row);
        // Object names and option names may be empty, and several rows may share that emptiness;
        // uniqueness is asked only of the names that are set.
        if (!row.object_name.isEmpty()) {
            QVERIFY2(!objects.contains(row.object_name), qPrintable(row.object_name));
            objects.insert(row.object_name);
        }
        if (!row.cli.name.isEmpty()) {
            QVERIFY2(!options.contains(row.cli.name), qPrintable(row.cli.name));
            options.insert(row.cli.name);
            // The callable is tested before it is called, so a row without help text fails with
            // its option name instead of crashing.
            QVERIFY2(row.cli.help && !row.cli.help().isEmpty(), qPrintable(row.cli.name));
        }
        // A control in a group is labelled: the label names it for assistive tools too.
        if (row.control == setting::Control::List || row.control == setting::Control::Check)
            QVERIFY2(!row.shown_label().isEmpty(), qPrintable(row.key));
    }
    QVERIFY(!setting::find(QStringLiteral("no_such_setting")));
}

void TestSettingRegistry::value_round_trips_data() {
    QTest::addColumn<QString>("key");
    for (const setting::Row* row : setting::preset_rows())
        QTest::newRow(qPrintable(row->key)) << row->key;
}

namespace {

// A value of the row other than the window's opening one.
QJsonValue changed_value(const setting::Row& row) {
    const ConvertTask opening = window_opening_task();
    switch (row.kind) {
    case setting::Kind::Text: {
        // Takes the last choice, or the first if the last is already the opening value. A row
        // without choices gets "7", so its opening text must not be "7": the fallback would then
        // read the first item of an empty list.
        const QJsonValue last = row.choices.isEmpty() ? QJsonValue(QStringLiteral("7"))
                                                      : QJsonValue(row.choices.last());
        return last != row.get(opening) ? last : QJsonValue(row.choices.first());
    }
    case setting::Kind::Flag:
        return !row.get(opening).toBool();
    case setting::Kind::Number:
        return row.get(opening).toDouble() + 0.5;
    case setting::Kind::Whole:
        // The result may leave the range a user could pick, as an opening 0 becomes -16; get and
        // set have to carry it unchanged all the same.
        return row.get(opening).toInt() - 16;
    }
    return {};
}

} // namespace

// Each row reads and writes its own field and no other.
void TestSettingRegistry::value_round_trips() {
    QFETCH(QString, key);
    const setting::Row* row = setting::find(key);
    const ConvertTask opening = window_opening_task();
    const QJsonValue changed = changed_value(*row);
    // Without a real change the comparisons below would pass even for a setter that does nothing.
    QVERIFY(changed != row->get(opening));
    ConvertTask task = opening;
    row->set(task, changed);
    QCOMPARE(row->get(task), changed);
    QVERIFY(row->differs_between(task, opening));
    for (const setting::Row* other : setting::preset_rows())
        if (other != row)
            QVERIFY2(other->get(task) == other->get(opening), qPrintable(other->key));
}

void TestSettingRegistry::for_route_keeps_what_the_route_shows_data() {
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("shown");
    using setting::Group;
    const std::pair<Route, const char*> routes[] = {{Route::Video, "video"},
                                                    {Route::ToGif, "to GIF"},
                                                    {Route::ToAudio, "to audio"},
                                                    {Route::GifToVideo, "GIF to video"}};
    // Which groups each mode's window shows, as a user sees them.
    const QList<std::pair<Route, Group>> hidden = {
        {Route::Video, Group::Gif},       {Route::ToGif, Group::Video},
        {Route::ToGif, Group::Audio},     {Route::ToAudio, Group::Video},
        {Route::ToAudio, Group::Gif},     {Route::ToAudio, Group::Picture},
        {Route::GifToVideo, Group::Gif},  {Route::GifToVideo, Group::Audio},
        {Route::ToGif, Group::Subtitles}, {Route::ToAudio, Group::Subtitles},
        {Route::GifToVideo, Group::Subtitles}};
    // Crosses the four routes with the preset rows. A pair is expected to be shown unless its
    // group is in the hidden list, so a new group counts as shown everywhere until it is added
    // there.
    for (const auto& [route, name] : routes)
        for (const setting::Row* row : setting::preset_rows())
            QTest::addRow("%s: %s", name, qPrintable(row->key))
                << int(route) << row->key
                << !hidden.contains(std::pair<Route, Group>{route, row->group});
}

// A value set for a setting the route's mode hides goes back to the opening one; a shown
// one stays as set.
void TestSettingRegistry::for_route_keeps_what_the_route_shows() {
    QFETCH(int, route);
    QFETCH(QString, key);
    QFETCH(bool, shown);
    const setting::Row* row = setting::find(key);
    // Checks the group rule by itself first, so that a wrong rule is told apart from for_route()
    // failing to apply a right one.
    QCOMPARE(setting::shown_on(row->group, Route(route)), shown);
    ConvertTask task = window_opening_task();
    const QJsonValue changed = changed_value(*row);
    row->set(task, changed);
    const ConvertTask kept = setting::for_route(Route(route), task);
    QCOMPARE(row->get(kept), shown ? changed : row->get(window_opening_task()));
}

void TestSettingRegistry::gif_plays_and_loop_data() {
    QTest::addColumn<QString>("loop");
    QTest::addColumn<int>("plays");
    // Plays are the loop value plus one: "-1" gives 1, "1" gives 2 and "65535" gives 65536. "0" is
    // the exception, since it means endless and maps to 0 plays in both directions.
    QTest::newRow("for ever") << "0" << 0;
    QTest::newRow("once") << "-1" << 1;
    QTest::newRow("twice") << "1" << 2;
    QTest::newRow("the most") << "65535" << 65536;
}

// ffmpeg's -loop counts repeats after the first play; the window counts plays.
void TestSettingRegistry::gif_plays_and_loop() {
    QFETCH(QString, loop);
    QFETCH(int, plays);
    QCOMPARE(setting::gif_plays(loop), plays);
    QCOMPARE(setting::gif_loop(plays), loop);
}

void TestSettingRegistry::lists_offer_their_opening_choice() {
    const ConvertTask opening = window_opening_task();
    for (const setting::Row& row : setting::rows())
        if (row.control == setting::Control::List ||
            row.control == setting::Control::EditableList) {
            QVERIFY2(row.choices.contains(row.item(opening)), qPrintable(row.key));
            // An item stands for the value it shows.
            for (const QString& item : row.choices)
                QCOMPARE(row.item([&] {
                    // Starts from a fresh opening task for each item, so one item's value cannot
                    // carry over into the check of the next.
                    ConvertTask task = opening;
                    row.set(task, row.value_of(item));
                    return task;
                }()),
                         item);
        }
}

void TestSettingRegistry::offered_choices_are_the_rows() {
    for (const setting::Row& row : setting::rows())
        QCOMPARE(offered_choices(row.key), row.choices);
    // This list is spelled out, order included, rather than compared with a row, so a change to it
    // has to be made here too.
    QCOMPARE(offered_choices(QStringLiteral("loudness_lufs")),
             QStringList({loudness_choice(0), loudness_choice(-16), loudness_choice(-23)}));
    QVERIFY(offered_choices(QStringLiteral("no_such_setting")).isEmpty());
}

QTEST_GUILESS_MAIN(TestSettingRegistry)
#include "tst_setting_registry.moc"
