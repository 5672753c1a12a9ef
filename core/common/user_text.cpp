/*
 * Keeps two wordings of a message side by side with a JSON record of how it was built. user_text
 * starts one from a context and a source; arg and the + operators extend both wordings and the
 * cause in step. Converting to QString hands out the defined wording and files the translation and
 * cause in a shared, mutex-guarded book under that wording, where shown, text_cause and later arg
 * calls look them up. from_cause goes the other way: it parses a stored cause and replays it under
 * the translators installed at that moment.
 */
#include "core/common/user_text.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <stdexcept>

namespace {

// Enough for every distinct message of a long session; past it the book starts again, and a
// text made before then is shown in its defined wording.
constexpr int BOOK_LIMIT = 20000;

struct TranslationBook {
    // Guards translations and causes: engine threads note texts, the window reads them.
    QMutex mutex;
    QHash<QString, QString> translations;
    QHash<QString, QJsonValue> causes; // texts made from a source, by their defined wording
};

// One book for the whole process, built on first use; C++ makes that first call safe from several
// threads at once.
TranslationBook& book() {
    static TranslationBook instance;
    return instance;
}

// Takes the book's mutex itself, as noted() and shown() do. The mutex is not recursive, so none of
// them may be called while it is held.
void note(const QString& logged, const QString& translated, const QJsonValue& cause) {
    // A Chinese text keeps its cause too: a later run may show it in English.
    const bool made = !cause.isString();
    if (logged == translated && !made)
        return; // a text without a translation: shown() returns it as it is
    TranslationBook& b = book();
    QMutexLocker lock(&b.mutex);
    // Either table reaching the limit empties both, so no cause outlives its translation or the
    // other way round.
    if (b.translations.size() >= BOOK_LIMIT || b.causes.size() >= BOOK_LIMIT) {
        b.translations.clear();
        b.causes.clear();
    }
    // Identical: a translation noted under other translators no longer holds.
    if (logged != translated)
        b.translations.insert(logged, translated);
    else
        b.translations.remove(logged);
    if (made)
        b.causes.insert(logged, cause);
}

// What a QString argument stands for: the text it was noted as, or itself.
struct Noted {
    QString translated;
    QJsonValue cause;
};
// Falls back to the text itself for both fields, so a path that was never noted acts as a plain
// text with a string as its cause.
Noted noted(const QString& logged) {
    TranslationBook& b = book();
    QMutexLocker lock(&b.mutex);
    return {b.translations.value(logged, logged), b.causes.value(logged, QJsonValue(logged))};
}

// Joins keep one flat list.
QJsonArray parts_of(const QJsonValue& cause) {
    return cause.isArray() ? cause.toArray() : QJsonArray{cause};
}
// Joining a with the list [b, c] gives [a, b, c], not [a, [b, c]], so a long chain of + does not
// deepen the nesting that replay() has to walk.
QJsonValue joined(const QJsonValue& a, const QJsonValue& b) {
    QJsonArray parts = parts_of(a);
    for (const QJsonValue& part : parts_of(b))
        parts.append(part);
    return parts;
}

} // namespace

// cause_ is copied from the member logged_, not from the parameter, which has been moved from by
// then; this relies on logged_ being declared before cause_.
UserText::UserText(QString logged, QString translated)
    : logged_(std::move(logged)), translated_(std::move(translated)), cause_(logged_) {}

UserText::UserText(QString logged, QString translated, QJsonValue cause)
    : logged_(std::move(logged)), translated_(std::move(translated)), cause_(std::move(cause)) {}

// Called on the text as it was before the arguments went in, so "on" records that text's cause and
// the new one wraps it.
UserText UserText::with_args(UserText made, std::initializer_list<QJsonValue> args) const {
    made.cause_ =
        QJsonObject{{QStringLiteral("on"), cause_}, {QStringLiteral("args"), QJsonArray(args)}};
    return made;
}

UserText UserText::plain(const QString& text) {
    return UserText(text, text);
}

UserText UserText::pair(const QString& logged, const QString& translated) {
    return UserText(logged, translated);
}

UserText user_text(const char* context, const char* source) {
    return UserText(QString::fromUtf8(source), QCoreApplication::translate(context, source),
                    QJsonObject{{QStringLiteral("c"), QString::fromUtf8(context)},
                                {QStringLiteral("s"), QString::fromUtf8(source)}});
}

// The defined wording takes the value as given, while the translation takes what the book holds
// for it, so a noted Chinese reason put inside a sentence shows up translated there.
UserText UserText::arg(const QString& value) const {
    const Noted v = noted(value);
    return with_args(UserText(logged_.arg(value), translated_.arg(v.translated)), {v.cause});
}

// Both values go in by one call. Chained calls would read a "%2" inside the first value, such as a
// file name, as a place for the second.
UserText UserText::arg(const QString& a, const QString& b) const {
    const Noted x = noted(a);
    const Noted y = noted(b);
    return with_args(UserText(logged_.arg(a, b), translated_.arg(x.translated, y.translated)),
                     {x.cause, y.cause});
}

UserText UserText::arg(const QString& a, const QString& b, const QString& c) const {
    const Noted x = noted(a);
    const Noted y = noted(b);
    const Noted z = noted(c);
    return with_args(
        UserText(logged_.arg(a, b, c), translated_.arg(x.translated, y.translated, z.translated)),
        {x.cause, y.cause, z.cause});
}

// The cause keeps the formatted digits rather than the number: 2.5 with 'f' and precision 2 is
// stored as "2.50", so a replay needs no format.
UserText UserText::arg(double value, char format, int precision) const {
    const QString text = logged_.arg(value, 0, format, precision);
    return with_args(UserText(text, translated_.arg(value, 0, format, precision)),
                     {QJsonValue(QString::number(value, format, precision))});
}

UserText UserText::arg(const UserText& value) const {
    return with_args(UserText(logged_.arg(value.logged_), translated_.arg(value.translated_)),
                     {value.cause_});
}

UserText& UserText::operator+=(const UserText& other) {
    logged_ += other.logged_;
    translated_ += other.translated_;
    cause_ = joined(cause_, other.cause_);
    return *this;
}

UserText& UserText::operator+=(const QString& other) {
    const Noted o = noted(other);
    logged_ += other;
    translated_ += o.translated;
    cause_ = joined(cause_, o.cause);
    return *this;
}

// This conversion is where a text enters the book; until it runs, shown() and text_cause() know
// nothing of the text.
UserText::operator QString() const {
    note(logged_, translated_, cause_);
    return logged_;
}

UserText operator+(UserText a, const UserText& b) {
    return a += b;
}

UserText operator+(UserText a, const QString& b) {
    return a += b;
}

UserText operator+(const QString& a, const UserText& b) {
    const Noted n = noted(a);
    return UserText(a, n.translated, n.cause) += b;
}

QString shown(const QString& logged) {
    TranslationBook& b = book();
    QMutexLocker lock(&b.mutex);
    return b.translations.value(logged, logged);
}

QString text_cause(const QString& logged) {
    const QJsonValue cause = noted(logged).cause;
    // A string cause means a plain text, which has nothing to translate again. What remains is an
    // array (a join) or an object (a source or applied arguments), the two forms a JSON document
    // can hold.
    if (cause.isString())
        return {};
    const QJsonDocument document =
        cause.isArray() ? QJsonDocument(cause.toArray()) : QJsonDocument(cause.toObject());
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

// Deep enough for any text the program makes; a deeper one is no cause of ours.
constexpr int REPLAY_DEPTH = 32;

// Rebuilds a text from the leaves up: a string is plain text, an array a join, an object with "s"
// a source looked up again, and one with "on" a text with arguments. The depth check bounds the
// recursion, since the cause may come from a damaged file.
UserText UserText::replay(const QJsonValue& cause, int depth) {
    if (depth > REPLAY_DEPTH)
        throw std::invalid_argument("cause too deep");
    if (cause.isString())
        return UserText::plain(cause.toString());
    if (cause.isArray()) {
        UserText text = UserText::plain(QString());
        // plain() set the cause to an empty string, which the first += would keep as an extra
        // part; an empty array adds none.
        text.cause_ = QJsonArray();
        for (const QJsonValue& part : cause.toArray())
            text += replay(part, depth + 1);
        return text;
    }
    if (!cause.isObject())
        throw std::invalid_argument("no text");
    const QJsonObject node = cause.toObject();
    if (node.contains(QStringLiteral("s"))) {
        const QByteArray context = node.value(QStringLiteral("c")).toString().toUtf8();
        const QByteArray source = node.value(QStringLiteral("s")).toString().toUtf8();
        return user_text(context.constData(), source.constData());
    }
    if (!node.contains(QStringLiteral("on")))
        throw std::invalid_argument("no text");
    // The base text is rebuilt with its %n still open, and the arguments are then filled into both
    // of its wordings.
    const UserText on = replay(node.value(QStringLiteral("on")), depth + 1);
    QList<UserText> args;
    for (const QJsonValue& arg : node.value(QStringLiteral("args")).toArray())
        args << replay(arg, depth + 1);
    // One call with every argument, as the text was made: their %n are not read again.
    switch (args.size()) {
    case 1:
        return on.with_args(
            UserText(on.logged_.arg(args[0].logged_), on.translated_.arg(args[0].translated_)),
            {args[0].cause_});
    case 2:
        return on.with_args(UserText(on.logged_.arg(args[0].logged_, args[1].logged_),
                                     on.translated_.arg(args[0].translated_, args[1].translated_)),
                            {args[0].cause_, args[1].cause_});
    case 3:
        return on.with_args(
            UserText(
                on.logged_.arg(args[0].logged_, args[1].logged_, args[2].logged_),
                on.translated_.arg(args[0].translated_, args[1].translated_, args[2].translated_)),
            {args[0].cause_, args[1].cause_, args[2].cause_});
    // Reached for an empty or absent list, or for more than three arguments, which no arg overload
    // produces.
    default:
        throw std::invalid_argument("no arguments");
    }
}

// A missing or unreadable cause and one that throws in replay() all end in the plain text, so the
// caller gets the stored wording back and no invalid_argument escapes.
UserText from_cause(const QString& logged, const QString& cause) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(cause.toUtf8(), &error);
    if (cause.isEmpty() || error.error != QJsonParseError::NoError)
        return UserText::plain(logged);
    try {
        const UserText made = UserText::replay(
            document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), 0);
        // Only the defined wording is compared, as the translation is expected to differ between
        // languages. If the source now reads differently, the replayed text no longer equals the
        // stored one and is dropped.
        if (made.logged() == logged)
            return made;
    } catch (const std::invalid_argument&) {
    }
    return UserText::plain(logged);
}
