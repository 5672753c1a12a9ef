/*
 * Asks logind over the system bus whether it would suspend or power off the machine, and tells it
 * to. check() and request() both go through call(), which sends the message without blocking and
 * passes the finished reply to a callback. They turn that reply into "" or a reason for the user,
 * using refusal_for() for logind's own answers and call_failure() for calls that failed.
 */
#include "utils/logind.h"

#include "core/common/user_text.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace logind {

namespace {

const QString SERVICE = QStringLiteral("org.freedesktop.login1");
const QString PATH = QStringLiteral("/org/freedesktop/login1");
const QString MANAGER = QStringLiteral("org.freedesktop.login1.Manager");
// A polkit password prompt can take the user a while.
constexpr int CALL_TIMEOUT_MS = 120000;

QString verb(Action action) {
    return action == Action::Suspend ? user_text("Logind", "休眠") : user_text("Logind", "关机");
}

// Calls method on logind and hands the finished call to answered on context's thread.
void call(const QString& method, const QVariantList& arguments, QObject* context,
          std::function<void(const QDBusMessage& reply)> answered) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        // Answered later like a call, so no caller is answered before it waits.
        const QDBusMessage none = QDBusMessage::createError(
            QStringLiteral("org.freedesktop.DBus.Error.NoServer"), bus.lastError().message());
        // Queued on context, so the answer is dropped if context is destroyed before its event
        // loop gets to it.
        QMetaObject::invokeMethod(
            context, [none, answered = std::move(answered)] { answered(none); },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(SERVICE, PATH, MANAGER, method);
    message.setArguments(arguments);
    // The watcher is a child of context and is destroyed with it, so a late reply finds no
    // callback to run.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, CALL_TIMEOUT_MS), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* finished) {
                         // Frees the watcher after each call instead of keeping it until context
                         // goes. The deletion is deferred, so reply() on the next line is still
                         // valid.
                         finished->deleteLater();
                         answered(finished->reply());
                     });
}

// The reason a failed call gives, with D-Bus's own words (the system's language) kept plain.
QString call_failure(Action action, const QDBusMessage& reply) {
    // The error's name stands in when its message is empty, so the brackets are not left blank.
    return user_text("Logind", "无法%1: 系统的登录管理服务（logind）没有接受请求（%2）")
        .arg(verb(action), UserText::plain(reply.errorMessage().isEmpty() ? reply.errorName()
                                                                           : reply.errorMessage()));
}

} // namespace

QString refusal_for(Action action, const QString& answer) {
    // The match is exact, and everything not named here is refused: "no" or an empty answer
    // reaches the last return.
    if (answer == QLatin1String("yes") || answer == QLatin1String("challenge"))
        return {};
    if (answer == QLatin1String("na"))
        return user_text("Logind", "无法%1: 这台机器不支持（logind 回答 na）").arg(verb(action));
    return user_text("Logind", "无法%1: 系统不允许当前用户这样做（logind 回答 %2）")
        .arg(verb(action), UserText::plain(answer));
}

void check(Action action, QObject* context, std::function<void(const QString&)> done) {
    const QString method =
        action == Action::Suspend ? QStringLiteral("CanSuspend") : QStringLiteral("CanPowerOff");
    call(method, {}, context, [action, done = std::move(done)](const QDBusMessage& reply) {
        // A reply without exactly one argument is treated as a failed call, which also guarantees
        // that constFirst() below has an element.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return done(call_failure(action, reply));
        done(refusal_for(action, reply.arguments().constFirst().toString()));
    });
}

void request(Action action, QObject* context, std::function<void(const QString&)> done) {
    const QString method =
        action == Action::Suspend ? QStringLiteral("Suspend") : QStringLiteral("PowerOff");
    // The single argument is logind's interactive flag. Any normal reply counts as success: it
    // means that the request was taken, not that the machine has already gone down.
    call(method, {true}, context, [action, done = std::move(done)](const QDBusMessage& reply) {
        done(reply.type() == QDBusMessage::ReplyMessage ? QString() : call_failure(action, reply));
    });
}

} // namespace logind
