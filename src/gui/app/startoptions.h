#pragma once
// What the command line asks for at start.

#include <QStringList>

namespace kav {

struct StartOptions {
    bool see = false;       // -e / --see: the viewer's file dialog at once
    bool set = false;       // -t / --set: the settings editor at once
    bool settime = false;   // -s / --settime: the settings editor saves by itself once shown
    QString settimeTarget;  // its value: the file to write without asking (may be empty)
    QStringList files;      // existing files named on the command line, in order
    QStringList unknown;    // options that were not understood (reported, not fatal)
};

// The answer to --help: usage, options and where the program keeps its files.
QString StartHelpText();
// The answer to --version.
QString StartVersionText();
// Whether the raw arguments (program name first) ask for --help/-h or --version/-v; read before
// the windowing system starts, so that both answer without a display.
enum class EarlyRequest { None, Help, Version };
EarlyRequest EarlyRequestOf(int argc, const char* const* argv);

// Reads the arguments (without the program name). "SL xx" (the language choice) is accepted and
// neither taken as a file nor rejected; "-s/--settime <file>" belongs to the settings editor.
StartOptions ParseStartOptions(const QStringList& args);

// Loads the settings editor's presets (KAVsoft.ini of the working folder, else of ~/.config/KAVsoft)
// before the first window opens; lines that are no presets are reported and skipped.
void LoadPresetsAtStart();

}  // namespace kav
