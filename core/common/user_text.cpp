#include "core/common/user_text.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// Enough for every distinct message of a long session; past it the book starts again, and a
// text made before then is shown in its defined wording.
constexpr int BOOK_LIMIT = 20000;

struct TranslationBook {
    QMutex mutex; // guards translations: engine threads note texts, the window reads them
    QHash<QString, QString> translations;
};

TranslationBook& book() {
    static TranslationBook instance;
    return instance;
}

void note(const QString& logged, const QString& translated) {
    if (logged == translated)
        return; // Chinese, or a text without a translation: shown() returns it as it is
    TranslationBook& b = book();
    QMutexLocker lock(&b.mutex);
    if (b.translations.size() >= BOOK_LIMIT)
        b.translations.clear();
    b.translations.insert(logged, translated);
}

} // namespace

UserText::UserText(QString logged, QString translated)
    : logged_(std::move(logged)), translated_(std::move(translated)) {}

UserText UserText::plain(const QString& text) {
    return UserText(text, text);
}

UserText UserText::pair(const QString& logged, const QString& translated) {
    return UserText(logged, translated);
}

UserText user_text(const char* context, const char* source) {
    return UserText(QString::fromUtf8(source), QCoreApplication::translate(context, source));
}

UserText UserText::arg(const QString& value) const {
    return UserText(logged_.arg(value), translated_.arg(shown(value)));
}

UserText UserText::arg(const QString& a, const QString& b) const {
    return UserText(logged_.arg(a, b), translated_.arg(shown(a), shown(b)));
}

UserText UserText::arg(const QString& a, const QString& b, const QString& c) const {
    return UserText(logged_.arg(a, b, c), translated_.arg(shown(a), shown(b), shown(c)));
}

UserText UserText::arg(double value, char format, int precision) const {
    return UserText(logged_.arg(value, 0, format, precision),
                    translated_.arg(value, 0, format, precision));
}

UserText UserText::arg(const UserText& value) const {
    return UserText(logged_.arg(value.logged_), translated_.arg(value.translated_));
}

UserText& UserText::operator+=(const UserText& other) {
    logged_ += other.logged_;
    translated_ += other.translated_;
    return *this;
}

UserText& UserText::operator+=(const QString& other) {
    logged_ += other;
    translated_ += shown(other);
    return *this;
}

UserText::operator QString() const {
    note(logged_, translated_);
    return logged_;
}

UserText operator+(UserText a, const UserText& b) {
    return a += b;
}

UserText operator+(UserText a, const QString& b) {
    return a += b;
}

UserText operator+(const QString& a, const UserText& b) {
    return UserText(a, shown(a)) += b;
}

QString shown(const QString& logged) {
    TranslationBook& b = book();
    QMutexLocker lock(&b.mutex);
    return b.translations.value(logged, logged);
}
