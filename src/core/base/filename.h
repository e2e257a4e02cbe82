#pragma once
// File names as the system has them: bytes. A name that is not UTF-8 (a card written by another
// system) keeps each stray byte as a lone surrogate U+DC80..U+DCFF in the QString, so that the
// name can be turned back into the same bytes and the file opened.

#include <QByteArray>
#include <QString>

namespace kav {

// UTF-8 decoded; every byte that is not part of a valid sequence becomes U+DC00 + byte.
QString FileNameFromBytes(const QByteArray& bytes);
// The inverse: the original bytes of a name made by FileNameFromBytes, UTF-8 for any other.
QByteArray FileNameBytes(const QString& name);
// True when the name holds such stray bytes (Qt's own file classes cannot open it).
bool HasRawBytes(const QString& name);
// For messages: stray bytes shown as \xNN, the rest as it is.
QString DisplayFileName(const QString& name);
// True when something of that name exists (followed through links), asked by the name's bytes:
// QFileInfo cannot name stray bytes and says no for such a file.
bool FileNameExists(const QString& name);
// The same for a regular file.
bool IsRegularFileName(const QString& name);

}  // namespace kav
