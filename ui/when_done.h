#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QActionGroup;
class QMenu;
class QMessageBox;
class QTimer;
class QWidget;

// 完成后: what happens once a batch has converted every file (not when it was stopped): nothing,
// quit, suspend or power off, after a countdown the user can cancel. A menu of the window's;
// the choice holds for one batch and is never remembered across runs, so no later batch puts
// the machine to sleep by surprise. Suspend and power off go through logind.
class WhenDone : public QObject {
    Q_OBJECT
public:
    enum class Choice { Nothing, Quit, Suspend, PowerOff };

    // window: closed for 退出程序, and the countdown's parent.
    explicit WhenDone(QWidget* window, int countdown_seconds = 60);

    QMenu* menu() const { return menu_; }
    Choice choice() const { return choice_; }
    void set_choice(Choice choice);
    // The countdown's box while it runs, else null.
    QMessageBox* countdown() const { return box_; }

public slots:
    // Every file of the batch was converted or failed: the countdown starts for the choice.
    void batch_ended();
    // A new batch starts: a running countdown is cancelled.
    void cancel();

signals:
    void message(const QString& level, const QString& text);

private:
    void tick();
    void act();
    // Stops the countdown and closes its box without it counting as a cancel.
    void close_box();
    QString countdown_text() const;

    QWidget* const window_;
    const int countdown_seconds_;
    QMenu* const menu_;
    QActionGroup* const actions_;
    QTimer* const timer_;
    QPointer<QMessageBox> box_;
    Choice choice_ = Choice::Nothing;
    int left_ = 0; // seconds of the countdown left
};
