#pragma once
// Opening files the program reads: only regular files are read (a FIFO, a device or a link to
// /dev/zero would block or never end), and whole-file readers read at most their limit plus one
// byte, so that no file can make them read without bound.

#include <QByteArray>
#include <QString>

class QFile;

namespace kav {

// Throws KavError '"FILE" is not a regular file' for anything but a regular file (links are
// followed), and 'Cannot open "FILE": reason' when it does not exist.
void RequireRegularFile(const QString& fileName);

// Opens fileName read-only into f (which must be closed), with the checks of RequireRegularFile.
// The open never waits (a FIFO without a writer would block it for ever), and the file read is
// the one that was checked, even when the name is replaced meanwhile. As f is opened from that
// descriptor, f.fileName() is empty: f.objectName() holds the name for messages.
void OpenRegularFile(QFile& f, const QString& fileName);

// The whole content of a regular file of at most maxBytes bytes; throws KavError with
// '"FILE" is larger than N MB, too large for WHAT' beyond; what names the kind of file with its
// article in the user's language (Tr(TextId::WhatMultiPointFile): "a multi-point file").
QByteArray ReadFileLimited(const QString& fileName, qint64 maxBytes, const QString& what);

}  // namespace kav
