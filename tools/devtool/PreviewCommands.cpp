// The design preview command:
//   design-preview IN.sha OUT.png WIDTH HEIGHT   the preview graphic of a design archive drawn
//                                                into WIDTH x HEIGHT pixels, with its black bands
#include "document/archive/QvPictForm.h"
#include "document/objects/QvObject.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/PictureLimits.h"
#include "platform/rt/WorkFolder.h"
#include "tools/devtool/DevCommand.h"

#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

bool ParseSide(const QString &text, int &value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok && value > 0 && value <= kMaxPictureSide;
}

int DesignPreview(const QStringList &args)
{
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: tessaro-devtool design-preview IN.sha OUT.png WIDTH HEIGHT\n");
        return 2;
    }
    int width = 0, height = 0;
    if (!ParseSide(args[2], width) || !ParseSide(args[3], height) ||
        qint64(width) * height > kMaxPicturePixels) {
        std::fprintf(stderr, "design-preview: WIDTH and HEIGHT must be whole numbers from 1 to %d, at most %lld pixels\n",
                     kMaxPictureSide, static_cast<long long>(kMaxPicturePixels));
        return 2;
    }
    auto &globals = TessaroGlobals();
    if (globals.Param.WorkFolder.isEmpty())
        globals.Param.WorkFolder = PrivateWorkFolder();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        TQvPictForm preview;
        QString error;
        // Read as the open-design dialog reads it: every frame at its placement on the page.
        if (!preview.LoadArchive(args[0], lmPageNames, &error)) {
            std::fprintf(stderr, "design-preview: %s: %s\n", qPrintable(args[0]), qPrintable(error));
            return 1;
        }
        QPainter painter(&image);
        preview.Draw(painter, QRect(0, 0, width, height));
    }
    if (!image.save(args[1], "PNG")) {
        std::fprintf(stderr, "design-preview: %s: cannot be written\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}

const TDevCommandRegistration PreviewRegistration("design-preview", "IN.sha OUT.png WIDTH HEIGHT", DesignPreview);

}  // namespace
