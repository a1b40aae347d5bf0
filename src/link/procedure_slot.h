#pragma once
// The connection procedures of the link take it one at a time. A procedure that finds it taken
// is refused instead of racing the holder on Connected, the socket and the receive buffer.
#include "link/bt_connect.h"

#include <memory>
#include <mutex>

class ProcedureSlot {
public:
    // Held by a procedure for as long as it runs; dropping the last copy frees the slot.
    using Lease = std::shared_ptr<ProcedureSlot>;

    ProcedureSlot() = default;
    ProcedureSlot(const ProcedureSlot&) = delete;
    ProcedureSlot& operator=(const ProcedureSlot&) = delete;

    // Takes the slot; empty when another procedure has it. A procedure whose thread the link does
    // not own gives its worker, so that StopHolder can end it.
    [[nodiscard]] Lease TryTake(std::weak_ptr<ConnectWorker> Worker = {});
    bool Taken() const;
    // Stops and joins the worker of the procedure that has the link, if it gave one.
    void StopHolder(const std::function<void()>& Wake);

private:
    void release();

    mutable std::mutex mutex_;
    bool taken_ = false;
    std::weak_ptr<ConnectWorker> worker_;
};
