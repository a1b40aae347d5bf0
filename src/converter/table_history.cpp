/*
 * Keeps undo steps as pairs of whole table snapshots. The caller edits the table first and then
 * calls push with both states; undo and redo hand the matching one to the restore function.
 */
#include "converter/table_history.h"

namespace {

class SnapshotCommand : public QUndoCommand {
public:
    SnapshotCommand(maf::TableSnapshot before, maf::TableSnapshot after, const TableHistory::Restore& restore)
        : before_(std::move(before)), after_(std::move(after)), restore_(restore)
    {
    }

    void undo() override { restore_(before_); }
    void redo() override
    {
        // The stack redoes a command as it takes it; the edit itself has already been made.
        if (pushed_)
            restore_(after_);
        pushed_ = true;
    }

private:
    maf::TableSnapshot before_;
    maf::TableSnapshot after_;
    // A reference, not a copy: the function held by TableHistory must outlive the commands on the
    // stack.
    const TableHistory::Restore& restore_;
    bool pushed_ = false;
};

}  // namespace

TableHistory::TableHistory(Restore restore) : restore_(std::move(restore)) {}

void TableHistory::push(const maf::TableSnapshot& before, const maf::TableSnapshot& after)
{
    // The stack owns the command and drops any undone ones.
    stack_.push(new SnapshotCommand(before, after, restore_));
}

void TableHistory::undo()
{
    stack_.undo();
}

void TableHistory::redo()
{
    stack_.redo();
}

void TableHistory::clear()
{
    stack_.clear();
}
