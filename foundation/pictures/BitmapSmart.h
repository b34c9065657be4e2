#pragma once
// TBitmapSmart: the program's raster picture over one imaging-layer bitmap, with the table of
// file extensions it reads. A raster extension's format code is the codec table's
// (platform/imaging/ImageCodecs.h); only the metafile rows, which no raster codec reads, carry
// their own.
#include "foundation/state/IniApp.h"
#include "platform/gdi/Dc.h"
#include "platform/imaging/BitmapDc.h"
#include "platform/imaging/LBitmap.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TEnhMetafile;

struct RGraphicsFileType {
    const char *Ext;
    int MetafileFormat;      // the format code of a metafile row; 0 for a raster row
    int Bits1, Bits2, Bits4, Bits8, Bits16, Bits24, Bits32;
    int QualityFactor;
    int QualityMin, QualityMax;
    int DefaultBitsPerPixel;
    int DefaultQuality;
    int Always;
    int OtherPictureClass;   // read by the picture classes of the platform, not registered here
    int IconFormat;
    const char *LanguageKey;
    const char *DefaultDescription;
};

constexpr int GraphicsFileTypeCount = 18;
extern const RGraphicsFileType GraphicsFileTypes[GraphicsFileTypeCount];

// The language-store section "BitmapSmart": ErrorSave, AllFilter, then the description of every
// format-table row in table order. Registered at start-up with
//   const int base = LangRegister(BitmapSmartTexts, BitmapSmartTextCount, QString::fromLatin1(BitmapSmartSection));
// and the description of table row i is then the text of index base + BitmapSmartFirstDescription + i.
constexpr std::size_t BitmapSmartTextCount = 20;
constexpr int BitmapSmartFirstDescription = 2;
extern const TLangTableRow BitmapSmartTexts[BitmapSmartTextCount];
constexpr const char *BitmapSmartSection = "BitmapSmart";

class TBitmapSmart {
public:
    TBitmapSmart() = default;
    ~TBitmapSmart();
    TBitmapSmart(const TBitmapSmart &) = delete;
    TBitmapSmart &operator=(const TBitmapSmart &) = delete;

    LBitmap Bitmap;
    bool HasBitmap = false;
    // Signalled by Assign, as a picture's change notification.
    std::function<void()> OnChange;

    // Picture-class operations.
    void Assign(const TBitmapSmart *source);
    // Any other picture class: nothing is copied, the change is still signalled.
    void Assign(const QImage &other);
    void Draw(TDc &dc, const QRect &rect);
    bool GetEmpty() const { return !HasBitmap; }
    int GetWidth() const { return HasBitmap ? Bitmap.Width : 0; }
    int GetHeight() const { return HasBitmap ? Bitmap.Height : 0; }
    void SetWidth(int value);
    void SetHeight(int value);
    void LoadFromFile(const QString &fileName) { LoadFile(fileName, true); }

    // Own operations.
    int BitsPerPixel() const { return HasBitmap ? Bitmap.BitsPerPixel : 0; }
    void FreeBitmap();
    bool EnsureHandle();
    bool LoadFile(const QString &path, bool force24);
    bool SaveFile(const QString &path, int bitsPerPixel, int quality);
    bool ResizeToFit(int maxWidth, int maxHeight);
    void RotateBy(int angle);
    bool Allocate(int width, int height, int bitsPerPixel);
    std::unique_ptr<LBitmapDc> CreateDC();
    void DeleteDC(std::unique_ptr<LBitmapDc> &dc);
    std::vector<uchar> GetRow(int y) const;
    void FreeRow(std::vector<uchar> &buffer);
    void PutRow(std::vector<uchar> &buffer, int y);
    bool Fill(TColorRef colour);
    bool PaintTo(TDc &dc, const QRect &rect);
    bool PaintRect(TDc &dc, const QRect &source, const QRect &sourceClip, const QRect &destination,
                   const QRect &destinationClip, uint32_t rop);
    int CopyTo(TBitmapSmart &destination, int x, int y);

private:
    void Changed();
    void CheckRowOrder();
    bool LoadMetafile(const QString &path, const QString &ext);
};

QString GetLowerExt(const QString &path);
void FitSizeKeepAspect(QSize &size, int maxWidth, int maxHeight);
// The format code of a row: the codec table's for its extension, the row's own for a metafile.
int GraphicsFileTypeFormat(const RGraphicsFileType &row);
// The format code of a path's extension in the table; a Windows bitmap when it is not listed.
int FormatOfExtension(const QString &path);
bool IsSupportedExtension(const QString &path);
// A "VCL bitmap" here is a QImage; the picture is loaded 24-bit and drawn into it.
bool LoadPictureFileToBitmap(QImage &bitmap, const QString &path, int maxWidth, int maxHeight);

// The picture loader's registry of extensions handled by TBitmapSmart.
struct TPictureFileFormat {
    QString Extension;
    QString Description;
};
const std::vector<TPictureFileFormat> &RegisteredPictureFormats();
// Registers every table row not handled by another picture class; runs once at start-up.
// descriptionOf gives the description text of a row's language key (the built-in default when
// the language store does not answer).
void RegisterPictureFormats(const std::function<QString(const QString &key, const QString &fallback)> &descriptionOf = {});
// The same with the descriptions taken from the language store, whose "BitmapSmart" section was
// registered at languageBase (the start-up order: LangRegister of BitmapSmartTexts, then this).
void RegisterPictureFormats(int languageBase);
