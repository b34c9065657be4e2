// Loading pictures into layers, and the clipboard.
#include "imageeditor/core/CoreFunctions.h"

#include "platform/gdi/Metafile.h"
#include "platform/imaging/BitmapDc.h"
#include "platform/imaging/BitmapDepth.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/Paths.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

namespace {

bool HasCoverage(const LBitmap &Bitmap)
{
    for (int Y = 0; Y < Bitmap.Height; ++Y) {
        const TColor32 *Line = reinterpret_cast<const TColor32 *>(Bitmap.Row(Y));
        for (int X = 0; X < Bitmap.Width; ++X)
            if (AlphaComponent(Line[X]) >= 3)
                return true;
    }
    return false;
}

int LoadMetafilePicture(LBitmap &Bitmap, const QString &FileName)
{
    TEnhMetafile Metafile;
    if (!Metafile.LoadFromFile(FileName))
        return LErrorFormat;
    const int W = Metafile.Width(), H = Metafile.Height();
    if (!LSizeAcceptable(W, H) || W <= 0 || H <= 0)
        return LErrorTooLarge;
    if (!CreateBitmap32(Bitmap, W, H))
        return LErrorNoMemory;
    const QRect Whole = BitmapRect(W, H);
    PlayMetafileToLead(Bitmap, Metafile, Whole);
    // Painted pixels lose the alpha 1 of the fill; everything but the untouched fill becomes opaque.
    OpaqueExceptKey(Bitmap, Whole, 1);
    return LSuccess;
}

} // namespace

void PlayMetafileToLead(LBitmap &Bitmap, const TEnhMetafile &Metafile, const QRect &R, const QRect *Clip)
{
    auto Dc = LCreateLeadDC(Bitmap);
    if (!Dc)
        return;
    // The player keeps the context's clip as its outermost one, whatever clips the picture sets.
    if (Clip)
        Dc->Dc().IntersectClipRect(Clip->left(), Clip->top(), Clip->right() + 1, Clip->bottom() + 1);
    // The rectangle goes to the player as a GDI rectangle: its right and bottom are the last
    // column and row, as the editor has always passed them.
    Metafile.Play(Dc->Dc(), QRect(R.left(), R.top(), R.right() - R.left(), R.bottom() - R.top()));
    LDeleteLeadDC(Dc);
}

int LoadPictureFile(LBitmap &Bitmap, const QString &FileName)
{
    const QString Ext = ExtractFileExt(FileName).toLower();
    if (Ext == QLatin1String(".emf") || Ext == QLatin1String(".wmf"))
        return LoadMetafilePicture(Bitmap, FileName);
    const int Result = LLoadBitmap(FileName, Bitmap, 32);
    if (Result != LSuccess)
        return Result;
    if (!HasCoverage(Bitmap))
        SetAlphaAll(Bitmap, 255);
    return Result;
}

int LoadImageFile(TConnectorObject &Context, const QString &FileName)
{
    int Result = LErrorNoBitmap;
    if (Context.LayerBitmap)
        Result = LoadPictureFile(*Context.LayerBitmap, FileName);
    Context.Status = Result == LSuccess ? scOk : Result == LErrorTooLarge ? scPictureTooLarge : scLoadFailed;
    Context.FileName = FileName;
    Context.LayerWidth = Context.LayerBitmap ? Context.LayerBitmap->Width : 0;
    Context.LayerHeight = Context.LayerBitmap ? Context.LayerBitmap->Height : 0;
    return Result;
}

bool PasteFromClipboard(TConnectorObject &Context, std::unique_ptr<LBitmap> &Picture)
{
    const QClipboard *Clipboard = QGuiApplication::clipboard();
    const QMimeData *Data = Clipboard ? Clipboard->mimeData() : nullptr;
    if (!Data || !Data->hasImage())
        return false;
    const QImage Image = Clipboard->image();
    // A picture beyond what a layer can hold is refused before any pixel is copied.
    if (!Image.isNull() && !LSizeAcceptable(Image.width(), Image.height())) {
        Context.Status = scClipboardFailed;
        return false;
    }
    auto Pasted = std::make_unique<LBitmap>();
    bool Ok = !Image.isNull() && LFromImage(*Pasted, Image) == LSuccess;
    if (Ok && Pasted->BitsPerPixel != 32) {
        LBitmap Converted;
        Ok = LColorResBitmap(*Pasted, Converted, 32) == LSuccess;
        if (Ok) {
            SetAlphaAll(Converted, 255);
            *Pasted = std::move(Converted);
        }
    }
    if (!Ok) {
        Context.Status = scClipboardFailed;
        return false;
    }
    Picture = std::move(Pasted);
    Context.LayerBitmap = Picture.get();
    Context.LayerWidth = Picture->Width;
    Context.LayerHeight = Picture->Height;
    const int Left = (RectWidth(Context.DocumentRect) - Picture->Width) / 2;
    const int Top = (RectHeight(Context.DocumentRect) - Picture->Height) / 2;
    Context.LayerRect = QRect(Left, Top, Picture->Width, Picture->Height);
    Context.Status = scOk;
    return true;
}
