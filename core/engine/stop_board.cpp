/*
 * Tickets register themselves by address and leave in their destructor under the mutex the stop
 * calls hold, so a stop never touches a destroyed ticket.
 */
#include "core/engine/stop_board.h"

StopBoard::Ticket::Ticket(StopBoard& board, std::optional<int> task_id)
    : board_(board), task_id_(task_id) {
    const std::lock_guard lock(board_.mutex_);
    key_ = ++board_.next_key_;
    board_.tickets_.emplace(key_, this);
}

StopBoard::Ticket::~Ticket() {
    const std::lock_guard lock(board_.mutex_);
    board_.tickets_.erase(key_);
}

void StopBoard::stop_all() {
    const std::lock_guard lock(mutex_);
    for (const auto& [key, ticket] : tickets_)
        ticket->request_stop();
}

void StopBoard::stop_task(int task_id) {
    const std::lock_guard lock(mutex_);
    // A ticket without a task id compares unequal to every number, so probes are passed over.
    for (const auto& [key, ticket] : tickets_)
        if (ticket->task_id() == task_id)
            ticket->request_stop();
}
