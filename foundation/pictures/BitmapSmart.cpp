/*
 * Keeps one imaging-layer bitmap as a raster picture that can be loaded, resized, painted and
 * saved, and answers questions about file extensions from a fixed table. A load chooses its path
 * by extension: metafiles are played onto a white 24-bit bitmap, other files go through the
 * codecs, and HasBitmap then tells whether there is anything to use. Painting, filling and saving
 * test that flag themselves; rotating and the row and device-context calls leave it to the caller.
 * The table also gives the format code for saving and fills the registry of picture formats, with
 * descriptions found by row position.
 */
#include "foundation/pictures/BitmapSmart.h"

#include "foundation/pictures/QvMetafile.h"
#include "platform/gdi/Metafile.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/InvalidGraphic.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

// ext, metafile code, depths 1 2 4 8 16 24 32, quality flag, min, max, default bpp, default quality,
// always 1, other picture class, icon flag, language key, description
const RGraphicsFileType GraphicsFileTypes[GraphicsFileTypeCount] = {
    {"bmp", 0, 1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 24, 100, 1, 1, 0, "bmp_descr", "Windows bitmaps"},
    {"cur", 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 8, 100, 1, 0, 1, "cur_descr", "Windows cursors"},
    {"emf", LFormatEmfAlt, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 24, 100, 1, 1, 0, "emf_descr", "Windows Enhanced Metafiles"},
    {"ico", 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 8, 100, 1, 1, 1, "ico_descr", "Windows icons"},
    {"jpeg", 0, 0, 0, 0, 1, 0, 1, 0, 1, 2, 255, 24, 70, 1, 1, 0, "jpeg_descr", "JPEG"},
    {"jpg", 0, 0, 0, 0, 1, 0, 1, 0, 1, 2, 255, 24, 70, 1, 1, 0, "jpg_descr", "JPEG"},
    {"mac", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 100, 1, 0, 0, "mac_descr", "Macintosh Paint"},
    {"msp", 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 100, 1, 0, 0, "msp_descr", "Microsoft Paint"},
    {"pct", 0, 1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 24, 100, 1, 0, 0, "pct_descr", "Macintosh Pict"},
    {"pcx", 0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0, 24, 100, 1, 0, 0, "pcx_descr", "ZSoft PCX"},
    {"png", 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 9, 24, 70, 1, 0, 0, "png_descr", "Portable Network Graphics"},
    {"psd", 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 24, 100, 1, 0, 0, "psd_descr", "Photoshop"},
    {"tga", 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 24, 100, 1, 0, 0, "tga_descr", "TARGA"},
    {"tif", 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 24, 100, 1, 0, 0, "tif_descr", "Tag Image Files"},
    {"tiff", 0, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 24, 100, 1, 0, 0, "tiff_descr", "Tag Image Files"},
    {"wmf", LFormatWmf, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 24, 100, 1, 1, 0, "wmf_descr", "Windows Metafiles"},
    {"xpm", 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 24, 100, 1, 0, 0, "xpm_descr", "X Window PixMap"},
    {"zvmf", LFormatXpm, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 24, 100, 1, 1, 0, "zvmf_descr", "Metafiles"},
};

// After the first two texts the rows follow GraphicsFileTypes one for one, because descriptions
// are found by position. A new format therefore needs a row at the same place in both tables, and
// both counts raised.
const TLangTableRow BitmapSmartTexts[BitmapSmartTextCount] = {
    {"ErrorSave", "File \"%s\" can not be saved."},
    {"AllFilter", "All"},
    {"bmp_descr", "Windows bitmaps"},
    {"cur_descr", "Windows cursors"},
    {"emf_descr", "Windows Enhanced Metafiles"},
    {"ico_descr", "Windows icons"},
    {"jpeg_descr", "JPEG"},
    {"jpg_descr", "JPEG"},
    {"mac_descr", "Macintosh Paint"},
    {"msp_descr", "Microsoft Paint"},
    {"pct_descr", "Macintosh Pict"},
    {"pcx_descr", "ZSoft PCX"},
    {"png_descr", "Portable Network Graphics"},
    {"psd_descr", "Photoshop"},
    {"tga_descr", "TARGA"},
    {"tif_descr", "Tag Image Files"},
    {"tiff_descr", "Tag Image Files"},
    {"wmf_descr", "Windows Metafiles"},
    {"xpm_descr", "X Window PixMap"},
    {"zvmf_descr", "Metafiles"},
};

namespace {

// The list is built on the first call, so it can be used whatever the order in which static
// objects elsewhere are set up.
std::vector<TPictureFileFormat> &PictureFormats()
{
    static std::vector<TPictureFileFormat> formats;
    return formats;
}

} // namespace

TBitmapSmart::~TBitmapSmart() { FreeBitmap(); }

void TBitmapSmart::Changed()
{
    if (OnChange)
        OnChange();
}

// Turns a bottom-left bitmap into a top-left one, so that the row calls count y from the top. It
// runs after a codec load and after an allocation; a bitmap with another orientation is left
// alone.
void TBitmapSmart::CheckRowOrder()
{
    if (HasBitmap && Bitmap.ViewPerspective == LBottomLeft) {
        Bitmap.ViewPerspective = LTopLeft;
        LFlipBitmap(Bitmap);
    }
}

// When the source is this very object nothing is freed or copied, since the free would destroy the
// pixels about to be read. If a copy fails, HasBitmap turns false and OnChange still runs, so a
// listener must check GetEmpty before using the picture.
void TBitmapSmart::Assign(const TBitmapSmart *source)
{
    if (!EnsureHandle())
        return;
    if (!source) {
        HasBitmap = LInitBitmap(Bitmap, 0, 0, 0) == LSuccess;
    } else if (source != this) {
        LFreeBitmap(Bitmap);
        HasBitmap = LCopyBitmap(Bitmap, source->Bitmap) == LSuccess;
    }
    Changed();
}

void TBitmapSmart::Assign(const QImage &)
{
    if (!EnsureHandle())
        return;
    Changed();
}

void TBitmapSmart::Draw(TDc &dc, const QRect &rect) { PaintTo(dc, rect); }

// Only the width changes, so the picture is distorted; ResizeToFit is the call that keeps the
// proportions.
void TBitmapSmart::SetWidth(int value)
{
    if (EnsureHandle())
        LSizeBitmap(Bitmap, value, Bitmap.Height, LSizeResample);
}

void TBitmapSmart::SetHeight(int value)
{
    if (EnsureHandle())
        LSizeBitmap(Bitmap, Bitmap.Width, value, LSizeResample);
}

// May be called repeatedly: the flag is cleared together with the bitmap, so the destructor does
// nothing after an earlier free.
void TBitmapSmart::FreeBitmap()
{
    if (HasBitmap) {
        LFreeBitmap(Bitmap);
        HasBitmap = false;
    }
}

// Gives an empty picture a bitmap of 0 x 0 pixels. GetEmpty answers false from then on, although
// there is nothing to paint.
bool TBitmapSmart::EnsureHandle()
{
    if (!HasBitmap)
        HasBitmap = LInitBitmap(Bitmap, 0, 0, 0) == LSuccess;
    return HasBitmap;
}

// Failures differ by extension: an unreadable zvmf returns false, while an unreadable emf or wmf
// throws EInvalidGraphic, with the loader's own message when there is one. The old bitmap must
// already be freed, as LoadFile does, because a new one is created in its place.
bool TBitmapSmart::LoadMetafile(const QString &path, const QString &ext)
{
    std::unique_ptr<TEnhMetafile> metafile;
    if (ext == QLatin1String("zvmf")) {
        metafile = LoadScrambledMetafile(path);
        if (!metafile)
            return false;
    } else {
        metafile = std::make_unique<TEnhMetafile>();
        QString error;
        if (!metafile->LoadFromFile(path, &error))
            throw EInvalidGraphic(error.isEmpty() ? QStringLiteral("Invalid metafile") : error);
    }
    const std::optional<QSize> size = metafile->RasterSize();
    if (!size)
        return false;
    const int w = size->width(), h = size->height();
    try {
        if (LCreateBitmap(Bitmap, w, h, 24) != LSuccess)
            return false;
        // Set before the metafile is played, so that FreeBitmap in the handler really releases the
        // bitmap when drawing throws; the function then returns false.
        HasBitmap = true;
        auto dc = LCreateLeadDC(Bitmap);
        // A metafile paints only where its records draw, so the ground has to be laid first.
        dc->Dc().FillRect(0, 0, w, h, TBrush(MakeColorRef(255, 255, 255)));
        metafile->Play(dc->Dc(), QRect(0, 0, w, h));
        LDeleteLeadDC(dc);
    } catch (const std::exception &) {
        FreeBitmap();
    }
    return HasBitmap;
}

// The previous picture is gone even when the new load fails. Without force24, psd and bmp files
// may keep a depth from 24 to 32 bits, which lets a 32-bit picture keep its fourth byte; other
// raster files are requested at 24.
bool TBitmapSmart::LoadFile(const QString &path, bool force24)
{
    FreeBitmap();
    const QString ext = GetLowerExt(path);
    if (ext == QLatin1String("emf") || ext == QLatin1String("wmf") || ext == QLatin1String("zvmf"))
        return LoadMetafile(path, ext);
    if (!force24 && (ext == QLatin1String("psd") || ext == QLatin1String("bmp"))) {
        HasBitmap = IsSupportedExtension(path) && LLoadBitmap(path, Bitmap, 0) == LSuccess;
        // An 8-bit bmp is too shallow and is loaded again at 24 bits. A failed load reports depth
        // 0 and so gets the same second try. Passing true sends that call into the other branch,
        // so it cannot repeat.
        if (BitsPerPixel() < 24 || BitsPerPixel() > 32)
            return LoadFile(path, true);
    } else {
        HasBitmap = IsSupportedExtension(path) && LLoadBitmap(path, Bitmap, 24) == LSuccess;
    }
    CheckRowOrder();
    return HasBitmap;
}

// A path with an unlisted extension is written as a Windows bitmap, the fallback of
// FormatOfExtension.
bool TBitmapSmart::SaveFile(const QString &path, int bitsPerPixel, int quality)
{
    return HasBitmap && LSaveBitmap(path, Bitmap, FormatOfExtension(path), bitsPerPixel, quality) == LSuccess;
}

// Enlarges as well as reduces: a 50 x 40 picture fitted to 100 x 100 becomes 100 x 80.
bool TBitmapSmart::ResizeToFit(int maxWidth, int maxHeight)
{
    if (!HasBitmap)
        return false;
    QSize size(Bitmap.Width, Bitmap.Height);
    FitSizeKeepAspect(size, maxWidth, maxHeight);
    return LSizeBitmap(Bitmap, size.width(), size.height(), LSizeResample) == LSuccess;
}

// The imaging layer takes the angle in units a hundred times finer than the caller's. The picture
// may change its size to hold the turned corners, so width and height must be read again
// afterwards.
void TBitmapSmart::RotateBy(int angle)
{
    LRotateBitmap(Bitmap, angle * 100, LRotateResize, RGBColor(255, 255, 255));
}

bool TBitmapSmart::Allocate(int width, int height, int bitsPerPixel)
{
    FreeBitmap();
    if (LInitBitmap(Bitmap, width, height, bitsPerPixel) == LSuccess)
        HasBitmap = LAllocateBitmap(Bitmap) == LSuccess;
    // The flag is still false here, so FreeBitmap would skip the half-made bitmap; it is released
    // directly.
    if (!HasBitmap)
        LFreeBitmap(Bitmap);
    CheckRowOrder();
    return HasBitmap;
}

std::unique_ptr<LBitmapDc> TBitmapSmart::CreateDC() { return LCreateLeadDC(Bitmap); }

void TBitmapSmart::DeleteDC(std::unique_ptr<LBitmapDc> &dc) { LDeleteLeadDC(dc); }

// Returns a copy, so edits reach the bitmap only through PutRow. A negative line length is held at
// 0, as it would otherwise become a huge unsigned size.
std::vector<uchar> TBitmapSmart::GetRow(int y) const
{
    std::vector<uchar> buffer(static_cast<size_t>(std::max(Bitmap.BytesPerLine, 0)));
    LGetBitmapRow(Bitmap, buffer.data(), y, buffer.size());
    return buffer;
}

void TBitmapSmart::FreeRow(std::vector<uchar> &buffer)
{
    buffer.clear();
    buffer.shrink_to_fit();
}

// Uses the buffer up: it is empty afterwards, so the next row needs a new GetRow.
void TBitmapSmart::PutRow(std::vector<uchar> &buffer, int y)
{
    LPutBitmapRow(Bitmap, buffer.data(), y, buffer.size());
    FreeRow(buffer);
}

bool TBitmapSmart::Fill(TColorRef colour) { return HasBitmap && LFillBitmap(Bitmap, colour) == LSuccess; }

bool TBitmapSmart::PaintTo(TDc &dc, const QRect &rect)
{
    if (!HasBitmap)
        return false;
    const QRect whole(0, 0, Bitmap.Width, Bitmap.Height);
    return LPaintDC(dc, Bitmap, whole, whole, rect, rect, ropSrcCopy) == LSuccess;
}

bool TBitmapSmart::PaintRect(TDc &dc, const QRect &source, const QRect &sourceClip, const QRect &destination,
                             const QRect &destinationClip, uint32_t rop)
{
    return HasBitmap && LPaintDC(dc, Bitmap, source, sourceClip, destination, destinationClip, rop) == LSuccess;
}

// Returns the imaging layer's status, to be compared with LSuccess, not a bool as Fill and PaintTo
// do.
int TBitmapSmart::CopyTo(TBitmapSmart &destination, int x, int y)
{
    return LCombineBitmap(destination.Bitmap, x, y, Bitmap.Width, Bitmap.Height, Bitmap, 0, 0, 0x320);
}

// The dot counts only when no path delimiter follows it: "Photo.JPG" gives "jpg", but "a.b/file"
// gives an empty string, because its last delimiter is the slash.
QString GetLowerExt(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype delimiter = std::max({dot, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':')),
                                          path.lastIndexOf(QLatin1Char('/'))});
    if (delimiter < 0 || delimiter != dot)
        return {};
    return path.mid(dot + 1).toLower();
}

// The smaller ratio decides, and the other side is cut to whole pixels so that it stays within its
// limit. For 800 x 600 into 200 x 200 the ratios are 0.25 and 0.333, so the width becomes 200 and
// the height 600 x 0.25 = 150.
void FitSizeKeepAspect(QSize &size, int maxWidth, int maxHeight)
{
    const double ratioW = double(maxWidth) / size.width();
    const double ratioH = double(maxHeight) / size.height();
    const int width = size.width(), height = size.height();
    size = QSize(maxWidth, maxHeight);
    if (ratioW > ratioH)
        size.setWidth(int(std::trunc(width * ratioH)));
    else if (ratioW < ratioH)
        size.setHeight(int(std::trunc(height * ratioW)));
}

int GraphicsFileTypeFormat(const RGraphicsFileType &row)
{
    return row.MetafileFormat != 0 ? row.MetafileFormat : LFormatOfExtension(QString::fromLatin1(row.Ext));
}

int FormatOfExtension(const QString &path)
{
    const QString ext = GetLowerExt(path);
    for (const auto &row : GraphicsFileTypes)
        if (ext == QLatin1String(row.Ext))
            return GraphicsFileTypeFormat(row);
    return LFormatBmp;
}

bool IsSupportedExtension(const QString &path)
{
    const QString ext = GetLowerExt(path);
    for (const auto &row : GraphicsFileTypes)
        if (ext == QLatin1String(row.Ext))
            return true;
    return false;
}

// The target is left untouched when the file is missing or the load returns false. An unreadable
// emf or wmf leaves by the exception from LoadMetafile, which is not caught here.
bool LoadPictureFileToBitmap(QImage &bitmap, const QString &path, int maxWidth, int maxHeight)
{
    if (!QFileInfo(path).isFile())
        return false;
    TBitmapSmart picture;
    const bool loaded = picture.LoadFile(path, true);
    if (!loaded)
        return false;
    // A -1 for either limit switches the fitting off for both.
    if (maxWidth != -1 && maxHeight != -1)
        picture.ResizeToFit(maxWidth, maxHeight);
    // A target of 16 bits or more keeps its format; a null or 8-bit one becomes RGB32, which can
    // hold the 24-bit colours drawn into it.
    const QImage::Format format = bitmap.isNull() || bitmap.depth() < 16 ? QImage::Format_RGB32 : bitmap.format();
    bitmap = QImage(picture.GetWidth(), picture.GetHeight(), format);
    TDc dc(&bitmap);
    picture.PaintTo(dc, QRect(0, 0, picture.GetWidth(), picture.GetHeight()));
    return loaded;
}

const std::vector<TPictureFileFormat> &RegisteredPictureFormats() { return PictureFormats(); }

void RegisterPictureFormats(const std::function<QString(const QString &key, const QString &fallback)> &descriptionOf)
{
    auto &formats = PictureFormats();
    // Clearing first means that a second call replaces the list instead of doubling it.
    formats.clear();
    for (const auto &row : GraphicsFileTypes) {
        if (row.OtherPictureClass != 0)
            continue;
        const QString fallback = QString::fromLatin1(row.DefaultDescription);
        const QString description = descriptionOf ? descriptionOf(QString::fromLatin1(row.LanguageKey), fallback) : fallback;
        formats.push_back({QString::fromLatin1(row.Ext), description.isEmpty() ? fallback : description});
    }
    // Dithering: pictures reduced below 24 bits take the nearest colours; nothing to set.
}

void RegisterPictureFormats(int languageBase)
{
    RegisterPictureFormats([languageBase](const QString &key, const QString &) {
        // The index counts all table rows, including those that are not registered, since they
        // have texts too. For png, row 10, the text is languageBase + 2 + 10.
        for (int i = 0; i < GraphicsFileTypeCount; ++i)
            if (key == QLatin1String(GraphicsFileTypes[i].LanguageKey))
                return LangGetString(languageBase + BitmapSmartFirstDescription + i);
        // An empty answer makes the other overload use the built-in description.
        return QString();
    });
}
