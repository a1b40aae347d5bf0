/*
 * Grants one lease at a time under a mutex; dropping its last copy runs release, which clears the
 * flag and the worker together.
 */
#include "link/procedure_slot.h"

ProcedureSlot::Lease ProcedureSlot::TryTake(std::weak_ptr<ConnectWorker> Worker)
{
    std::lock_guard lock(mutex_);
    if (taken_)
        return nullptr;
    taken_ = true;
    worker_ = std::move(Worker);
    // The lease does not own the slot: its last copy only frees it.
    return Lease(this, [](ProcedureSlot* slot) { slot->release(); });
}

void ProcedureSlot::release()
{
    std::lock_guard lock(mutex_);
    taken_ = false;
    worker_.reset();
}

bool ProcedureSlot::Taken() const
{
    std::lock_guard lock(mutex_);
    return taken_;
}

void ProcedureSlot::StopHolder(const std::function<void()>& Wake)
{
    // The worker is stopped outside the lock: its procedure drops the lease while ending, and
    // release needs this mutex, so holding it would deadlock the join.
    std::shared_ptr<ConnectWorker> worker;
    {
        std::lock_guard lock(mutex_);
        worker = worker_.lock();
    }
    if (worker)
        worker->stop(Wake);
}
