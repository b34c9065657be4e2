// X PixMap (version 3, C source form). Up to 256 colours read as an 8-bit picture, more as
// 24 bits, and a "None" colour gives a 32-bit picture with those pixels clear.
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/CodecSupport.h"

#include <QColor>
#include <QHash>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

QColor X11Colour(const QString &name);

// The quoted strings of the file in order, without their quotes.
class TXpmStrings {
public:
    // The reader borrows the buffer and copies nothing, so the data must outlive both the reader
    // and each view it hands out.
    TXpmStrings(const uchar *data, size_t size) : Data(reinterpret_cast<const char *>(data)), Size(size) {}
    bool Next(std::string_view &out)
    {
        while (Pos < Size) {
            const char c = Data[Pos];
            if (c == '/' && Pos + 1 < Size && Data[Pos + 1] == '*') {
                const size_t end = std::string_view(Data, Size).find("*/", Pos + 2);
                if (end == std::string_view::npos)
                    return false;
                Pos = end + 2;
                continue;
            }
            ++Pos;
            if (c != '"')
                continue;
            const size_t start = Pos;
            while (Pos < Size && Data[Pos] != '"')
                ++Pos;
            if (Pos >= Size)
                return false;
            out = std::string_view(Data + start, Pos - start);
            // Stepping past the closing quote keeps the next call from taking it for an opening
            // one.
            ++Pos;
            return true;
        }
        return false;
    }

private:
    const char *Data;
    size_t Size;
    size_t Pos = 0;
};

// Fails only when no ranked key has a value. An unknown colour name still succeeds and gives
// black.
bool ParseColour(std::string_view spec, QRgb &colour, bool &none)
{
    // tokens: key value [key value ...]; values may contain blanks ("light grey")
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < spec.size()) {
        while (i < spec.size() && (spec[i] == ' ' || spec[i] == '\t'))
            ++i;
        const size_t start = i;
        while (i < spec.size() && spec[i] != ' ' && spec[i] != '\t')
            ++i;
        if (i > start)
            tokens.push_back(spec.substr(start, i - start));
    }
    // "s" has to count as a key so that its symbolic name ends the value before it, yet its rank
    // of 99 never beats the starting rank.
    auto isKey = [](std::string_view t) { return t == "c" || t == "m" || t == "g" || t == "g4" || t == "s"; };
    std::string chosen;
    int rank = 99;
    for (size_t k = 0; k < tokens.size();) {
        if (!isKey(tokens[k])) {
            ++k;
            continue;
        }
        const std::string_view key = tokens[k++];
        std::string value;
        // Words up to the next key are joined again with one blank, so "c light grey m black"
        // gives "light grey" for c.
        while (k < tokens.size() && !isKey(tokens[k])) {
            if (!value.empty())
                value += ' ';
            value.append(tokens[k++]);
        }
        const int r = key == "c" ? 0 : key == "g" ? 1 : key == "g4" ? 2 : key == "m" ? 3 : 99;
        // The lowest rank wins whatever the order: in "m white c #FF0000", white is taken at rank
        // 3 and then replaced at rank 0.
        if (r < rank && !value.empty()) {
            rank = r;
            chosen = value;
        }
    }
    if (chosen.empty())
        return false;
    none = chosen == "None" || chosen == "none" || chosen == "NONE";
    if (none) {
        colour = 0;
        return true;
    }
    const QColor c = X11Colour(QString::fromLatin1(chosen));
    colour = c.isValid() ? c.rgb() : qRgb(0, 0, 0);
    return true;
}

// XPM colour names are X11 names; the few that differ from the SVG names QColor knows, and the
// numbered greys, are resolved here.
QColor X11Colour(const QString &name)
{
    const QString key = QString(name).remove(QLatin1Char(' ')).toLower();
    if (key == QLatin1String("gray") || key == QLatin1String("grey"))
        return QColor(190, 190, 190);
    if (key == QLatin1String("green"))
        return QColor(0, 255, 0);
    if (key == QLatin1String("maroon"))
        return QColor(176, 48, 96);
    if (key == QLatin1String("purple"))
        return QColor(160, 32, 240);
    // "gray33" gives 84.15, rounded to 84. A suffix that is no number from 0 to 100 falls through
    // to QColor.
    if ((key.startsWith(QLatin1String("gray")) || key.startsWith(QLatin1String("grey"))) && key.size() > 4) {
        bool ok = false;
        const int n = key.mid(4).toInt(&ok);
        if (ok && n >= 0 && n <= 100) {
            const int v = int(n * 255 / 100.0 + 0.5);
            return QColor(v, v, v);
        }
    }
    return QColor::fromString(name);
}

// Neither a quote nor a backslash may be added here, since a pixel code containing one would break
// the C string it is written into.
const char Symbols[] = ".#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789@$";

} // namespace

// Header, colours and rows are drawn from one reader, so they must be read in this order. The
// bitmap is created only after the colour table is complete, and later failures free it.
int DecodeXpm(const uchar *data, size_t size, LBitmap &bitmap)
{
    TXpmStrings strings(data, size);
    std::string_view line;
    if (!strings.Next(line))
        return LErrorDamaged;
    int w = 0, h = 0, colours = 0, cpp = 0;
    // The copy supplies the terminating zero that sscanf needs and a view lacks. Fields after the
    // fourth are ignored.
    if (std::sscanf(std::string(line).c_str(), "%d %d %d %d", &w, &h, &colours, &cpp) != 4)
        return LErrorDamaged;
    // A pixel code is packed into a 64-bit key, hence the limit of 8 characters.
    if (w <= 0 || h <= 0 || colours <= 0 || cpp <= 0 || cpp > 8)
        return LErrorDamaged;
    if (!LSizeAcceptable(w, h))
        return LErrorTooLarge;
    // Sizes the file cannot hold are refused before the picture is allocated: 100 x 100 pixels of
    // 2 characters need at least 20000 bytes.
    if (int64_t(w) * h * cpp > int64_t(size) || int64_t(colours) * (cpp + 4) > int64_t(size))
        return LErrorDamaged;
    std::unordered_map<uint64_t, int> index;
    std::vector<QRgb> table;
    bool anyNone = false;
    // Starting from zero leaves the unused bytes equal in all keys, so codes compare by their
    // characters alone.
    auto keyOf = [cpp](const char *p) {
        uint64_t k = 0;
        std::memcpy(&k, p, size_t(cpp));
        return k;
    };
    for (int i = 0; i < colours; ++i) {
        if (!strings.Next(line) || line.size() < size_t(cpp))
            return LErrorDamaged;
        QRgb c = 0;
        bool none = false;
        // The code is cut off by position, because it may itself contain blanks or look like a
        // key.
        if (!ParseColour(line.substr(size_t(cpp)), c, none))
            return LErrorDamaged;
        anyNone = anyNone || none;
        // For a repeated code the first entry stays in force; the table still grows, so indices
        // keep matching positions.
        index.emplace(keyOf(line.data()), int(table.size()));
        table.push_back(none ? 0u : (c | 0xFF000000u));
    }
    // Without None, 256 entries give 8 bits and 257 give 24, so an index written as a byte always
    // fits.
    const int bits = anyNone ? 32 : table.size() <= 256 ? 8 : 24;
    int r = CreateDecoded(bitmap, w, h, bits);
    if (r != LSuccess)
        return r;
    if (bits == 8) {
        for (size_t i = 0; i < table.size(); ++i)
            bitmap.Palette[qsizetype(i)] = table[i];
    }
    std::vector<QRgb> row(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        // A longer row is accepted and its surplus ignored.
        if (!strings.Next(line) || line.size() < size_t(w) * size_t(cpp)) {
            LFreeBitmap(bitmap);
            return LErrorDamaged;
        }
        uchar *out = bitmap.Row(y);
        for (int x = 0; x < w; ++x) {
            const auto it = index.find(keyOf(line.data() + size_t(x) * size_t(cpp)));
            if (it == index.end()) {
                LFreeBitmap(bitmap);
                return LErrorDamaged;
            }
            if (bits == 8)
                out[x] = uchar(it->second);
            else
                row[size_t(x)] = table[size_t(it->second)];
        }
        if (bits != 8)
            LWriteRowArgb(bitmap, y, row.data());
    }
    return LSuccess;
}

// Colours are numbered by first appearance in a full pass before any output, because the header
// needs their count and the code length.
int EncodeXpm(const LBitmap &bitmap, QByteArray &out)
{
    const int w = bitmap.Width, h = bitmap.Height;
    std::vector<QRgb> row(static_cast<size_t>(w));
    QHash<QRgb, int> index;
    std::vector<QRgb> colours;
    std::vector<int> pixels(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        LReadRowArgb(bitmap, y, row.data());
        for (int x = 0; x < w; ++x) {
            QRgb c = row[size_t(x)];
            // The program's rule: alpha 2 or less is clear.
            c = (bitmap.BitsPerPixel == 32 && qAlpha(c) <= 2) ? 0u : (c | 0xFF000000u);
            // Other alpha values are now opaque, so half-transparent and solid red share one
            // entry, and 0 can only mean clear.
            auto it = index.constFind(c);
            if (it == index.constEnd()) {
                it = index.insert(c, int(colours.size()));
                colours.push_back(c);
            }
            pixels[size_t(y) * size_t(w) + size_t(x)] = it.value();
        }
    }
    const int base = int(sizeof(Symbols) - 1);
    int cpp = 1;
    // With 66 symbols, 66 colours need one character, 67 need two and 4357 need three.
    for (int64_t capacity = base; capacity < int64_t(colours.size()); capacity *= base)
        ++cpp;
    // Writes the index in base 66, lowest digit first: with two characters, 65 becomes "$." and 66
    // becomes ".#".
    auto code = [&](int i, char *p) {
        for (int k = 0; k < cpp; ++k) {
            p[k] = Symbols[i % base];
            i /= base;
        }
    };
    out.reserve(qsizetype(size_t(w) * size_t(h) * size_t(cpp) + size_t(h) * 4 + colours.size() * 20 + 64));
    out.append("/* XPM */\nstatic char *image[] = {\n");
    out.append(QStringLiteral("\"%1 %2 %3 %4\",\n").arg(w).arg(h).arg(colours.size()).arg(cpp).toLatin1());
    // Six characters cover every int index, so 16 bytes are ample.
    char buffer[16];
    for (size_t i = 0; i < colours.size(); ++i) {
        code(int(i), buffer);
        out.append('"');
        out.append(buffer, cpp);
        if (colours[i] == 0)
            out.append(" c None\",\n");
        else
            out.append(QStringLiteral(" c #%1\",\n").arg(QString::number(colours[i] & 0xFFFFFF, 16).rightJustified(6, QLatin1Char('0')).toUpper()).toLatin1());
    }
    // One buffer serves all rows, as each pass overwrites its full width.
    QByteArray line(qsizetype(w) * cpp, ' ');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            code(pixels[size_t(y) * size_t(w) + size_t(x)], line.data() + qsizetype(x) * cpp);
        out.append('"');
        out.append(line);
        out.append(y + 1 < h ? "\",\n" : "\"\n");
    }
    out.append("};\n");
    return LSuccess;
}
