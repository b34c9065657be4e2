#include "ActionTestDocument.h"

#include "imageeditor/core/LayeredSave.h"
#include "platform/gdi/Metafile.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/TextCodec.h"
#include "tests/imaging/FileSizeLimit.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A document of three layers: an opaque background, a half-transparent patch that is hidden,
// and a small opaque square away from the origin.
struct TLayeredDocument {
    TTestDocument Doc{24, 16};
    TBitmapObject *Background, *Patch, *Square;
    TLayeredDocument()
    {
        Background = Doc.AddLayer(0xFF204060);
        Background->Name = QStringLiteral("Background");
        Patch = Doc.AddLayer(0x80FF0000, 2, 3, 6, 5);
        Patch->Name = QStringLiteral("Patch");
        Patch->Visible = false;
        Square = Doc.AddLayer(0xFF00FF00, 10, 6, 4, 4);
        Square->Name = QStringLiteral("Square two");
        TTestDocument::SetPixelAt(Square->LeadBitmap, 1, 2, 0x40123456);
    }
};

QString RunTool(const QString &Program, const QStringList &Arguments)
{
    QProcess P;
    P.start(Program, Arguments);
    if (!P.waitForFinished(60000) || P.exitCode() != 0)
        return QStringLiteral("<failed: %1>").arg(QString::fromUtf8(P.readAllStandardError()));
    return QString::fromUtf8(P.readAllStandardOutput());
}

QByteArray ReadFile(const QString &Name)
{
    QFile F(Name);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
}

} // namespace

TEST(SaveLayered, PsdOpensElsewhereWithTheSameLayers)
{
    if (QStandardPaths::findExecutable("identify").isEmpty() || QStandardPaths::findExecutable("convert").isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TLayeredDocument L;
    const QString File = L.Doc.Temp.File("layers.psd");
    ASSERT_EQ(SaveComposite(File, L.Doc.C), LSuccess);
    EXPECT_TRUE(ReadFile(File).startsWith("8BPS"));

    const QStringList Frames =
        RunTool("identify", {"-format", "%[label]|%w|%h|%X|%Y\n", File}).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(Frames.size(), 4) << Frames.join(u';').toStdString();
    EXPECT_TRUE(Frames[1].startsWith("Background|24|16|")) << Frames[1].toStdString();
    EXPECT_TRUE(Frames[2].startsWith("Patch|6|5|")) << Frames[2].toStdString();
    EXPECT_TRUE(Frames[3].startsWith("Square two|4|4|")) << Frames[3].toStdString();
    EXPECT_TRUE(Frames[3].endsWith("|+10|+6")) << Frames[3].toStdString();

    // The pixels of each layer, alpha included, as another program reads them.
    const TBitmapObject *Layers[] = {L.Background, L.Patch, L.Square};
    for (int I = 0; I < 3; ++I) {
        const QString Png = L.Doc.Temp.File(QStringLiteral("layer%1.png").arg(I));
        RunTool("convert", {QStringLiteral("%1[%2]").arg(File).arg(I + 1), "+repage", "PNG32:" + Png});
        LBitmap Read;
        ASSERT_EQ(LLoadBitmap(Png, Read, 32), LSuccess) << I;
        const LBitmap &Own = Layers[I]->LeadBitmap;
        ASSERT_EQ(Read.Width, Own.Width);
        ASSERT_EQ(Read.Height, Own.Height);
        // The hidden patch is half transparent; a reader applies the layer opacity (100 %
        // here) to it, which keeps its alpha.
        for (int Y = 0; Y < Own.Height; ++Y)
            for (int X = 0; X < Own.Width; ++X)
                ASSERT_EQ(TTestDocument::PixelAt(Read, X, Y), TTestDocument::PixelAt(Own, X, Y)) << I << " " << X << "," << Y;
    }
    // The composite holds the hidden layer too.
    const QString Flat = L.Doc.Temp.File("flat.png");
    RunTool("convert", {File + "[0]", "PNG24:" + Flat});
    LBitmap Composite;
    ASSERT_EQ(LLoadBitmap(Flat, Composite, 32), LSuccess);
    EXPECT_NE(TTestDocument::PixelAt(Composite, 3, 4) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(TTestDocument::PixelAt(Composite, 0, 0) & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(TTestDocument::PixelAt(Composite, 11, 7) & 0xFFFFFF, 0x00FF00u);
}

// Layer names in Cyrillic: the 8-bit name field holds them in Windows-1251, the Unicode block
// in full; another program reads them back as they were.
TEST(SaveLayered, LayerNamesKeepTheirLetters)
{
    if (QStandardPaths::findExecutable("identify").isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TLayeredDocument L;
    L.Background->Name = QString::fromUtf8("Фон");
    L.Patch->Name = QString::fromUtf8("Слой №2");
    L.Square->Name = QString::fromUtf8("Ёлка 日本");
    const QString File = L.Doc.Temp.File("names.psd");
    ASSERT_EQ(SaveComposite(File, L.Doc.C), LSuccess);
    const QByteArray Bytes = ReadFile(File);
    EXPECT_TRUE(Bytes.contains(QByteArray("\x03\xD4\xEE\xED", 4)));                      // Фон
    EXPECT_TRUE(Bytes.contains(QByteArray("\x07\xD1\xEB\xEE\xE9 \xB9" "2", 8)));          // Слой №2
    EXPECT_TRUE(Bytes.contains(QByteArray("\x07\xA8\xEB\xEA\xE0 ??", 8)));               // no Windows-1251 for 日本
    // The Unicode blocks: the count of UTF-16 units, then the units.
    EXPECT_TRUE(Bytes.contains(QByteArray("\0\0\0\x03\x04\x24\x04\x3E\x04\x3D", 10)));            // Фон
    EXPECT_TRUE(Bytes.contains(QByteArray("\0\0\0\x07\x04\x01\x04\x3B\x04\x3A\x04\x30\0 \x65\xE5\x67\x2C", 18)));

    // ImageMagick reads the 8-bit field; in the code page of the program's texts that is the
    // name, apart from the characters the code page lacks.
    QProcess P;
    P.start("identify", {"-format", "%[label]\n", File});
    ASSERT_TRUE(P.waitForFinished(60000));
    ASSERT_EQ(P.exitCode(), 0);
    const QStringList Labels = DecodeCp1251(P.readAllStandardOutput()).split(u'\n');
    ASSERT_GE(Labels.size(), 4) << Labels.join(u';').toStdString();
    EXPECT_EQ(Labels[1], QString::fromUtf8("Фон"));
    EXPECT_EQ(Labels[2], QString::fromUtf8("Слой №2"));
    EXPECT_EQ(Labels[3], QString::fromUtf8("Ёлка ??"));
}

TEST(SaveLayered, PsdLayerOpacityPassesThroughWholePercent)
{
    TLayeredDocument L;
    L.Square->Opacity = 128;
    std::vector<TPsdLayer> Layers{{&L.Square->LeadBitmap, QPoint(10, 6), L.Square->GetOpacity() * 255 / 100, "S"}};
    const QByteArray Bytes = BuildLayeredPsd(L.Doc.StrokeBuffer, Layers);
    // Header 26 + 4 + 4, section lengths 8, count 2, rectangle 16, channels 2 + 4 * 6, "8BIMnorm".
    const int OpacityAt = 26 + 4 + 4 + 8 + 2 + 16 + 2 + 24 + 8;
    EXPECT_EQ(Bytes.mid(OpacityAt - 8, 8), QByteArray("8BIMnorm"));
    EXPECT_EQ(uchar(Bytes[OpacityAt]), 127);
}

TEST(SaveComposite, FlatFormatsByExtension)
{
    TLayeredDocument L;
    struct TCase {
        const char *Name;
        QByteArray Signature;
    } Cases[] = {{"a.jpg", "\xFF\xD8"}, {"a.jpeg", "\xFF\xD8"}, {"a.png", "\x89PNG"}, {"a.bmp", "BM"},
                 {"a.ico", "BM"},       {"a.xyz", "BM"},         {"a", "BM"},          {"a.tga", QByteArray()},
                 {"a.tiff", "II*"},     {"a.jpe", "\xFF\xD8"}}; // each in the format its name says
    for (const TCase &Case : Cases) {
        const QString File = L.Doc.Temp.File(Case.Name);
        L.Doc.C.Status = scOk;
        ASSERT_EQ(SaveComposite(File, L.Doc.C), LSuccess) << Case.Name;
        EXPECT_EQ(L.Doc.C.Status, scOk);
        EXPECT_TRUE(ReadFile(File).startsWith(Case.Signature)) << Case.Name;
        LBitmap Read;
        ASSERT_EQ(LLoadBitmap(File, Read, 0), LSuccess) << Case.Name;
        EXPECT_EQ(Read.BitsPerPixel, 24) << Case.Name; // no alpha in a flattened picture
        EXPECT_EQ(Read.Width, 24);
    }
    // The hidden layer is part of the flattened picture.
    LBitmap Png;
    ASSERT_EQ(LLoadBitmap(L.Doc.Temp.File("a.png"), Png, 32), LSuccess);
    EXPECT_NE(TTestDocument::PixelAt(Png, 3, 4), TTestDocument::PixelAt(Png, 0, 0));
}

TEST(SaveComposite, MetafileNamesGetAMetafileOfThePicture)
{
    TLayeredDocument L;
    for (const char *Name : {"a.emf", "a.wmf"}) {
        const QString File = L.Doc.Temp.File(Name);
        ASSERT_EQ(SaveComposite(File, L.Doc.C), LSuccess);
        TEnhMetafile Metafile;
        ASSERT_TRUE(Metafile.LoadFromFile(File)) << Name;
        EXPECT_EQ(Metafile.Width(), 24);
        EXPECT_EQ(Metafile.Height(), 16);
    }
}

TEST(SaveComposite, FailedSavesKeepTheOldFileAndReportWhy)
{
    TLayeredDocument L;
    const QByteArray Good("the good old file");

    // A missing folder.
    L.Doc.C.Status = scOk;
    EXPECT_NE(SaveComposite(L.Doc.Temp.File("missing/a.png"), L.Doc.C), LSuccess);
    EXPECT_EQ(L.Doc.C.Status, scWriteFileError);

    // A read-only file, for every kind of writer.
    for (const char *Name : {"locked.png", "locked.psd", "locked.emf"}) {
        const QString File = L.Doc.Temp.File(Name);
        ASSERT_TRUE(L.Doc.Temp.Write(Name, Good));
        QFile::setPermissions(File, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        L.Doc.C.Status = scOk;
        EXPECT_NE(SaveComposite(File, L.Doc.C), LSuccess) << Name;
        EXPECT_EQ(L.Doc.C.Status, scWriteReadOnly) << Name;
        EXPECT_EQ(ReadFile(File), Good) << Name;
        EXPECT_TRUE(StatusMessageText(L.Doc.C.Status, File).contains(File));
    }

    // A full target: the writes fail part-way through.
    for (const char *Name : {"full.bmp", "full.psd", "full.emf"}) {
        const QString File = L.Doc.Temp.File(Name);
        ASSERT_TRUE(L.Doc.Temp.Write(Name, Good));
        L.Doc.C.Status = scOk;
        int Result;
        {
            TFileSizeLimit Limit(200);
            Result = SaveComposite(File, L.Doc.C);
        }
        EXPECT_NE(Result, LSuccess) << Name;
        EXPECT_EQ(L.Doc.C.Status, scWriteFileError) << Name;
        EXPECT_EQ(ReadFile(File), Good) << Name;
    }

    // No stroke buffer: refused, nothing written.
    L.Doc.C.StrokeBuffer = nullptr;
    L.Doc.C.Status = scOk;
    EXPECT_NE(SaveComposite(L.Doc.Temp.File("nobuffer.png"), L.Doc.C), LSuccess);
    EXPECT_EQ(L.Doc.C.Status, scWriteFileError);
    EXPECT_FALSE(QFile::exists(L.Doc.Temp.File("nobuffer.png")));
}

// The Photoshop format (version 1) holds at most 30000 pixels in either direction; a larger
// picture or layer would give a file that no reader opens, so the save fails like any other.
TEST(SaveLayered, PicturesBeyondThePsdSizeLimitAreRefused)
{
    const QByteArray Good("the good old file");
    {
        TTestDocument Doc{30001, 2};
        Doc.AddLayer(clWhite32, 0, 0, 4, 2);
        ASSERT_TRUE(Doc.Temp.Write("wide.psd", Good));
        EXPECT_NE(SaveComposite(Doc.Temp.File("wide.psd"), Doc.C), LSuccess);
        EXPECT_EQ(Doc.C.Status, scWriteFileError);
        EXPECT_EQ(ReadFile(Doc.Temp.File("wide.psd")), Good);
    }
    {
        TTestDocument Doc{8, 8};
        Doc.AddLayer(clWhite32, -10, 0, 2, 30001); // a layer may reach far beyond the document
        ASSERT_TRUE(Doc.Temp.Write("tall.psd", Good));
        EXPECT_NE(SaveComposite(Doc.Temp.File("tall.psd"), Doc.C), LSuccess);
        EXPECT_EQ(ReadFile(Doc.Temp.File("tall.psd")), Good);
        Doc.C.Status = scOk;
        EXPECT_EQ(SaveComposite(Doc.Temp.File("tall.png"), Doc.C), LSuccess); // flat formats are not bound
    }
}
