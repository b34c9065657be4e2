// Rendering commands of tessaro-devtool:
//   design-render FILE OUT.png [FRAME [SIDE]]  one item, unturned, as printing draws it
//   design-sheet FILE OUT.png [SIDE]           the whole page with every placement on it
// Both draw at 150 dots per inch (one design pixel per pixel) with the contour switch off, on a
// white 24-bit raster, and write a PNG.
#include "document/RenderContext.h"
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/WorkFrame.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tools/devtool/DevCommand.h"
#include "tools/devtool/DevOutput.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// An empty optional marks text that is not a number. Returning a plain 0 would not do, since 0 is
// a valid frame and a valid side.
std::optional<int> Number(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A document of editor frames; with a sheet layout it renders every placement as it reads it,
// as the open document does.
class TRenderDocument : public TQvCustomForm {
public:
    // The factory passed to the base creates each frame as a TWorkFrame, and DesignRender relies
    // on that when it casts a frame.
    explicit TRenderDocument(bool render)
        : TQvCustomForm(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); }),
          FRender(render)
    {
    }
    void ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int loadMode) override
    {
        // Without rendering, a sheet or a frame at this index, the base class handles the
        // placement alone.
        if (!FRender || !sheet || !Frame(index)) {
            TQvCustomForm::ApplyFramePlacement(sheet, index, text, loadMode);
            return;
        }
        // The zoom has to be set before the placement is rendered. Once at the first frame is
        // enough for a whole design, while an inserted frame may have any index and sets it
        // itself.
        if (index == 0 || loadMode == lmInsertFrame)
            SetZoom(1.0);
        ApplyPlacement(*sheet, *Frame(index), true, text, sheet->PlacementCount());
    }

private:
    // False for DesignRender, which draws its one frame after loading; true for DesignSheet, which
    // needs the pictures made while loading.
    bool FRender;
};

// Loads the design as the open mode does; an empty text on success, else the reason.
QString Load(TQvCustomForm &doc, TPlacementSheet &sheet, const QString &path)
{
    if (!QFileInfo(path).isFile())
        return path + QStringLiteral(": no such file");
    TScriptedDialogService dialogs;
    // The handler does nothing with the text, but the service keeps the questions, and they are
    // looked at after a failed load.
    dialogs.SetUnexpectedHandler([](const QString &) {});
    TDialogServiceScope scope(dialogs);
    if (doc.LoadDocument(&sheet, path, lmOpen))
        return QString();
    // A question raised during the load tells a damaged design from a file that was not recognised
    // as a design.
    if (!dialogs.Questions().empty())
        return path + QStringLiteral(": the design file is damaged");
    return path + QStringLiteral(": not a design file (unreadable, wrong signature or version)");
}

int DesignRender(const QStringList &args)
{
    if (args.size() < 2 || args.size() > 4)
        return Fail(QStringLiteral("usage: tessaro-devtool design-render FILE OUT.png [FRAME [SIDE]]"));
    // A missing argument becomes an optional holding 0, the first frame or the first side. An
    // empty optional or a bad number can therefore come only from a typed argument, so the
    // messages below may read args[2] and args[3].
    const std::optional<int> frameIndex = args.size() > 2 ? Number(args[2]) : 0;
    const std::optional<int> side = args.size() > 3 ? Number(args[3]) : 0;
    if (!frameIndex || *frameIndex < 0)
        return Fail(QStringLiteral("FRAME must be a frame number from 0: ") + args[2]);
    if (!side || (*side != 0 && *side != 1))
        return Fail(QStringLiteral("SIDE must be 0 (first side) or 1 (second side): ") + args[3]);

    TRenderDocument doc(false);
    TPlacementRecorder sheet;
    if (const QString failure = Load(doc, sheet, args[0]); !failure.isEmpty())
        return Fail(failure);
    // The upper bound can be tested only now, because the frame count is known after loading.
    if (*frameIndex >= doc.FrameCount())
        return Fail(args[0] + QStringLiteral(": the design has %1 frame(s), no frame %2").arg(doc.FrameCount()).arg(*frameIndex));
    const TSheetPlacement p =
        *frameIndex < sheet.PlacementCount() ? sheet.Placement(*frameIndex) : TSheetPlacement{};
    // The placement's size is that of the turned item on the page. Since the item is drawn
    // unturned here, a quarter turn swaps the sides: a 300 x 500 placement at 90 degrees gives a
    // raster of 500 x 300.
    const bool turned = p.Angle == 90 || p.Angle == 270;
    const int width = turned ? p.Height : p.Width, height = turned ? p.Width : p.Height;
    // The product is taken in 64 bits, because 70000 x 70000 would overflow an int. The limit is
    // 268435456 pixels, so 16384 x 16384 is just accepted.
    if (width <= 0 || height <= 0 || qint64(width) * height > qint64(1) << 28)
        return Fail(args[0] + QStringLiteral(": frame %1 has no drawable size (%2 x %3)").arg(*frameIndex).arg(width).arg(height));

    TBitmapSmart raster;
    if (!raster.Allocate(width, height, 24))
        return Fail(QStringLiteral("no memory for a %1 x %2 picture").arg(width).arg(height));
    raster.Fill(0xFFFFFF);
    // The cast holds because TRenderDocument's factory makes only TWorkFrame objects, and the
    // index was checked against both ends above.
    auto &frame = static_cast<TWorkFrame &>(*doc.Frames[size_t(*frameIndex)]);
    doc.SetZoom(1.0);
    doc.SetFrameOrigin(0, 0, *frameIndex);
    // The second side is drawn mirrored about the page width, as the sheet draws it.
    doc.SetFrameOffset(*side == 1 ? width - frame.Shapes->FrameWidth : 0, 0, *frameIndex);
    // The side passed here has to agree with the offset set above: the second side uses both the
    // shifted offset and the true flag.
    TRenderContext context = TRenderContext::Output(*side == 1, &raster, width + 1, height + 1);
    {
        // The block releases the device context before the raster is turned into an image for
        // saving.
        std::unique_ptr<LBitmapDc> lead = raster.CreateDC();
        frame.RenderToDC(lead->Dc(), context, 0, 0, 0, width, height);
    }
    // SavePng answers like Load: an empty text is success, any other text is the reason.
    if (const QString failure = SavePng(LToImage(raster.Bitmap), args[1]); !failure.isEmpty())
        return Fail(failure);
    return 0;
}

int DesignSheet(const QStringList &args)
{
    if (args.size() < 2 || args.size() > 3)
        return Fail(QStringLiteral("usage: tessaro-devtool design-sheet FILE OUT.png [SIDE]"));
    const std::optional<int> side = args.size() > 2 ? Number(args[2]) : 0;
    if (!side || (*side != 0 && *side != 1))
        return Fail(QStringLiteral("SIDE must be 0 (first side) or 1 (second side): ") + args[2]);

    // With true, each placement's pictures are rendered during Load, so the loop below only has to
    // copy them to the page.
    TRenderDocument doc(true);
    TQvCustomBitmapForm sheet;
    // Set before Load, because the placements are rendered while the design is being read.
    sheet.View = TRenderContext::PlacingView();
    if (const QString failure = Load(doc, sheet, args[0]); !failure.isEmpty())
        return Fail(failure);
    doc.SetZoom(1.0);
    const int pageWidth = doc.PageWidth, pageHeight = doc.PageHeight;
    // Same limit as for a single frame, tested before the page raster is allocated.
    if (pageWidth <= 0 || pageHeight <= 0 || qint64(pageWidth) * pageHeight > qint64(1) << 28)
        return Fail(args[0] + QStringLiteral(": the page has no drawable size (%1 x %2)").arg(pageWidth).arg(pageHeight));

    TBitmapSmart page;
    if (!page.Allocate(pageWidth, pageHeight, 24))
        return Fail(QStringLiteral("no memory for a %1 x %2 page").arg(pageWidth).arg(pageHeight));
    page.Fill(0xFFFFFF);
    {
        std::unique_ptr<LBitmapDc> lead = page.CreateDC();
        TDc &dc = lead->Dc();
        // Placements are drawn in index order, so where two overlap the later one lies on top.
        for (int i = 0; i < sheet.PlacementCount(); ++i) {
            TBitmapPlacement &p = sheet.PlacementAt(i);
            TBitmapSmart *picture = p.Side(*side);
            // A placement may have no picture for the chosen side; it is left out and the page
            // stays white there.
            if (!picture || picture->GetEmpty())
                continue;
            // The second side lies on the back of the sheet: mirrored about the page width.
            const int left = *side == 1 ? TessaroGlobals().PageWidthOverScale - p.Left - p.Width - 1 : p.Left;
            const QRect source(0, 0, picture->GetWidth(), picture->GetHeight());
            // On the second side, with a PageWidthOverScale of 1000, a placement at Left 100 and
            // Width 200 gets left = 1000 - 100 - 200 - 1 = 699. Top is the same on both sides.
            const QRect target(left, p.Top, p.Width, p.Height);
            // A placement with a contour is drawn with transparency, so what lies under it can
            // show through; the others are painted as full rectangles.
            if (p.HasContour)
                DrawTransparentStretch(dc, *picture, target, source);
            else
                picture->PaintTo(dc, target);
        }
    }
    if (const QString failure = SavePng(LToImage(page.Bitmap), args[1]); !failure.isEmpty())
        return Fail(failure);
    return 0;
}

// The argument text matches the usage line in DesignRender, so a change to the arguments has to be
// made in both places.
const TDevCommandRegistration designRender(QStringLiteral("design-render"), QStringLiteral("FILE OUT.png [FRAME [SIDE]]"),
                                           DesignRender);
const TDevCommandRegistration designSheet(QStringLiteral("design-sheet"), QStringLiteral("FILE OUT.png [SIDE]"),
                                          DesignSheet);

}   // namespace
