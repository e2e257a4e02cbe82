#pragma once
// What the command line asks for at start.

#include <QStringList>

namespace kav {

struct StartOptions {
    bool see = false;   // -e / --see: the viewer's file dialog at once
    bool set = false;   // -t / --set: the settings editor at once
    QStringList files;  // existing files named on the command line, in order
    QStringList unknown;  // options that were not understood (reported, not fatal)
};

// Reads the arguments (without the program name). "SL xx" (the language choice) is accepted and
// neither taken as a file nor rejected; "-s/--settime <file>" belongs to the settings editor.
StartOptions ParseStartOptions(const QStringList& args);

// Loads the settings editor's presets before the first window opens. Presets arrive with the
// settings editor; until then there is nothing to load.
void LoadPresetsAtStart();

}  // namespace kav
