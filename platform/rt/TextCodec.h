#pragma once
// 8-bit text as the program's files hold it: design files, databases, ini and language
// files were written in the Windows-1251 code page by older versions and in UTF-8 by this one.
#include <QByteArray>
#include <QString>

// True when the bytes form valid UTF-8 (overlong forms and surrogates count as invalid).
bool IsValidUtf8(const QByteArray &bytes);

// Windows-1251 to Unicode with our own table, so the result does not depend on whether Qt
// was built with ICU. Every byte maps to one character (the one unassigned byte, 0x98, maps
// to U+FFFD).
QString DecodeCp1251(const QByteArray &bytes);

// Unicode to Windows-1251; false (out unchanged) when a character has no byte in the code page.
bool EncodeCp1251(const QString &text, QByteArray &out);

// UTF-8 when the bytes are valid UTF-8 (a leading byte-order mark is dropped), else Windows-1251.
QString DecodeText8(const QByteArray &bytes);

// Text to bytes for writing: always UTF-8, without a byte-order mark.
QByteArray EncodeText8(const QString &text);
