#pragma once
// The program state file (config.cfg): language, sensor and display choices, the O2 reference
// grid, the remembered device and the working folder. The byte layout is program_state_codec.h;
// these two bind it to the main window's controls (tabbed_form_state.cpp).
#include <QString>

class TTabbedForm;

inline const QString kProgramStateFile = QStringLiteral("config.cfg");

// Loads the state into the main window. False when the file is missing or unreadable (the
// reason has been shown); the caller then takes the defaults.
bool LoadProgramState(TTabbedForm* Form, const QString& FileName);
// Saves the main window's state; reports its own failures.
void SaveProgramState(TTabbedForm* Form, const QString& FileName);
