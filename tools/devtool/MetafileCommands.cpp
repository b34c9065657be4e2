// metafile-render IN OUT.png [WIDTH HEIGHT]: plays an EMF, WMF or scrambled clip-art metafile
// into a white 24-bit raster the way picture objects draw it, and saves it as PNG.
#include "foundation/pictures/QvMetafile.h"
#include "platform/imaging/InvalidGraphic.h"
#include "tools/devtool/DevCommand.h"

#include <QFileInfo>
#include <QImage>
#include <cstdio>

namespace {

// A null result comes with the reason in error, which the caller prints after the file name.
std::unique_ptr<TQvMetafile> LoadAnyMetafile(const QString &path, QString &error)
{
    // The suffix alone chooses the reader, in either letter case, so "A.ZVMF" also goes to the
    // scrambled loader.
    if (QFileInfo(path).suffix().toLower() == QLatin1String("zvmf")) {
        try {
            auto m = LoadScrambledMetafile(path);
            // This loader can fail in two ways, with a null result or with an exception. Both end
            // as null plus a text, since null alone carries no reason.
            if (!m)
                error = QStringLiteral("cannot read the file");
            return m;
        } catch (const EInvalidGraphic &e) {
            error = e.Message();
            return nullptr;
        }
    }
    auto m = std::make_unique<TQvMetafile>();
    if (!m->LoadFromFile(path, &error))
        return nullptr;
    return m;
}

int RenderMetafile(const QStringList &args)
{
    // WIDTH and HEIGHT come together or not at all, so three arguments are refused.
    if (args.size() != 2 && args.size() != 4) {
        std::fprintf(stderr, "usage: tessaro-devtool metafile-render IN OUT.png [WIDTH HEIGHT]\n");
        return 2;
    }
    QString error;
    const std::unique_ptr<TQvMetafile> metafile = LoadAnyMetafile(args[0], error);
    if (!metafile) {
        std::fprintf(stderr, "metafile-render: %s: %s\n", qPrintable(args[0]), qPrintable(error));
        return 1;
    }
    // The raster size is preferred when the metafile has one; otherwise its Width and Height are
    // used. Typed sizes replace either.
    const std::optional<QSize> own = metafile->RasterSize();
    int width = own ? own->width() : metafile->Width(), height = own ? own->height() : metafile->Height();
    if (args.size() == 4) {
        bool okW = false, okH = false;
        width = args[2].toInt(&okW);
        height = args[3].toInt(&okH);
        if (!okW || !okH) {
            std::fprintf(stderr, "metafile-render: WIDTH and HEIGHT must be numbers\n");
            return 2;
        }
    }
    // Checks the metafile's own size as well as a typed one, and must stay ahead of the QImage,
    // which allocates memory for the size.
    if (!PictureSizeAcceptable(width, height)) {
        std::fprintf(stderr,
                     "metafile-render: picture size %d x %d is out of range (1..%d a side, %lld pixels in all)\n",
                     width, height, kMaxPictureSide, static_cast<long long>(kMaxPicturePixels));
        return 1;
    }
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(Qt::white);
    {
        // The block ends the device context before the image is saved, so that nothing is still
        // painting on it.
        TDc dc(&image);
        metafile->DrawMetaFile(dc, QRect(0, 0, width, height));
    }
    if (!image.save(args[1], "PNG")) {
        std::fprintf(stderr, "metafile-render: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    std::printf("%s: %d x %d, %zu records\n", qPrintable(args[1]), width, height, metafile->Records().size());
    return 0;
}

const TDevCommandRegistration registration(QStringLiteral("metafile-render"),
                                           QStringLiteral("IN OUT.png [WIDTH HEIGHT]"), RenderMetafile);

} // namespace
