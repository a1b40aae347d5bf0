#pragma once
// Undo and redo of the MAF table: each edit is one step holding the table before and after it.
// Undoing a step gives the table back as it was before that edit, redoing it as it was after;
// an edit after an undo drops the steps that could have been redone.
#include "converter/maf_table.h"

#include <QUndoStack>
#include <functional>

class TableHistory {
public:
    using Restore = std::function<void(const maf::TableSnapshot&)>;

    // `restore` puts a state back into the table; it is called by undo and redo only.
    explicit TableHistory(Restore restore);

    // Records an edit that has already been made.
    void push(const maf::TableSnapshot& before, const maf::TableSnapshot& after);
    // Both do nothing at their end of the history.
    void undo();
    void redo();
    // Drops every step: the table as it stands is where the history begins.
    void clear();

    bool canUndo() const { return stack_.canUndo(); }
    bool canRedo() const { return stack_.canRedo(); }
    int count() const { return stack_.count(); }
    int index() const { return stack_.index(); }
    QUndoStack& stack() { return stack_; }

private:
    Restore restore_;
    QUndoStack stack_;
};
