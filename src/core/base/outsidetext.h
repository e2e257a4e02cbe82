#pragma once
// Text from outside the program (arguments, text files, fields typed in a window) on its way into
// a document: bytes are decoded once, as the log reader decodes them, and what a document format
// cannot hold is found or taken out before a writer meets it.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kav {

// UTF-8 when the bytes are valid UTF-8, else Latin-1 (a shell or an editor of another locale):
// every byte stays a character, none becomes U+FFFD.
QString TextFromBytes(QByteArrayView bytes);
// An argument kept as FileNameFromBytes keeps it (stray bytes as U+DC80..U+DCFF), decoded as text
// by TextFromBytes; an argument without stray bytes is returned as it is.
QString TextFromArgument(const QString& argument);

// The text without the characters no document shows: C0 and C1 control characters other than
// tab, line feed and carriage return, and the non-characters U+FFFE and U+FFFF. Lone surrogates
// stay (bytes nobody decoded), so that the XML checks below still refuse them.
QString DocumentText(QString text);

// The index of the first character that XML 1.0 cannot hold (a control character, a lone
// surrogate, U+FFFE, U+FFFF), -1 when there is none.
qsizetype FirstNonXmlCharacter(QStringView text);

// The index of the first lone surrogate (a byte nobody decoded), -1 when there is none.
qsizetype FirstUndecodedCharacter(QStringView text);

// Empty when bytes are a well-formed XML document, else where and why not
// ("line 3, column 9: Invalid XML character."). Entities are not expanded beyond Qt's limit.
QString XmlWellFormedProblem(const QByteArray& bytes);

}  // namespace kav
