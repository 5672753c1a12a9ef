/*
 * Offers the choice in a menu and carries it out after a countdown. set_choice() records it and,
 * with D-Bus built in, asks logind ahead of time whether it would agree. batch_ended() opens the
 * box and starts the timer, tick() counts down, and act() or cancel() ends it. Both go through
 * close_box() and put the choice back to Nothing, so box_ being set is the sign that a countdown
 * runs.
 */
#include "ui/when_done.h"

#include "core/common/user_text.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <utility>

#ifdef MARLINTO_HAVE_DBUS
#include "utils/logind.h"
#endif

namespace {

struct Item {
    WhenDone::Choice choice;
    const char* text;
};
// Indexed by int(choice) elsewhere, so the rows must stay in the order of the enum. The texts are
// only marked for translation here; tr() looks them up where they are used.
const Item ITEMS[] = {{WhenDone::Choice::Nothing, QT_TRANSLATE_NOOP("WhenDone", "无")},
                      {WhenDone::Choice::Quit, QT_TRANSLATE_NOOP("WhenDone", "退出程序")},
                      {WhenDone::Choice::Suspend, QT_TRANSLATE_NOOP("WhenDone", "休眠")},
                      {WhenDone::Choice::PowerOff, QT_TRANSLATE_NOOP("WhenDone", "关机")}};

#ifdef MARLINTO_HAVE_DBUS
// Anything but Suspend becomes PowerOff, so callers must rule out Nothing and Quit first.
logind::Action action_of(WhenDone::Choice choice) {
    return choice == WhenDone::Choice::Suspend ? logind::Action::Suspend
                                               : logind::Action::PowerOff;
}
#endif

} // namespace

WhenDone::WhenDone(QWidget* window, int countdown_seconds)
    : QObject(window), window_(window), countdown_seconds_(countdown_seconds),
      menu_(new QMenu(window)), actions_(new QActionGroup(this)), timer_(new QTimer(this)) {
    menu_->setObjectName(QStringLiteral("when_done_menu"));
    for (const Item& item : ITEMS) {
        QAction* action = menu_->addAction(tr(item.text));
        action->setCheckable(true);
        action->setData(int(item.choice));
        actions_->addAction(action);
        // triggered comes from the user's pick and not from setChecked(), so the ticks set in
        // set_choice() do not call it again.
        connect(action, &QAction::triggered, this, [this, choice = item.choice] { set_choice(choice); });
    }
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &WhenDone::tick);
    set_choice(Choice::Nothing);
}

void WhenDone::set_choice(Choice choice) {
    choice_ = choice;
    for (QAction* action : actions_->actions())
        action->setChecked(action->data().toInt() == int(choice));
    const QString text = tr(ITEMS[int(choice)].text);
    // The menu's title shows the choice, so a batch that will power off says so in view.
    menu_->setTitle(choice == Choice::Nothing ? tr("完成后") : tr("完成后: %1").arg(text));
    // Going back to Nothing is silent, which also ends the nested calls below after one step.
    if (choice == Choice::Nothing)
        return;
    emit message(QStringLiteral("INFO"), user_text("WhenDone", "全部转换完成后: %1").arg(text));
#ifdef MARLINTO_HAVE_DBUS
    if (choice == Choice::Suspend || choice == Choice::PowerOff)
        // Asked now, so a machine that will not do it says so before the batch, not after.
        logind::check(action_of(choice), this, [this, choice](const QString& refusal) {
            // The answer comes later, when the user may have picked something else. If Suspend was
            // followed by PowerOff, a refusal of Suspend must not undo PowerOff.
            if (refusal.isEmpty() || choice_ != choice)
                return;
            emit message(QStringLiteral("ERROR"), refusal);
            set_choice(Choice::Nothing);
        });
#else
    if (choice == Choice::Suspend || choice == Choice::PowerOff) {
        emit message(QStringLiteral("ERROR"),
                     user_text("WhenDone", "此版本不支持休眠和关机（编译时没有 Qt D-Bus）"));
        set_choice(Choice::Nothing);
    }
#endif
}

QString WhenDone::countdown_text() const {
    const QString what = tr(ITEMS[int(choice_)].text);
    return tr("所有文件已转换完，%1 秒后%2。").arg(left_).arg(what);
}

void WhenDone::batch_ended() {
    // A second call during a countdown neither opens another box nor starts the seconds again.
    if (choice_ == Choice::Nothing || box_)
        return;
    left_ = countdown_seconds_;
    box_ = new QMessageBox(QMessageBox::Warning, tr("完成后"), countdown_text(), QMessageBox::NoButton,
                           window_);
    box_->setObjectName(QStringLiteral("when_done_countdown"));
    // The box deletes itself once closed; box_ is a QPointer, so it cannot be left dangling.
    box_->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* now = box_->addButton(tr("立即%1").arg(tr(ITEMS[int(choice_)].text)),
                                       QMessageBox::AcceptRole);
    QPushButton* cancel_button = box_->addButton(tr("取消"), QMessageBox::RejectRole);
    // Enter and Esc both lead to cancelling, so a stray key press does not power off the machine.
    box_->setDefaultButton(cancel_button);
    box_->setEscapeButton(cancel_button);
    connect(now, &QPushButton::clicked, this, &WhenDone::act);
    // 取消, Esc and the window's close button all reject.
    connect(box_, &QDialog::rejected, this, &WhenDone::cancel);
    box_->setWindowModality(Qt::NonModal);
    box_->show();
    timer_->start();
}

void WhenDone::close_box() {
    timer_->stop();
    // Closing a message box rejects it, which would run cancel(). Clearing box_ and disconnecting
    // first keeps act() from being reported as a cancel.
    if (QMessageBox* box = std::exchange(box_, nullptr)) {
        box->disconnect(this);
        box->close();
    }
}

void WhenDone::cancel() {
    // Without a countdown the choice stays, so starting a batch does not lose what was picked for
    // it.
    if (!box_)
        return;
    close_box();
    emit message(QStringLiteral("INFO"), user_text("WhenDone", "已取消完成后的操作"));
    set_choice(Choice::Nothing);
}

void WhenDone::tick() {
    // With 60 seconds the first tick shows 59 and the sixtieth acts, so 0 is never shown.
    if (--left_ <= 0) {
        act();
        return;
    }
    if (box_)
        box_->setText(countdown_text());
}

void WhenDone::act() {
    // Copied before the reset below, which overwrites choice_.
    const Choice chosen = choice_;
    close_box();
    // Once: the next batch does nothing unless chosen again.
    set_choice(Choice::Nothing);
    switch (chosen) {
    case Choice::Nothing:
        return;
    case Choice::Quit:
        // An ordinary close request, so the window's own close handling still runs.
        window_->close();
        return;
    case Choice::Suspend:
    case Choice::PowerOff:
#ifdef MARLINTO_HAVE_DBUS
        logind::request(action_of(chosen), this, [this](const QString& refusal) {
            if (!refusal.isEmpty())
                emit message(QStringLiteral("ERROR"), refusal);
        });
#endif
        return;
    }
}
