#pragma once
// The program's metafile picture (TQvMetafile), the scrambled clip-art metafile (".zvmf"), the
// raster-record test, and quarter and half turns of a metafile in two forms.
#include "platform/gdi/Dc.h"
#include "platform/gdi/Metafile.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class TQvMetafile : public TEnhMetafile {
public:
    TQvMetafile() = default;
    explicit TQvMetafile(TEnhMetafile metafile) : TEnhMetafile(std::move(metafile)) {}

    // Plays the picture into rect shrunk by one pixel at the right and at the bottom: the rect
    // (left, top, left + width, top + height) becomes (left, top, right - 1, bottom - 1).
    // Nothing happens for an empty picture.
    void DrawMetaFile(TDc &dc, const QRect &rect) const;
};

// The two key bytes of the scrambled clip-art format: in every group of three bytes the second
// is XORed with the first key and the third with the second key.
constexpr std::uint8_t kZvmfKey1 = 0x5A;
constexpr std::uint8_t kZvmfKey2 = 0xC3;

// Scrambling and unscrambling are the same operation.
void ScrambleMetafileBytes(QByteArray &bytes);
// The unscrambled contents of a file; empty optional when it cannot be read.
std::optional<QByteArray> UnscrambleMetafileStream(const QString &path);
// Nothing for a missing file, an extension other than "zvmf" or an unreadable file. Contents that
// are no metafile after unscrambling raise EInvalidGraphic.
std::unique_ptr<TQvMetafile> LoadScrambledMetafile(const QString &path);

// True at the first bitmap-transfer record (BITBLT, STRETCHBLT, MASKBLT, PLGBLT,
// SETDIBITSTODEVICE, STRETCHDIBITS, TRANSPARENTBLT, record 117).
bool HasRasterRecords(const TEnhMetafile &metafile);

// Turns a w x h picture clockwise by 90 or 180 degrees; any other angle is taken as 270.
// The result is h x w for 90 and 270. The source stays unchanged.
std::unique_ptr<TQvMetafile> RotateMetafileByTransform(const TEnhMetafile &source, int w, int h, int angle);
std::unique_ptr<TQvMetafile> RotateMetafileByRecords(const TEnhMetafile &source, int w, int h, int angle,
                                                     bool offsetByBounds);
