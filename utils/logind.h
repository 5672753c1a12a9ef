#pragma once

#include <QObject>
#include <QString>
#include <functional>

// Suspending or powering off the machine when a batch is done, through logind
// (org.freedesktop.login1 on the system bus): no shell command, and logind with polkit decides
// who may. Every call is asynchronous; the answer comes on context's thread, and not at all
// once context is gone.
namespace logind {

enum class Action { Suspend, PowerOff };

// "" or the Chinese reason, for an answer of logind's CanSuspend / CanPowerOff: "yes" and
// "challenge" (polkit asks for a password) may go on; "no", "na" and anything else may not.
QString refusal_for(Action action, const QString& answer);

// Whether logind would do action for this user now: done gets "" or the reason.
void check(Action action, QObject* context, std::function<void(const QString& refusal)> done);

// Asks logind to do it (interactively, so polkit may ask for a password): done gets "" once
// logind took the request, else the reason.
void request(Action action, QObject* context, std::function<void(const QString& refusal)> done);

} // namespace logind
