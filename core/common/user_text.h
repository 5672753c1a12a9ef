#pragma once

#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <type_traits>

// A text for the user in two wordings: as defined, in Chinese, which the log file, the console
// trace and the JSON events keep whatever the language; and in the language the user reads.
//
// Engine and window texts travel as plain QStrings in their defined wording, so events,
// results and logs carry what they always did. Converting a UserText to a QString notes its
// translation, and shown() finds it again where the text reaches the user's eyes.
//
// Texts are marked for lupdate as QCoreApplication::translate(context, source) calls
// (lupdate -tr-function-alias translate+=user_text).
//
// A text also keeps how it was made (its cause: the sources with their contexts, the
// arguments, the joins), so that one remembered across runs (a failed file's reason) can be
// made again in the language of a later run: text_cause and from_cause.
class UserText {
public:
    UserText() = default;
    // A text that needs no translation (a path, a number, ffmpeg's own words).
    static UserText plain(const QString& text);
    // A text whose translation is already known.
    static UserText pair(const QString& logged, const QString& translated);

    const QString& logged() const { return logged_; }
    const QString& translated() const { return translated_; }

    // Applied to both wordings; a QString argument is shown() in the user's wording.
    UserText arg(const QString& value) const;
    UserText arg(const QString& a, const QString& b) const;
    UserText arg(const QString& a, const QString& b, const QString& c) const;
    template <typename Integer, std::enable_if_t<std::is_integral_v<Integer>, int> = 0>
    UserText arg(Integer value) const {
        return with_args(UserText(logged_.arg(value), translated_.arg(value)),
                         {QJsonValue(QString::number(value))});
    }
    UserText arg(double value, char format = 'g', int precision = -1) const;
    UserText arg(const UserText& value) const;

    UserText& operator+=(const UserText& other);
    UserText& operator+=(const QString& other);

    // The defined wording; the translation is noted for shown().
    operator QString() const;

private:
    friend UserText user_text(const char* context, const char* source);
    friend UserText operator+(const QString& a, const UserText& b);
    friend UserText from_cause(const QString& logged, const QString& cause);
    UserText(QString logged, QString translated);
    UserText(QString logged, QString translated, QJsonValue cause);
    // made: this text with arguments applied; its cause is this one's with those arguments.
    UserText with_args(UserText made, std::initializer_list<QJsonValue> args) const;
    // The text a cause makes under the installed translators; throws std::invalid_argument
    // for one that is no cause of ours.
    static UserText replay(const QJsonValue& cause, int depth);

    QString logged_;
    QString translated_;
    // A plain text: the text itself. A source: {"c": context, "s": source}. Arguments
    // applied in one call: {"on": cause, "args": [cause, ...]}. A join: [cause, ...].
    QJsonValue cause_;
};

// The text source in context, translated by the installed translators.
UserText user_text(const char* context, const char* source);

UserText operator+(UserText a, const UserText& b);
UserText operator+(UserText a, const QString& b);
UserText operator+(const QString& a, const UserText& b);

// What the user reads for a text in its defined wording: the translation noted when it was
// made, or the text itself (already the user's, or never translated).
QString shown(const QString& logged);

// How a text in its defined wording was made, noted with it, as compact JSON to keep; "" for
// a text made of no source (a path, ffmpeg's own words) or not noted.
QString text_cause(const QString& logged);
// The text kept as logged with its cause, made again in the language of the installed
// translators (and noted, so shown() finds the translation). A cause that does not make
// logged again (a wording changed since, a damaged file) gives logged as it is.
UserText from_cause(const QString& logged, const QString& cause);
