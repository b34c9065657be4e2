#pragma once
// The message list and the caption list of the language file.
//
// Both are read from plain text lines of the file: after leading blanks and commas, a line
// that starts with "mess" is a message line, one that starts with "caption" a caption line;
// the value is the text after the first ':' up to the next ';'. Numbering is by order of
// appearance: message n is the n-th message line (entry 0 of the message list is empty),
// caption n the (n + 1)-th caption line.
#include <QString>
#include <QStringList>

// Longest line the reader takes; longer lines are cut to this length and keep their number.
constexpr qsizetype MaxTextListLine = 64 * 1024;
// Largest language file the reader takes; what lies beyond is not read.
constexpr qint64 MaxTextListFile = 16 * 1024 * 1024;

// Parses lines into the two lists (which must already hold their start entries).
void ParseTextListLines(const QStringList &lines, QStringList &messages, QStringList &captions);

// Fills messages (with its empty entry 0) and captions from the file. False when the file
// cannot be read or is larger than MaxTextListFile; the lists then hold what was read.
bool ReadTextLists(const QString &path, QStringList &messages, QStringList &captions);
