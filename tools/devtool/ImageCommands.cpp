// Picture commands of tessaro-devtool: convert, info, resize and rotate through the imaging
// layer and TBitmapSmart, as the program reads and writes pictures.
#include "foundation/pictures/BitmapSmart.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/InvalidGraphic.h"
#include "tools/devtool/DevCommand.h"

#include <cstdio>

namespace {

// Returns 1 so that a command can end with "return Fail(...)" and use the value as its own result.
int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// toInt stores 0 in value when it fails, and text such as "12px" fails as a whole. Callers must go
// by the result, because a 0 in value may also have been typed.
bool ParseInt(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

// An EInvalidGraphic is caught here and its message printed, then it counts as a plain failure.
// The caller still adds its own "cannot load" line, so such a file gives two lines on standard
// error.
bool LoadOwnDepth(TBitmapSmart &picture, const QString &path)
{
    try {
        return picture.LoadFile(path, false);
    } catch (const EInvalidGraphic &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return false;
    }
}

bool Save(TBitmapSmart &picture, const QString &path, int bits, int quality)
{
    // A bits of 0 stands for the depth the picture has at this moment. Resize and Rotate pass 0,
    // so a picture that is 24-bit after the operation is saved with 24.
    return picture.SaveFile(path, bits ? bits : picture.BitsPerPixel(), quality);
}

// Without a quality: the best JPEG factor, PNG's middle zlib level.
int DefaultQuality(const QString &path)
{
    // The format comes from the output name, not from the loaded file. Formats other than JPEG and
    // PNG get 0.
    const int format = FormatOfExtension(path);
    return format == LFormatJpeg ? 2 : format == LFormatPng ? 6 : 0;
}

int Convert(const QStringList &args)
{
    if (args.size() < 2 || args.size() > 4)
        return Fail(QStringLiteral("usage: convert IN OUT [BPP [QUALITY]]"));
    int bits = 0, quality = 0;
    if (args.size() >= 3 && !ParseInt(args[2], bits))
        return Fail(QStringLiteral("BPP must be a number"));
    if (args.size() == 4 && !ParseInt(args[3], quality))
        return Fail(QStringLiteral("QUALITY must be a number"));
    TBitmapSmart picture;
    if (!LoadOwnDepth(picture, args[0]))
        return Fail(QStringLiteral("cannot load %1").arg(args[0]));
    // The test is on the argument count, not on the value, so a QUALITY typed as 0 is kept and not
    // replaced by the default.
    if (args.size() < 4)
        quality = DefaultQuality(args[1]);
    if (!Save(picture, args[1], bits, quality))
        return Fail(QStringLiteral("cannot save %1").arg(args[1]));
    return 0;
}

int Info(const QStringList &args)
{
    if (args.size() != 1)
        return Fail(QStringLiteral("usage: info IN"));
    LBitmap bitmap;
    // Loads through the imaging layer directly instead of LoadOwnDepth, which gives a result code
    // to show in the message.
    const int r = LLoadBitmap(args[0], bitmap, 0);
    if (r != LSuccess)
        return Fail(QStringLiteral("cannot load %1 (%2)").arg(args[0]).arg(r));
    std::printf("%d %d %d\n", bitmap.Width, bitmap.Height, bitmap.BitsPerPixel);
    return 0;
}

int Resize(const QStringList &args)
{
    int w = 0, h = 0;
    // The count is tested first. The || chain stops there when it is wrong, so args[2] and args[3]
    // are read only when they exist.
    if (args.size() != 4 || !ParseInt(args[2], w) || !ParseInt(args[3], h))
        return Fail(QStringLiteral("usage: resize IN OUT WIDTH HEIGHT"));
    TBitmapSmart picture;
    if (!LoadOwnDepth(picture, args[0]))
        return Fail(QStringLiteral("cannot load %1").arg(args[0]));
    // The bitmap inside the picture is resized in place, so the Save below writes the new size
    // without a copy.
    if (LSizeBitmap(picture.Bitmap, w, h, LSizeResample) != LSuccess)
        return Fail(QStringLiteral("cannot resize to %1 x %2").arg(w).arg(h));
    if (!Save(picture, args[1], 0, DefaultQuality(args[1])))
        return Fail(QStringLiteral("cannot save %1").arg(args[1]));
    return 0;
}

int Rotate(const QStringList &args)
{
    int degrees = 0;
    if (args.size() != 3 || !ParseInt(args[2], degrees))
        return Fail(QStringLiteral("usage: rotate IN OUT DEGREES"));
    TBitmapSmart picture;
    if (!LoadOwnDepth(picture, args[0]))
        return Fail(QStringLiteral("cannot load %1").arg(args[0]));
    picture.RotateBy(degrees);
    if (!Save(picture, args[1], 0, DefaultQuality(args[1])))
        return Fail(QStringLiteral("cannot save %1").arg(args[1]));
    return 0;
}

// These objects exist for their constructors, which run during static initialisation and hand over
// the name, the argument text and the function. No other code here refers to them.
const TDevCommandRegistration ConvertCommand(QStringLiteral("convert"), QStringLiteral("IN OUT [BPP [QUALITY]]"), Convert);
const TDevCommandRegistration InfoCommand(QStringLiteral("info"), QStringLiteral("IN"), Info);
const TDevCommandRegistration ResizeCommand(QStringLiteral("resize"), QStringLiteral("IN OUT WIDTH HEIGHT"), Resize);
const TDevCommandRegistration RotateCommand(QStringLiteral("rotate"), QStringLiteral("IN OUT DEGREES"), Rotate);

} // namespace
