#pragma once
// What the command line asks for at start.

#include <QStringList>

namespace kav {

struct StartOptions {
    bool see = false;   // -e / --see: the viewer's file dialog at once
    bool set = false;   // -t / --set: the settings editor at once
    bool settime = false;  // -s / --settime: the settings editor saves by itself once shown
    QString settimeTarget;  // its value: the file to write without asking (may be empty)
    QStringList files;  // existing files named on the command line, in order
    QStringList unknown;  // options that were not understood (reported, not fatal)
};

// Reads the arguments (without the program name). "SL xx" (the language choice) is accepted and
// neither taken as a file nor rejected; "-s/--settime <file>" belongs to the settings editor.
StartOptions ParseStartOptions(const QStringList& args);

// Loads the settings editor's presets (KAVsoft.ini, else KAVset.set, in the working directory)
// before the first window opens; lines that are no presets are reported and skipped.
void LoadPresetsAtStart();

}  // namespace kav
