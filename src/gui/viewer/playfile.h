#pragma once
// Plays an audio comment through the external player and waits for it.

#include <QString>

class QWidget;

namespace kav {

// The player: "/usr/bin/play" unless replaced (tests).
QString PlayerProgram();
void SetPlayerProgram(const QString& program);

// Runs `program` with fileName as its only argument (no shell) and waits until it ends.
// Returns an empty text on success, otherwise one line "Could not play FILE: reason" and, after a
// blank line, the details (the program and the last whole lines of its error output).
QString RunPlayer(const QString& program, const QString& fileName);

// Plays fileName with PlayerProgram(); a failure is shown in a message box.
// The window does not react while the player runs.
void PlayFile(const QString& fileName, QWidget* owner = nullptr);

}  // namespace kav
