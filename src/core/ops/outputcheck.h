#pragma once
// Before an output is written: it must not be one of the files the work reads, and it must not
// replace a file the user cannot make again (a recording, a GPX track, a multi-point file, a sound
// note) by a file of another kind. A glob (`summary --csv *.txt`), a slip of the argument order or
// a save dialog's default name would otherwise overwrite them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kav {

// What an existing file holds, by its first bytes.
enum class TFileContent { Other, Recording, Gpx, MultiPoint, Sound };

// By the first bytes of a file (a few KB are enough): a log header ("BBBBEU Date;X;..."), a GPX
// root element, a multi-point header followed by a point line, a RIFF/WAVE header.
TFileContent FileContentOf(const QByteArray& firstBytes);
// The same for an existing regular file; Other for anything else (a missing file, a FIFO, a device).
TFileContent FileContentOfFile(const QString& fileName);

// Why output may not be written, empty when it may: it is the same file as one of inputs (the
// same device and inode, also through links or another spelling of the path), or it is a
// recording, a GPX track, a multi-point file or a sound file and `writes` is another kind. Only
// existing regular files are looked at: a new name, a FIFO, a terminal, /dev/stdout pass.
QString OutputRefusal(const QString& output, const QStringList& inputs, TFileContent writes);

}  // namespace kav
