// tessaro-artwork PROGRAM_FOLDER: draws the program's interface pictures and its start-up clip
// into a program folder: the skin strips and bar background in Interf/ResInterf/, the logo
// strip, the about-box logo and the splash in Interf/, and logo.avi beside the executable.
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/LBitmap.h"
#include "tools/artwork/Artwork.h"
#include "tools/artwork/MjpegAvi.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdio>

namespace {

// Returning false lets a caller report and give up in one statement. In main, where an int is
// needed, the comma operator drops the false and returns 1 instead.
bool Fail(const QString &path, const char *what)
{
    std::fprintf(stderr, "tessaro-artwork: %s: %s\n", qPrintable(path), what);
    return false;
}

// Converts the picture to an LBitmap first, since LSaveBitmap writes only that type, then writes
// it in the given format and bit depth. Either failure is reported with the path and gives false.
bool Save(const QImage &image, const QString &path, int format, int bits)
{
    LBitmap bitmap;
    if (LFromImage(bitmap, image) != LSuccess)
        return Fail(path, "cannot convert the picture");
    if (LSaveBitmap(path, bitmap, format, bits, 0) != LSuccess)
        return Fail(path, "cannot write the file");
    return true;
}

bool SaveClip(const QString &path)
{
    const int fps = 15, count = 30;   // two seconds
    // The whole clip is held in memory, because the AVI headers and index need the frame count and
    // sizes before anything is written.
    std::vector<QByteArray> frames;
    for (int i = 0; i < count; ++i) {
        LBitmap bitmap;
        QByteArray jpeg;
        // JPEG has no alpha, so the frame is brought to plain 24-bit RGB before conversion. One
        // frame that fails ends the clip, and no file is touched.
        if (LFromImage(bitmap, VideoFrame(i, count).convertToFormat(QImage::Format_RGB888)) != LSuccess
            || LSaveJpegMemory(jpeg, bitmap, 85) != LSuccess)
            return Fail(path, "cannot encode a frame");
        frames.push_back(jpeg);
    }
    const QByteArray avi = MjpegAvi(frames, 640, 480, fps);
    // QSaveFile writes to a temporary file and puts it in place only at commit, so an older
    // logo.avi survives a failed or short write.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(avi) != avi.size() || !out.commit())
        return Fail(path, qPrintable(out.errorString()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);   // fonts for the lettering
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: tessaro-artwork PROGRAM_FOLDER\n");
        return 2;
    }
    const QString root = QDir(args[0]).absolutePath() + QLatin1Char('/');
    const QString interf = root + QStringLiteral("Interf/");
    const QString skin = interf + QStringLiteral("ResInterf/");
    // Making the deepest folder also makes Interf/ above it, which the logo and splash saves below
    // rely on. An existing folder counts as success.
    if (!QDir().mkpath(skin))
        return Fail(skin, "cannot create the folder"), 1;

    struct TStrip {
        const char *File;
        QStringList Glyphs;
        TStripState State;
    };
    const TStrip strips[] = {
        {"cbar_enable.bmp", BigBarGlyphs(), TStripState::Normal},
        {"cbar_hot.bmp", BigBarGlyphs(), TStripState::Hot},
        {"cbar_disable.bmp", BigBarGlyphs(), TStripState::Disabled},
        {"tbar_enable.bmp", ToolBarGlyphs(), TStripState::Normal},
        {"tbar_hot.bmp", ToolBarGlyphs(), TStripState::Hot},
        {"tbar_disable.bmp", ToolBarGlyphs(), TStripState::Disabled},
    };
    bool ok = true;
    // Save stands before "&& ok" so that it runs even after an earlier failure. One bad picture
    // doesn't stop the others, but the exit code still becomes 1.
    for (const TStrip &s : strips)
        ok = Save(ButtonStrip(s.Glyphs, 24, s.State), skin + QLatin1String(s.File), LFormatBmp, 24) && ok;
    ok = Save(BarBackground(47), skin + QStringLiteral("cbar_bg.bmp"), LFormatBmp, 24) && ok;
    // The one picture saved with 32 bits, because its alpha must survive in the file.
    ok = Save(LogoPanelStrip(), interf + QStringLiteral("logotipPanel.psd"), LFormatPsd, 32) && ok;
    ok = Save(AboutLogo(), interf + QStringLiteral("logotip.bmp"), LFormatBmp, 24) && ok;
    ok = Save(SplashPicture(), interf + QStringLiteral("splash.bmp"), LFormatBmp, 24) && ok;
    ok = SaveClip(root + QStringLiteral("logo.avi")) && ok;
    return ok ? 0 : 1;
}
