/*
 * Converts between 8-bit file content and QString. DecodeText8() lets IsValidUtf8() choose the
 * reading: valid bytes are taken as UTF-8, others go to DecodeCp1251(). One table serves both
 * directions of Windows-1251, directly for decoding and turned into a hash for encoding.
 * EncodeText8() writes UTF-8 without a byte order mark.
 */
#include "platform/rt/TextCodec.h"

#include <QHash>

namespace {

// Unicode code points of the bytes 0x80..0xFF of Windows-1251.
const char16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, // C8
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427, // D0
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F, // D8
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, // E0
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F, // E8
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447, // F0
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F, // F8
};

// Gives 0 for bytes that cannot start a sequence: continuation bytes, 0xC0 and 0xC1, which could
// only begin overlong forms, and 0xF5 upwards, which lie beyond Unicode.
int Utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

} // namespace

bool IsValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        const int len = Utf8SequenceLength(lead);
        // The length check also keeps the reads of p[i + k] below inside the array when the last
        // sequence is cut off.
        if (len == 0 || i + len > n)
            return false;
        for (int k = 1; k < len; ++k)
            if (!IsContinuation(p[i + k]))
                return false;
        // Overlong three- and four-byte forms, surrogates and code points above U+10FFFF.
        if (len == 3 && lead == 0xE0 && p[i + 1] < 0xA0) return false;
        if (len == 3 && lead == 0xED && p[i + 1] >= 0xA0) return false;
        if (len == 4 && lead == 0xF0 && p[i + 1] < 0x90) return false;
        // For example F4 90 80 80 would mean U+110000, one past the last code point.
        if (len == 4 && lead == 0xF4 && p[i + 1] >= 0x90) return false;
        i += len;
    }
    return true;
}

// Each byte becomes one character, so this cannot fail: 0xC0 takes table entry 0x40, U+0410, and
// the unassigned 0x98 becomes U+FFFD.
QString DecodeCp1251(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out[i] = c < 0x80 ? QChar(c) : QChar(Cp1251High[c - 0x80]);
    }
    return text;
}

bool EncodeCp1251(const QString &text, QByteArray &out)
{
    // Built once, on the first call. Leaving out U+FFFD makes a replacement character in the text
    // unencodable instead of turning it into byte 0x98.
    static const QHash<char16_t, char> HighBytes = [] {
        QHash<char16_t, char> bytes;
        for (int i = 0; i < 128; ++i)
            if (Cp1251High[i] != 0xFFFD)
                bytes.insert(Cp1251High[i], char(0x80 + i));
        return bytes;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80) {
            bytes.append(char(ch.unicode()));
            continue;
        }
        const auto found = HighBytes.constFind(ch.unicode());
        // Half of a surrogate pair is not in the table either, so characters beyond U+FFFF fail
        // here. The result is collected in a local array, and out keeps its former content on
        // failure.
        if (found == HighBytes.constEnd())
            return false;
        bytes.append(*found);
    }
    out = bytes;
    return true;
}

// UTF-8 is tried first because Windows-1251 accepts any bytes. CF F0 is not valid UTF-8, as F0 is
// no continuation byte, and so decodes to U+041F U+0440. Plain ASCII reads the same either way.
QString DecodeText8(const QByteArray &bytes)
{
    if (!IsValidUtf8(bytes))
        return DecodeCp1251(bytes);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    return QString::fromUtf8(bytes);
}

QByteArray EncodeText8(const QString &text)
{
    return text.toUtf8();
}
