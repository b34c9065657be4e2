#include "imageeditor/core/LayeredSave.h"

#include "imageeditor/core/ActionObject.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/DrawObject.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/SafeFileWriter.h"
#include "platform/rt/TextCodec.h"

#include <QDataStream>
#include <QFileInfo>
#include <memory>

namespace {

constexpr std::uint32_t SrcCopy = 0x00CC0020;

void SetFailureStatus(TConnectorObject &Context, const QString &FileName)
{
    Context.Status = IsReadOnlyFile(FileName) ? scWriteReadOnly : scWriteFileError;
}

// Big-endian writer of the Photoshop structures.
class TPsdStream {
public:
    QByteArray Bytes;
    void U8(int V) { Bytes.append(char(V & 0xFF)); }
    void U16(int V) { U8(V >> 8), U8(V); }
    void U32(quint32 V) { U16(int(V >> 16)), U16(int(V & 0xFFFF)); }
    void I32(qint32 V) { U32(quint32(V)); }
    void Raw(const char *Text, int N) { Bytes.append(Text, N); }
    void Raw(const QByteArray &B) { Bytes.append(B); }
    // Placeholder for a length that is filled in when the block is complete.
    qsizetype BeginLength()
    {
        const qsizetype At = Bytes.size();
        U32(0);
        return At;
    }
    void EndLength(qsizetype At, int Align = 1)
    {
        while ((Bytes.size() - At - 4) % Align)
            U8(0);
        const quint32 N = quint32(Bytes.size() - At - 4);
        for (int I = 0; I < 4; ++I)
            Bytes[At + I] = char((N >> (24 - 8 * I)) & 0xFF);
    }
};

// One channel plane (0 red, 1 green, 2 blue, 3 alpha) of a 32-bit picture.
QByteArray ChannelPlane(const LBitmap &Bitmap, int Channel)
{
    static constexpr int ByteOfChannel[4] = {2, 1, 0, 3}; // B,G,R,A order in memory
    const int Byte = ByteOfChannel[Channel];
    QByteArray Plane(qsizetype(Bitmap.Width) * Bitmap.Height, Qt::Uninitialized);
    char *Out = Plane.data();
    for (int Y = 0; Y < Bitmap.Height; ++Y) {
        const uchar *Row = Bitmap.Row(Y);
        for (int X = 0; X < Bitmap.Width; ++X)
            *Out++ = char(Row[X * 4 + Byte]);
    }
    return Plane;
}

// The 8-bit name field in the Windows code page of the program's texts (Windows-1251), a
// character it cannot hold as '?'; the Unicode block after it holds the name in full.
QByteArray PascalName(const QString &Name)
{
    QByteArray Bytes;
    for (const QChar Ch : Name) {
        QByteArray One;
        Bytes.append(EncodeCp1251(QString(Ch), One) ? One : QByteArray("?"));
        if (Bytes.size() >= 255)
            break;
    }
    Bytes.truncate(255);
    QByteArray Out;
    Out.append(char(Bytes.size()));
    Out.append(Bytes);
    while (Out.size() % 4)
        Out.append('\0');
    return Out;
}

void WriteLayerRecord(TPsdStream &S, const TPsdLayer &L)
{
    const int W = L.Bitmap && L.Bitmap->IsAllocated() ? L.Bitmap->Width : 0;
    const int H = L.Bitmap && L.Bitmap->IsAllocated() ? L.Bitmap->Height : 0;
    const int Top = W && H ? L.TopLeft.y() : 0;
    const int Left = W && H ? L.TopLeft.x() : 0;
    S.I32(Top);
    S.I32(Left);
    S.I32(Top + H);
    S.I32(Left + W);
    S.U16(4);
    const quint32 ChannelBytes = quint32(2 + qint64(W) * H);
    for (const int Id : {-1, 0, 1, 2}) {
        S.U16(Id & 0xFFFF);
        S.U32(ChannelBytes);
    }
    S.Raw("8BIM", 4);
    S.Raw("norm", 4);
    S.U8(L.Opacity);
    S.U8(0); // clipping: base
    S.U8(0); // flags: visible
    S.U8(0); // filler
    const qsizetype Extra = S.BeginLength();
    S.U32(0); // no layer mask
    S.U32(0); // no blending ranges
    S.Raw(PascalName(L.Name));
    // The full name, for readers that understand more than 8-bit names.
    S.Raw("8BIM", 4);
    S.Raw("luni", 4);
    const qsizetype Uni = S.BeginLength();
    S.U32(quint32(L.Name.size()));
    for (const QChar Ch : L.Name)
        S.U16(Ch.unicode());
    S.EndLength(Uni, 4);
    S.EndLength(Extra);
}

void WriteLayerChannels(TPsdStream &S, const TPsdLayer &L)
{
    const bool HasPixels = L.Bitmap && L.Bitmap->IsAllocated() && L.Bitmap->Width > 0 && L.Bitmap->Height > 0;
    for (const int Channel : {3, 0, 1, 2}) {
        S.U16(0); // raw
        if (HasPixels)
            S.Raw(ChannelPlane(*L.Bitmap, Channel));
    }
}

// The format (version 1) holds at most 30000 pixels in either direction; readers refuse more.
constexpr int MaxPsdDimension = 30000;
bool FitsPsd(const LBitmap &Bitmap)
{
    return Bitmap.Width <= MaxPsdDimension && Bitmap.Height <= MaxPsdDimension;
}

// A layer ready to be written: a bitmap layer's own pixels, or a text layer's rendering.
struct TPreparedLayer {
    std::unique_ptr<LBitmap> Rendering;
    TPsdLayer Layer;
};

bool PrepareLayer(TDrawObject &Source, TPreparedLayer &Out)
{
    Out.Layer.TopLeft = Source.Rect.topLeft();
    Out.Layer.Opacity = Source.GetOpacity() * 255 / 100;
    Out.Layer.Name = Source.Name;
    if (auto *Bitmap = dynamic_cast<TBitmapObject *>(&Source); Bitmap && Source.Kind == 0) {
        Out.Layer.Bitmap = &Bitmap->LeadBitmap;
        return Bitmap->LeadBitmap.BitsPerPixel == 32 || !Bitmap->LeadBitmap.IsAllocated();
    }
    Out.Rendering = std::make_unique<LBitmap>();
    const auto &Render = TextLayerServices().RenderToBitmap;
    if (Render && Render(Source, *Out.Rendering) && Out.Rendering->BitsPerPixel == 32)
        Out.Layer.Bitmap = Out.Rendering.get();
    return true;
}

} // namespace

bool IsReadOnlyFile(const QString &FileName)
{
    const QFileInfo Info(FileName);
    return Info.exists() && Info.isFile() && !(Info.permissions() & QFileDevice::WriteOwner);
}

bool FlattenLayers(TConnectorObject &Context)
{
    LBitmap *Buffer = Context.StrokeBuffer;
    if (!Buffer || !Buffer->IsAllocated() || Buffer->BitsPerPixel != 32)
        return false;
    FillBitmapValue(*Buffer, clEmpty32);
    if (Context.Layers)
        for (const auto &Layer : *Context.Layers)
            Layer->DrawToLead(*Buffer, true);
    return true;
}

QByteArray BuildLayeredPsd(const LBitmap &Composite, const std::vector<TPsdLayer> &Layers)
{
    TPsdStream S;
    S.Raw("8BPS", 4);
    S.U16(1);
    S.Raw(QByteArray(6, '\0'));
    S.U16(3);
    S.U32(quint32(Composite.Height));
    S.U32(quint32(Composite.Width));
    S.U16(8);
    S.U16(3); // RGB
    S.U32(0); // colour mode data
    S.U32(0); // image resources

    const qsizetype LayerAndMask = S.BeginLength();
    const qsizetype LayerInfo = S.BeginLength();
    S.U16(int(Layers.size()));
    for (const TPsdLayer &L : Layers)
        WriteLayerRecord(S, L);
    for (const TPsdLayer &L : Layers)
        WriteLayerChannels(S, L);
    S.EndLength(LayerInfo, 2);
    S.U32(0); // global layer mask
    S.EndLength(LayerAndMask);

    S.U16(0); // raw composite
    for (const int Channel : {0, 1, 2})
        S.Raw(ChannelPlane(Composite, Channel));
    return S.Bytes;
}

int SaveLayeredPsd(const QString &FileName, TConnectorObject &Context)
{
    if (!Context.StrokeBuffer || !Context.StrokeBuffer->IsAllocated())
        return LErrorNoBitmap;
    std::vector<TPreparedLayer> Prepared;
    if (Context.Layers) {
        Prepared.resize(Context.Layers->size());
        for (size_t I = 0; I < Context.Layers->size(); ++I)
            if (!PrepareLayer(*(*Context.Layers)[I], Prepared[I]))
                return LErrorUnsupported;
    }
    std::vector<TPsdLayer> Layers;
    Layers.reserve(Prepared.size());
    for (const TPreparedLayer &P : Prepared)
        Layers.push_back(P.Layer);
    if (Layers.size() > 0x7FFF || !FitsPsd(*Context.StrokeBuffer))
        return LErrorUnsupported;
    // The layer section's length is a 32-bit field: pixel data beyond it cannot be written.
    quint64 LayerBytes = 0;
    for (const TPsdLayer &L : Layers) {
        if (L.Bitmap && !FitsPsd(*L.Bitmap))
            return LErrorUnsupported;
        if (L.Bitmap && L.Bitmap->IsAllocated())
            LayerBytes += quint64(L.Bitmap->Width) * quint64(L.Bitmap->Height) * 4;
        LayerBytes += 1024; // records, names and channel headers, generously
    }
    if (LayerBytes > 0xFFFFFFFFull)
        return LErrorTooLarge;
    const QByteArray Bytes = BuildLayeredPsd(*Context.StrokeBuffer, Layers);
    return TSafeFileWriter::WriteWhole(FileName, Bytes) ? LSuccess : LErrorFileWrite;
}

int SaveBitmapAsEmf(const QString &FileName, const LBitmap &Bitmap)
{
    if (!Bitmap.IsAllocated() || Bitmap.Width <= 0 || Bitmap.Height <= 0)
        return LErrorNoBitmap;
    const QImage Picture = LToImage(Bitmap).convertToFormat(QImage::Format_RGB32);
    TEmfWriter Writer(Bitmap.Width, Bitmap.Height);
    Writer.Dc().StretchDIBits(0, 0, Bitmap.Width, Bitmap.Height, 0, 0, Bitmap.Width, Bitmap.Height, Picture, SrcCopy);
    const TEnhMetafile Metafile = Writer.Finish();
    return TSafeFileWriter::WriteWhole(FileName, Metafile.SaveToBytes()) ? LSuccess : LErrorFileWrite;
}

int SaveBitmapSafely(const QString &FileName, const LBitmap &Bitmap, int Format, int BitsPerPixel, int Quality)
{
    // Encoded in memory and written through the safe writer, which notices a write that fails
    // only when the data reach the disk (a full disk, a size limit).
    QByteArray Bytes;
    const int Result = LSaveBitmapMemory(Bytes, Bitmap, Format, BitsPerPixel, Quality);
    if (Result != LSuccess)
        return Result;
    return TSafeFileWriter::WriteWhole(FileName, Bytes) ? LSuccess : LErrorFileWrite;
}

int SaveComposite(const QString &FileName, TConnectorObject &Context)
{
    // The platform renames a new file over the old one, which would also replace a locked file.
    if (IsReadOnlyFile(FileName)) {
        Context.Status = scWriteReadOnly;
        return LErrorFileWrite;
    }
    if (!FlattenLayers(Context)) {
        Context.Status = scWriteFileError;
        return LErrorNoBitmap;
    }
    const int Format = LeadFormatOfExt(FileName);
    int Result = LFailure;
    if (Format == LFormatWmf || Format == LFormatEmf)
        Result = SaveBitmapAsEmf(FileName, *Context.StrokeBuffer);
    else if (Format == LFormatPsd)
        Result = SaveLayeredPsd(FileName, Context);
    else
        Result = SaveBitmapSafely(FileName, *Context.StrokeBuffer, Format, 24, Format == LFormatJpeg ? 2 : 0);
    if (Result != LSuccess)
        SetFailureStatus(Context, FileName);
    return Result;
}
