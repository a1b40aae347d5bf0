#include "app/core/program_state.h"

// Placeholder until the state file lands: nothing is read or written.
bool LoadProgramState(TTabbedForm*, const QString&)
{
    return false;
}

void SaveProgramState(TTabbedForm*, const QString&) {}
