// Pictures written by independent encoders (ImageMagick's convert and netpbm, run at test
// time) must decode to the pixels those encoders were given, or for JPEG to the pixels
// ImageMagick itself decodes, within a small tolerance.
#include "ImagingTestPictures.h"

#include "platform/imaging/ImageCodecs.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

enum TInput { Full, Palette256, Palette16, Mono };

struct TFixture {
    const char *Name;
    const char *Program;
    QStringList Arguments;   // {in} and {out} are replaced; without {out} the tool writes to stdout
    TInput Input;
    const char *Ext;
    int Tolerance = 0;
    bool ReferenceFromDecoder = false;   // compare with the encoder's own decoding (lossy formats)
};

LBitmap MakeInput(TInput kind)
{
    LBitmap b;
    switch (kind) {
    case Full: return MakeTestBitmap(40, 30, 24);
    case Palette256: LColorResBitmap(MakeTestBitmap(40, 30, 8), b, 24); return b;
    case Palette16: LColorResBitmap(MakeTestBitmap(40, 30, 4), b, 24); return b;
    case Mono: LColorResBitmap(MakeTestBitmap(40, 30, 1), b, 24); return b;
    }
    return b;
}

QByteArray ToPbm(const LBitmap &b)
{
    QByteArray out = QStringLiteral("P4\n%1 %2\n").arg(b.Width).arg(b.Height).toLatin1();
    const int rowBytes = (b.Width + 7) / 8;
    for (int y = 0; y < b.Height; ++y) {
        QByteArray row(rowBytes, 0);
        for (int x = 0; x < b.Width; ++x)
            if (qRed(LPixelColor(b, x, y)) < 128)
                row[x >> 3] = char(row[x >> 3] | (0x80 >> (x & 7)));
        out.append(row);
    }
    return out;
}

bool RunTool(const QString &program, const QStringList &arguments, QByteArray *stdoutBytes)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (stdoutBytes)
        *stdoutBytes = process.readAllStandardOutput();
    return true;
}

const TFixture Fixtures[] = {
    {"bmp 24", "convert", {"{in}", "BMP3:{out}"}, Full, "bmp"},
    {"bmp 32 v5", "convert", {"{in}", "-alpha", "on", "BMP:{out}"}, Full, "bmp"},
    {"bmp 8 rle", "convert", {"{in}", "-type", "Palette", "-compress", "RLE", "BMP3:{out}"}, Palette256, "bmp"},
    {"bmp 4", "convert", {"{in}", "-type", "Palette", "-colors", "16", "BMP3:{out}"}, Palette16, "bmp"},
    {"png 24", "convert", {"{in}", "{out}"}, Full, "png"},
    {"png 8", "convert", {"{in}", "PNG8:{out}"}, Palette256, "png"},
    {"jpeg", "convert", {"{in}", "-quality", "90", "{out}"}, Full, "jpg", 2, true},
    {"tiff lzw", "convert", {"{in}", "-compress", "lzw", "{out}"}, Full, "tif"},
    {"tiff palette", "convert", {"{in}", "-type", "Palette", "{out}"}, Palette256, "tif"},
    {"tiff mono", "convert", {"{in}", "-monochrome", "{out}"}, Mono, "tif"},
    {"gif", "convert", {"{in}", "{out}"}, Palette256, "gif"},
    {"pcx 24 convert", "convert", {"{in}", "{out}"}, Full, "pcx"},
    {"pcx 24 netpbm", "ppmtopcx", {"{in}"}, Full, "pcx"},
    {"pcx 8 netpbm", "ppmtopcx", {"-8bit", "{in}"}, Palette256, "pcx"},
    {"pcx 16 netpbm", "ppmtopcx", {"{in}"}, Palette16, "pcx"},
    // netpbm writes the usual bottom-left origin, rows bottom first.
    {"tga rgb bottom-left", "ppmtotga", {"-rgb", "-norle", "{in}"}, Full, "tga"},
    // ImageMagick 6.9 stores TARGA rows top first under a bottom-left origin (netpbm and the
    // format description disagree with it), so the run-length case comes from netpbm.
    {"tga rle", "ppmtotga", {"-rgb", "{in}"}, Full, "tga"},
    {"tga mapped", "ppmtotga", {"-cmap", "{in}"}, Palette256, "tga"},
    {"xpm", "ppmtoxpm", {"{in}"}, Palette256, "xpm"},
    {"xpm convert", "convert", {"{in}", "{out}"}, Palette16, "xpm"},
    {"pict 8", "ppmtopict", {"{in}"}, Palette256, "pct"},
    {"pict direct", "convert", {"{in}", "PICT:{out}"}, Full, "pct"},
    {"ico", "convert", {"{in}", "{out}"}, Full, "ico"},
    {"ico netpbm", "ppmtowinicon", {"{in}"}, Palette16, "ico"},
    {"psd", "convert", {"{in}", "{out}"}, Full, "psd"},
    {"psd 16 bits", "convert", {"{in}", "-depth", "16", "{out}"}, Full, "psd"},
    {"psd cmyk", "convert", {"{in}", "-colorspace", "CMYK", "{out}"}, Full, "psd", 1, true},
    {"macpaint", "pbmtomacp", {"{in}"}, Mono, "mac"},
};

} // namespace

TEST(CodecFixtures, IndependentEncodersDecodeToTheirPixels)
{
    TTempFolder folder;
    int ran = 0;
    for (const auto &fixture : Fixtures) {
        SCOPED_TRACE(fixture.Name);
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(fixture.Program));
        if (program.isEmpty())
            continue;
        const LBitmap input = MakeInput(fixture.Input);
        const bool pbm = QString::fromLatin1(fixture.Program) == QLatin1String("pbmtomacp");
        const QString in = folder.File(pbm ? QStringLiteral("in.pbm") : QStringLiteral("in.ppm"));
        const QString out = folder.File(QStringLiteral("out.") + QLatin1String(fixture.Ext));
        QFile::remove(out);
        {
            QFile f(in);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(pbm ? ToPbm(input) : ToPpm(input));
        }
        QStringList arguments;
        bool toStdout = true;
        for (QString a : fixture.Arguments) {
            if (a.contains(QLatin1String("{out}")))
                toStdout = false;
            arguments << a.replace(QLatin1String("{in}"), in).replace(QLatin1String("{out}"), out);
        }
        QByteArray written;
        ASSERT_TRUE(RunTool(program, arguments, toStdout ? &written : nullptr)) << program.toStdString();
        if (toStdout) {
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(written);
        }
        LBitmap decoded;
        ASSERT_EQ(LLoadBitmap(out, decoded, 24), LSuccess);
        LBitmap reference;
        if (fixture.ReferenceFromDecoder) {
            QByteArray ppm;
            ASSERT_TRUE(RunTool(program, {out, QStringLiteral("ppm:-")}, &ppm));
            ASSERT_TRUE(FromPnm(ppm, reference));
        } else {
            LCopyBitmap(reference, input);
        }
        if (decoded.Width != reference.Width || decoded.Height != reference.Height) {
            // MacPaint pages are 576 x 720 with the picture at the top left.
            // pbmtomacp centres the picture on the page.
            ASSERT_STREQ(fixture.Ext, "mac");
            const int dx = (decoded.Width - reference.Width) / 2, dy = (decoded.Height - reference.Height) / 2;
            LBitmap part;
            LCreateBitmap(part, reference.Width, reference.Height, 24);
            for (int y = 0; y < reference.Height; ++y)
                std::memcpy(part.Row(y), decoded.Row(y + dy) + 3 * dx, size_t(reference.Width) * 3);
            decoded = std::move(part);
        }
        const int difference = MaxPixelDifference(reference, decoded, false);
        EXPECT_LE(difference, fixture.Tolerance);
        if (difference > fixture.Tolerance && qEnvironmentVariableIsSet("TESSARO_KEEP_FIXTURES")) {
            QFile::copy(out, QStringLiteral("/tmp/fixture-%1.%2").arg(QString::fromLatin1(fixture.Name).replace(' ', '-'), QLatin1String(fixture.Ext)));
            QFile::copy(in, QStringLiteral("/tmp/fixture-%1.in").arg(QString::fromLatin1(fixture.Name).replace(' ', '-')));
        }
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "neither ImageMagick nor netpbm is installed";
}

TEST(CodecFixtures, MicrosoftPaintVersionTwoByHand)
{
    // No independent encoder exists here; a 16 x 2 file built by hand from the format's
    // description: row 0 a run of two white bytes, row 1 literal bytes 0x0F 0xF0.
    QByteArray file;
    const uint16_t words[16] = {0x694C, 0x536E, 16, 2, 1, 1, 1, 1, 16, 2, 0, 0, 0, 0, 0, 0};
    for (uint16_t w : words) {
        file.append(char(w & 255));
        file.append(char(w >> 8));
    }
    file.append("\x03\x00\x03\x00", 4);                     // line lengths
    file.append("\x00\x02\xFF", 3);                         // run of 2 x 0xFF
    file.append("\x02\x0F\xF0", 3);                         // 2 literal bytes
    LBitmap b;
    ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(file.constData()), size_t(file.size()), b, 0), LSuccess);
    ASSERT_EQ(b.Width, 16);
    EXPECT_EQ(LPixelColor(b, 0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(LPixelColor(b, 0, 1), qRgb(0, 0, 0));
    EXPECT_EQ(LPixelColor(b, 4, 1), qRgb(255, 255, 255));
    EXPECT_EQ(LPixelColor(b, 12, 1), qRgb(0, 0, 0));
}

TEST(CodecFixtures, TargaOriginsAndOpaqueSixteenBits)
{
    // A 2 x 2 picture under each origin: the descriptor's bit 5 puts the first row at the top,
    // bit 4 the first column at the right.
    const QRgb stored[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)};
    for (int descriptor : {0x00, 0x10, 0x20, 0x30}) {
        SCOPED_TRACE(descriptor);
        QByteArray file(18, 0);
        file[2] = 2;
        file[12] = 2;
        file[14] = 2;
        file[16] = 24;
        file[17] = char(descriptor);
        for (QRgb c : stored)
            file.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        LBitmap b;
        ASSERT_EQ(LLoadBitmapMemory(reinterpret_cast<const uchar *>(file.constData()), size_t(file.size()), b, 0, LFormatTga), LSuccess);
        const bool top = descriptor & 0x20, right = descriptor & 0x10;
        for (int i = 0; i < 4; ++i) {
            const int x = right ? 1 - i % 2 : i % 2, y = top ? i / 2 : 1 - i / 2;
            EXPECT_EQ(LPixelColor(b, x, y), stored[i]) << i;
        }
    }
    // The 16-bit writer declares one attribute bit; ImageMagick takes it as alpha and must see
    // the picture opaque.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TTempFolder folder;
    const QString out = folder.File(QStringLiteral("sixteen.tga"));
    ASSERT_EQ(LSaveBitmap(out, MakeTestBitmap(8, 4, 16), LFormatTga, 16, 0), LSuccess);
    QByteArray answer;
    ASSERT_TRUE(RunTool(convert, {out, QStringLiteral("-format"), QStringLiteral("%[opaque]"), QStringLiteral("info:")}, &answer));
    EXPECT_EQ(answer.trimmed().toLower(), QByteArray("true"));
}
