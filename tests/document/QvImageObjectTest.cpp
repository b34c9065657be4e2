// The picture object: its record byte for byte, the picture names of the save modes and the
// copies into the design's picture folder and the work folder, names from files that could
// reach elsewhere, fitting and panning, and JPEG, PNG, 32-bit BMP and EMF pictures drawn
// fitted, stretched and at natural size with pan on a 150 dpi raster.
#include "ObjectTestSupport.h"
#include "document/RenderContext.h"
#include "ShapeTestSupport.h"

#include "document/objects/AttribFormState.h"
#include "document/objects/QvImageObject.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/pictures/QvMetafile.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"
#include "platform/rt/Paths.h"
#include "tests/common/TestSupport.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

namespace {

// Unlike colour references, these values carry full alpha and have red above blue. Grey is the
// canvas colour and marks pixels that no drawing has touched.
constexpr QRgb Grey = 0xFF808080;
constexpr QRgb Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF, Yellow = 0xFFFFFF00;

// The test picture: 160 x 80 pixels in four quadrants of 80 x 40.
QRgb Quadrant(int x, int y)
{
    return y < 40 ? (x < 80 ? Red : Green) : (x < 80 ? Blue : Yellow);
}

QImage QuadrantImage()
{
    // The format has an alpha channel so that a test can clear the alpha of single pixels later.
    QImage image(160, 80, QImage::Format_ARGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80 * 2; ++x)
            image.setPixel(x, y, Quadrant(x, y));
    return image;
}

// A 32-bit bottom-up BMP of the quadrants whose top-right quadrant has alpha 0.
QByteArray Bmp32WithClearQuadrant()
{
    const int w = 160, h = 80;
    TBytes b;
    // The file header takes 14 bytes and the info header 40, so the pixels start at 54 and the
    // file is 54 + 160 * 80 * 4 = 51254 bytes long.
    b.I8('B').I8('M').I32(54 + w * h * 4).I32(0).I32(54);
    b.I32(40).I32(w).I32(h).I16(1).I16(32).I32(0).I32(w * h * 4).I32(5906).I32(5906).I32(0).I32(0);
    // A positive height in the header means that the bottom row comes first. Rows of four-byte
    // pixels need no padding.
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = Quadrant(x, y);
            // The clear quadrant keeps its green colour under alpha 0. Drawing that honours alpha
            // leaves the background there, while an opaque copy shows green, so the tests can tell
            // the two apart.
            const int alpha = (y < 40 && x >= 80) ? 0 : 255;
            b.I8(qBlue(c)).I8(qGreen(c)).I8(qRed(c)).I8(alpha);
        }
    return b;
}

QByteArray QuadrantEmf()
{
    TEmfWriter writer(160, 80);
    TDc &dc = writer.Dc();
    for (int q = 0; q < 4; ++q) {
        // Index 1 gives (80, 0) and index 2 gives (0, 40), the top left corners of the quadrants;
        // the colour is taken from that same corner.
        const int x = (q % 2) * 80, y = (q / 2) * 40;
        const QRgb c = Quadrant(x, y);
        dc.FillRect(x, y, x + 80, y + 40, TBrush(MakeColorRef(qRed(c), qGreen(c), qBlue(c))));
    }
    // Finish ends the recording, so it has to come after the last drawing call.
    return writer.Finish().SaveToBytes();
}

bool Near(QRgb a, QRgb b, int tolerance = 40)
{
    // The tolerance of 40 per channel absorbs JPEG loss and scaling. The quadrant colours differ
    // from each other by 255 in some channel and from grey by at least 127, so they cannot be
    // confused.
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

std::string Hex(QRgb c)
{
    // Padding keeps leading zeros: blue prints as 0000ff instead of ff.
    return QString::number(c & 0xFFFFFF, 16).rightJustified(6, '0').toStdString();
}

struct TSample {
    int X, Y;
    QRgb Expected;
};

// A drawing test adds a region, writes a picture file, gives it to an object, draws that onto the
// canvas and samples single pixels. Designs, work files, database pictures and program files lie
// in separate folders below one temporary folder, so a test can tell from a path where a copy
// went.
class QvImageObjectTest : public TObjectTest {
protected:
    void SetUp() override
    {
        // The base class must be set up first; the folders set below replace what it may have
        // chosen.
        TObjectTest::SetUp();
        TessaroGlobals().Param.WorkFolder = Folder.Path() + "work/";
        TessaroGlobals().DatabaseFolder = Folder.Path() + "db/";
        QDir().mkpath(Folder.Path() + "work");
        QDir().mkpath(Folder.Path() + "designs/Image");
        Canvas = QImage(300, 300, QImage::Format_RGB32);
        // 150 dots per 0.0254 m are 5905.5 dots per metre, rounded up.
        Canvas.setDotsPerMeterX(5906);   // 150 dots per inch
        Canvas.setDotsPerMeterY(5906);
        Canvas.fill(Grey);
    }

    // A rectangle region whose box is width x height design pixels at (10, 10).
    int Region(int width, int height, uint8_t kind = okImage)
    {
        // The shape is made one larger than the box it should cover: 201 for a width of 200, which
        // fills the columns 10 to 209.
        const int r = AddSpecShape(Shapes, skRectangle, 10, 10, float(width + 1), float(height + 1), kind);
        // PanImage and FromPropertiesDialog are not given a region index, so the region must be
        // the current one.
        Shapes.CurrentShape = r;
        return r;
    }
    QString Picture(const QString &name, const QByteArray &bytes)
    {
        Folder.Write(name, bytes);
        return Folder.File(name);
    }
    QString Picture(const QString &name, const QImage &image)
    {
        // QImage::save does not create missing folders. It picks the format from the file
        // extension, so a .jpg name gives a lossy picture.
        QDir().mkpath(ExtractFileDir(Folder.File(name)));
        EXPECT_TRUE(image.save(Folder.File(name)));
        return Folder.File(name);
    }
    void DrawInto(TQvImageObject &object, int region, int pass = 0)
    {
        // The device context lives only as long as this call, so drawing has ended before a test
        // reads the canvas.
        TDc dc(&Canvas);
        object.Draw(dc, ProgramRenderContext(), region, 0, pass);
    }
    void ExpectSamples(const std::vector<TSample> &samples, const char *what)
    {
        for (const TSample &s : samples)
            EXPECT_TRUE(Near(Canvas.pixel(s.X, s.Y), s.Expected))
                << what << " at " << s.X << "," << s.Y << ": " << Hex(Canvas.pixel(s.X, s.Y)) << " not " << Hex(s.Expected);
    }
    QString Design() const { return Folder.Path() + "designs/Card.shp"; }

    TTempFolder Folder;
    QImage Canvas;
};

// ---------------------------------------------------------------- record

QByteArray FullRecord(const QByteArray &name)
{
    // After the 16-bit value come optional blocks, each led by a negative number: -1 gradient with
    // its length, -2 pan, -3 outline. The first number that is no such mark is the background
    // colour, which is never negative because its top byte is 0. The stretch mode, the database
    // flag and the picture name follow.
    return TBytes()
        .I16(-7)
        .I32(-1).I32(12).I8(1).I8(0).I8(0).I8(0).I32(45).I32(0x00ABCDEF)
        .I32(-2).I32(-30).I32(-4)
        .I32(-3).I8(1).I32(0x000000FF).I32(3).I8(1)
        .I32(0x00112233).I8(0).I8(0)
        .Str(name);
}

TEST_F(QvImageObjectTest, RecordReadsAndWritesEveryBlockByteForByte)
{
    const int r = Region(200, 100);
    TQvImageObject object(&Shapes);
    TRecordBuffer in(FullRecord("Card_a.jpg"));
    object.LoadFromFile(in.Device(), Design(), lmCountOnly, r);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(object.Info.Kept, -7);
    EXPECT_EQ(object.GradientOn, 1);
    EXPECT_EQ(object.GradientAngle, 45);
    EXPECT_EQ(object.GradientEndColour, 0xABCDEFu);
    EXPECT_EQ(object.Info.PanX, -30);
    EXPECT_EQ(object.Info.PanY, -4);
    EXPECT_EQ(object.ShowOutline, 1);
    EXPECT_EQ(object.Outline->Colour, 0xFFu);
    EXPECT_EQ(object.Outline->LineWidth, 3);
    EXPECT_EQ(object.Colour, 0x112233u);
    EXPECT_EQ(object.Info.PictureFile, "Card_a.jpg");   // count only: the stored name

    TRecordBuffer out;
    object.SaveToFile(out.Device(), Design(), smArchiveCopy, r);
    // The 16-bit value and all blocks must survive unchanged, and the archive mode writes the
    // picture name without altering it, so the bytes equal the input.
    EXPECT_EQ(out.Bytes(), FullRecord("Card_a.jpg"));
}

TEST_F(QvImageObjectTest, RecordWithoutBlocksTakesTheDefaults)
{
    const int r = Region(200, 100);
    TQvImageObject object(&Shapes);
    // These values are set beforehand to show that loading itself resets the gradient and the pan
    // when their blocks are absent, instead of relying on a fresh object.
    object.GradientOn = 1;
    object.GradientEndColour = 5;
    object.Info.PanX = -9;
    object.Outline->LineWidth = 4;
    TRecordBuffer in(TBytes().I16(0).I32(0x0000FF00).I8(2).I8(0).Str(""));
    object.LoadFromFile(in.Device(), Design(), lmOpen, r);
    EXPECT_EQ(object.GradientOn, 0);
    EXPECT_EQ(object.GradientEndColour, 16777215u);
    EXPECT_EQ(object.Info.PanX, 0);
    EXPECT_EQ(object.Info.PanY, 0);
    EXPECT_EQ(object.Outline->LineWidth, 4);   // no outline block: left as it was
    EXPECT_EQ(object.Colour, 0xFF00u);
    EXPECT_EQ(object.Info.StretchMode, stStretch);
    EXPECT_FALSE(object.HasPicture());
}

TEST_F(QvImageObjectTest, DamagedRecordsAreErrors)
{
    const int r = Region(200, 100);
    // Lengths come from the file, so they must be checked before memory is taken or bytes are
    // read. The second case claims 0x7FFFFFFF bytes while four follow.
    const struct {
        const char *What;
        QByteArray Bytes;
    } cases[] = {
        {"gradient block of negative length", TBytes().I16(0).I32(-1).I32(-5).I32(0).I8(0).I8(0).Str("")},
        {"gradient block longer than the file", TBytes().I16(0).I32(-1).I32(0x7FFFFFFF).I32(0)},
        {"name longer than the file", TBytes().I16(0).I32(0).I8(0).I8(0).I32(0x7FFFFFF0).Raw("abc")},
        {"ends inside the pan block", TBytes().I16(0).I32(-2).I32(5)},
        {"ends before the name", TBytes().I16(0).I32(0).I8(0)},
    };
    for (const auto &c : cases) {
        // A new object for each case keeps a half-read record from affecting the next one.
        TQvImageObject object(&Shapes);
        TRecordBuffer in(c.Bytes);
        EXPECT_THROW(object.LoadFromFile(in.Device(), Design(), lmOpen, r), EObjectRecordError) << c.What;
    }
    // A longer gradient block is read whole; its first 12 bytes count.
    TQvImageObject object(&Shapes);
    // The block is 16 long, of which 12 are known. The 77 fills the other four bytes; if it were
    // not skipped it would be taken as the colour instead of 0x10.
    TRecordBuffer in(TBytes().I16(0).I32(-1).I32(16).I8(1).I8(0).I8(0).I8(0).I32(90).I32(0xFF).I32(77)
                         .I32(0x10).I8(0).I8(0).Str(""));
    object.LoadFromFile(in.Device(), Design(), lmOpen, r);
    EXPECT_EQ(object.GradientAngle, 90);
    EXPECT_EQ(object.Colour, 0x10u);
}

// ---------------------------------------------------------------- names and copies

TEST_F(QvImageObjectTest, EditorSaveNamesThePictureAfterTheDesignAndCopiesIt)
{
    const int r = Region(200, 100);
    TQvImageObject object(&Shapes);
    // With false only the name is taken and the picture is not read, which is enough for tests of
    // names and also works for files that do not exist.
    object.SetPictureFile(Picture("work/rose.jpg", QuadrantImage()), false);
    // The three modes store different names: with the design's prefix for the editor, the plain
    // file name for an archive copy, and the full path for template variants.
    EXPECT_EQ(object.StoredPictureName(Design(), smEditor), "Card_rose.jpg");
    EXPECT_EQ(object.StoredPictureName(Design(), smArchiveCopy), "rose.jpg");
    EXPECT_EQ(object.StoredPictureName(Design(), smTemplateVariants), Folder.File("work/rose.jpg"));

    TRecordBuffer out;
    object.SaveToFile(out.Device(), Design(), smEditor, r);
    EXPECT_TRUE(out.Bytes().endsWith(TBytes().Str("Card_rose.jpg").Bytes()));
    // The picture is copied byte for byte and not encoded again, so repeated saves cost no
    // quality.
    EXPECT_EQ(Folder.Read("designs/Image/Card_rose.jpg"), Folder.Read("work/rose.jpg"));

    // Saved again from its copy: the name already begins with the design's name.
    object.SetPictureFile(Folder.File("designs/Image/Card_rose.jpg"), false);
    EXPECT_EQ(object.StoredPictureName(Design(), smEditor), "Card_rose.jpg");

    // A prefixed name longer than 65 characters stays as it is.
    const QString longName = QString(57, 'p') + ".jpg";   // 61 + "Card_" = 66
    object.SetPictureFile(Folder.Path() + "work/" + longName, false);
    EXPECT_EQ(object.StoredPictureName(Design(), smEditor), longName);
    // Here 56 + 4 characters and the five of the prefix make exactly 65, which is still allowed.
    object.SetPictureFile(Folder.Path() + "work/" + QString(56, 'p') + ".jpg", false);
    EXPECT_EQ(object.StoredPictureName(Design(), smEditor), "Card_" + QString(56, 'p') + ".jpg");

    // Template variants store the full path of an existing file, else nothing.
    object.SetPictureFile(Folder.Path() + "work/missing.jpg", false);
    EXPECT_EQ(object.StoredPictureName(Design(), smTemplateVariants), "");

    // A picture from the database carries its field.
    object.SetPictureFile(Picture("work/ann.jpg", QuadrantImage()), false);
    object.Info.FromDatabase = 1;
    object.Info.FieldName = "Photo";
    TRecordBuffer db;
    object.SaveToFile(db.Device(), Design(), smEditor, r);
    // The field and the file name share one string, split by /:/, and the design's prefix goes on
    // the file name only.
    EXPECT_TRUE(db.Bytes().endsWith(TBytes().Str("Photo/:/Card_ann.jpg").Bytes()));
    EXPECT_TRUE(QFile::exists(Folder.File("designs/Image/Card_ann.jpg")));
}

TEST_F(QvImageObjectTest, SavedPictureComesBackFromTheDesignFolderAndDraws)
{
    // Editor save: the record names the copy in the design's picture folder; opening the design
    // again copies it into the work folder and the region shows it.
    const int r = Region(200, 200);
    TQvImageObject saved(&Shapes);
    saved.SetPictureFile(Picture("chosen/quadrants.bmp", Bmp32WithClearQuadrant()), true);
    saved.SetStretchMode(stStretch);
    TRecordBuffer out;
    saved.SaveToFile(out.Device(), Design(), smEditor, r);
    // Without the original file, the reopened design can only get its picture from the copy in the
    // picture folder.
    QFile::remove(Folder.File("chosen/quadrants.bmp"));

    TQvImageObject opened(&Shapes);
    TRecordBuffer in(out.Bytes());
    opened.LoadFromFile(in.Device(), Design(), lmOpen, r);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(opened.GetPictureFile(), Folder.File("work/Card_quadrants.bmp"));
    // The file was copied as it is, so the alpha channel survives saving and reopening.
    ASSERT_TRUE(opened.Is32BitPicture());
    DrawInto(opened, r);
    // The region spans 10 to 209 both ways, which puts the quadrant borders at 110. The sample at
    // (160, 60) falls into the clear quadrant and shows the canvas.
    ExpectSamples({{60, 60, Red}, {160, 60, Grey}, {60, 160, Blue}, {160, 160, Yellow}}, "reopened");
}

TEST_F(QvImageObjectTest, SaveWhosePictureCannotBeCopiedFails)
{
    const int r = Region(200, 100);
    TQvImageObject object(&Shapes);
    object.SetPictureFile(Picture("work/rose.jpg", QuadrantImage()), false);
    // A file where the picture folder should be: neither the folder nor the copy can be made.
    Folder.Write("other/Image", "not a folder");
    TRecordBuffer out;
    // Going on here would leave a design that names a picture which is not in its folder, so the
    // failed copy ends the save.
    EXPECT_THROW(object.SaveToFile(out.Device(), Folder.Path() + "other/Card.shp", smEditor, r), EPictureCopyError);
    // A picture that no longer exists has nothing to copy; the save goes on.
    object.SetPictureFile(Folder.Path() + "work/gone.jpg", false);
    TRecordBuffer again;
    EXPECT_NO_THROW(object.SaveToFile(again.Device(), Folder.Path() + "other/Card.shp", smEditor, r));
}

TEST_F(QvImageObjectTest, LoadedPicturesAreCopiedIntoTheWorkFolder)
{
    const int r = Region(200, 100);
    Picture("designs/Image/Card_rose.jpg", QuadrantImage());
    // The shortest record: no blocks, colour 0, a stretch mode, the database flag and the name.
    // The modes can then be compared on the same bytes.
    auto load = [&](const QByteArray &name, int mode, bool fromDatabase = false) {
        auto object = std::make_unique<TQvImageObject>(&Shapes);
        TRecordBuffer in(TBytes().I16(0).I32(0).I8(1).I8(fromDatabase ? 1 : 0).Str(name));
        object->LoadFromFile(in.Device(), Design(), mode, r);
        return object;
    };
    auto opened = load("Card_rose.jpg", lmOpen);
    EXPECT_EQ(opened->GetPictureFile(), Folder.File("work/Card_rose.jpg"));
    EXPECT_EQ(opened->Info.PictureWidth, 160);
    // In this mode the name becomes a full path to the design's own copy; lmNamesOnly below leaves
    // it as stored.
    EXPECT_EQ(load("Card_rose.jpg", lmPageNames)->GetPictureFile(), Folder.File("designs/Image/Card_rose.jpg"));
    EXPECT_EQ(load("Card_rose.jpg", lmNamesOnly)->GetPictureFile(), "Card_rose.jpg");

    // From the database: the copy loses the design's prefix.
    auto fromDb = load("Photo/:/Card_rose.jpg", lmOpen, true);
    // The part before /:/ becomes the field name, the rest is looked up as the picture.
    EXPECT_EQ(fromDb->GetFieldName(), "Photo");
    EXPECT_EQ(fromDb->GetPictureFile(), Folder.File("work/rose.jpg"));
    EXPECT_TRUE(fromDb->HasPicture());

    // A name with a folder: copied under the region index.
    const QString elsewhere = Picture("pictures/tulip.png", QuadrantImage());
    auto withFolder = load(elsewhere.toUtf8(), lmOpen);
    // The index keeps pictures of the same name from different folders apart in the work folder;
    // for region 0 the copy would be 0_tulip.png.
    EXPECT_EQ(withFolder->GetPictureFile(), Folder.Path() + "work/" + QString::number(r) + "_tulip.png");
    EXPECT_TRUE(withFolder->HasPicture());

    // A template picture whose folder moved is found again below the program folder.
    TessaroGlobals().Param.ProgramFolder = Folder.Path() + "program/";
    Picture("program/readyforms/cards/leaf.jpg", QuadrantImage());
    auto relocated = load("C:\\Old\\Tessaro\\readyforms\\cards\\leaf.jpg", lmOpen);
    EXPECT_EQ(relocated->GetPictureFile(), "");   // a drive letter names nothing here
    // The old folder does not exist here, so the part of the path from readyforms on is looked up
    // below the program folder.
    auto moved = load("/old/install/readyforms/cards/leaf.jpg", lmOpen);
    EXPECT_EQ(moved->GetPictureFile(), Folder.Path() + "work/" + QString::number(r) + "_leaf.jpg");
}

TEST_F(QvImageObjectTest, DatabasePictureNamesCannotLeaveTheirFolders)
{
    const int r = Region(200, 100);
    // The file exists, so an empty name below means that the name was refused and not merely that
    // nothing was found.
    Picture("secret.jpg", QuadrantImage());
    // The first name climbs from designs/Image to the file, the second is an absolute path and the
    // third has a folder written with a backslash. Only a plain file name is accepted after the
    // separator.
    for (const QByteArray &name : {QByteArray("Photo/:/../../secret.jpg"), QByteArray("Photo/:/") + Folder.File("secret.jpg").toUtf8(),
                                   QByteArray("Photo/:/sub\\secret.jpg")}) {
        TQvImageObject object(&Shapes);
        TRecordBuffer in(TBytes().I16(0).I32(0).I8(1).I8(1).Str(name));
        object.LoadFromFile(in.Device(), Design(), lmOpen, r);
        EXPECT_EQ(object.GetPictureFile(), "") << name.toStdString();
        EXPECT_FALSE(object.HasPicture()) << name.toStdString();
    }

    // The dialog's value of a picture field: only a plain name in the database's picture folder.
    Picture("db/Image/ann.jpg", QuadrantImage());
    TAttribFormState dialog;
    // The chosen item's index also selects the entry of PictureValues, so both lists must have the
    // same order.
    dialog.ComboBoxImageDB.Items = {"Photo"};
    dialog.ComboBoxImageDB.ItemIndex = 0;
    for (const QString &value : {QString("../../secret.jpg"), Folder.File("secret.jpg"), QString("c:secret.jpg")}) {
        dialog.PictureValues = {value};
        // A new object starts without a file name, so a refused value has to leave it empty.
        TQvImageObject object(&Shapes);
        object.FromPropertiesDialog(dialog, true);
        EXPECT_EQ(object.GetPictureFile(), "") << value.toStdString();
        EXPECT_FALSE(object.HasPicture());
    }
    dialog.PictureValues = {"ann.jpg"};
    TQvImageObject object(&Shapes);
    object.FromPropertiesDialog(dialog, true);
    // An accepted picture is not used in place: the object works on a copy under a new name in the
    // edit folder, and the database's file stays untouched.
    EXPECT_TRUE(object.GetPictureFile().startsWith(Folder.Path() + "work/edit/")) << object.GetPictureFile().toStdString();
    EXPECT_TRUE(object.HasPicture());
    EXPECT_EQ(object.GetFieldName(), "Photo");
    EXPECT_TRUE(object.IsFromDatabase());
}

TEST_F(QvImageObjectTest, DialogValuesGoBothWays)
{
    const int r = Region(200, 100);
    TQvImageObject object(&Shapes);
    TAttribFormState dialog;
    dialog.ImageFileedit = Picture("rose.jpg", QuadrantImage());
    dialog.CheckStretch = stNatural;
    dialog.LabelColorBack = 0x123456;
    dialog.CheckGradient = true;
    dialog.LabelEndColor = 0x654321;
    dialog.SpinEditGradient.SetValue(30);
    dialog.CheckBoxShowOutline = true;
    dialog.EditLineThick.SetValue(4);
    object.Info.PanX = -5;
    object.FromPropertiesDialog(dialog, false);
    EXPECT_EQ(object.Colour, 0x123456u);
    EXPECT_EQ(object.GradientOn, 1);
    EXPECT_EQ(object.GradientAngle, 30);
    EXPECT_EQ(object.ShowOutline, 1);
    // The outline width has to reach the shape itself, which is looked up through the current
    // shape.
    EXPECT_EQ(Shapes.Shapes[r].LineWidth, 4);
    EXPECT_EQ(object.Info.PanX, -5);   // natural size keeps its pan
    const QString copy = object.GetPictureFile();
    EXPECT_TRUE(copy.startsWith(Folder.Path() + "work/edit/") && copy.endsWith(".jpg")) << copy.toStdString();
    // The copy's path is absolute, so it is opened directly instead of through the temporary
    // folder's Read.
    EXPECT_EQ(Folder.Read("rose.jpg"), [&] { QFile f(copy); f.open(QIODevice::ReadOnly); return f.readAll(); }());

    TAttribFormState shown;
    // It starts as true, so the check below shows that the call really writes it.
    bool fromDatabase = true;
    object.ToPropertiesDialog(shown, 0, fromDatabase);
    EXPECT_FALSE(fromDatabase);
    EXPECT_EQ(shown.ImageFileedit, copy);
    EXPECT_EQ(shown.CheckStretch, stNatural);
    EXPECT_EQ(shown.LabelColorBack, 0x123456u);
    EXPECT_TRUE(shown.CheckGradient);
    EXPECT_EQ(shown.SpinEditGradient.Value(), 30);
    EXPECT_TRUE(shown.CheckBoxShowOutline);
    EXPECT_EQ(shown.SelectedType(), otConstantImage);

    // Any pan would shift a picture that is fitted to the region, so leaving natural size sets it
    // to 0.
    dialog.CheckStretch = stProportional;
    object.FromPropertiesDialog(dialog, false);
    EXPECT_EQ(object.Info.PanX, 0);
}

// ---------------------------------------------------------------- fitting and panning

TEST_F(QvImageObjectTest, FittingAndPanningNumbers)
{
    // The box comes first, then the picture. Height is tried first for a tall picture: 300 x 600
    // at height 200 is 300 * 200 / 600 = 100 wide.
    EXPECT_EQ(TQvImageObject::FitProportionally(200, 200, 300, 600), QSize(100, 200));
    EXPECT_EQ(TQvImageObject::FitProportionally(200, 200, 600, 300), QSize(200, 100));
    // At the full height of 300 the picture would be 150 wide, more than the box, so the width of
    // 100 decides and the height becomes 200.
    EXPECT_EQ(TQvImageObject::FitProportionally(100, 300, 300, 600), QSize(100, 200));   // too wide: width wins
    EXPECT_EQ(TQvImageObject::FitProportionally(300, 100, 600, 300), QSize(200, 100));   // too high: height wins

    Region(200, 100);
    TQvImageObject object(&Shapes);
    // The picture exceeds the 200 x 100 box by 200 both ways, so each pan value may run from -200
    // to 0.
    QImage big(400, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    object.SetPictureFile(Picture("big.png", big), true);
    ASSERT_EQ(object.Info.PictureWidth, 400);
    TDc dc(&Canvas);
    // The step of -500 stops at -200 and the step of +10 stops at 0. The call still reports true,
    // since there is a picture that can be panned.
    EXPECT_TRUE(object.PanImage(dc, ProgramRenderContext(), -500, 10));
    EXPECT_EQ(object.Info.PanX, -200);
    EXPECT_EQ(object.Info.PanY, 0);
    // Steps add to the current pan: -200 + 50 = -150 and 0 - 150 = -150, both within the range.
    EXPECT_TRUE(object.PanImage(dc, ProgramRenderContext(), 50, -150));
    EXPECT_EQ(object.Info.PanX, -150);
    EXPECT_EQ(object.Info.PanY, -150);
    // Outside natural size there is nothing to pan, so the call reports false. Without a loaded
    // picture the result is the same, as the last check shows.
    object.SetStretchMode(stProportional);
    EXPECT_FALSE(object.PanImage(dc, ProgramRenderContext(), 5, 5));
    object.SetStretchMode(stNatural);
    object.SetPictureFile(Folder.File("gone.png"), false);
    EXPECT_FALSE(object.PanImage(dc, ProgramRenderContext(), 5, 5));
}

// ---------------------------------------------------------------- drawing

TEST_F(QvImageObjectTest, BackgroundOnlyWithoutPicture)
{
    const int r = Region(200, 100);
    TQvImageObject object(&Shapes);
    // The object takes a colour reference, so red sits in the lowest byte.
    object.Colour = 0x0000FF;   // red
    DrawInto(object, r);
    // The box covers 10 to 209 by 10 to 109. The last two samples lie just beyond its right and
    // bottom edges.
    ExpectSamples({{15, 15, Red}, {205, 105, Red}, {211, 50, Grey}, {50, 111, Grey}}, "solid background");

    Canvas.fill(Grey);
    object.GradientOn = 1;
    object.GradientAngle = 0;
    object.GradientEndColour = 0xFF0000;   // blue
    // Angle 0 runs from top to bottom: the background colour is near row 10 and the end colour
    // near row 109. The samples lie one row inside, which the small tolerance of 12 allows for.
    DrawInto(object, r);
    EXPECT_TRUE(Near(Canvas.pixel(100, 11), Red, 12)) << Hex(Canvas.pixel(100, 11));
    EXPECT_TRUE(Near(Canvas.pixel(100, 108), Blue, 12)) << Hex(Canvas.pixel(100, 108));

    Canvas.fill(Grey);
    object.SetPictureFile(Picture("small.png", QuadrantImage()), true);
    object.SetStretchMode(stNatural);
    DrawInto(object, r);
    // At natural size the picture ends at x = 169. The sample at x = 190 is still inside the
    // region and stays grey, although a colour and a gradient are set.
    ExpectSamples({{50, 30, Red}, {190, 60, Grey}}, "a picture draws no background");
}

// One row of the picture table: what to load and how its drawing differs. The last two fields turn
// the shared sample points into the values expected for that format.
struct TPictureCase {
    const char *Name;
    QString File;
    bool ClearQuadrant;   // the top-right quadrant is transparent where it is drawn
    int Short = 0;        // a metafile is played one pixel short of its destination (natural size: of its size - 1)
};

TEST_F(QvImageObjectTest, PicturesDrawFittedStretchedAndAtNaturalSizeWithPan)
{
    const std::vector<TPictureCase> pictures = {
        {"JPEG", Picture("quadrants.jpg", QuadrantImage()), false},
        {"PNG with alpha", [&] {
             // Clearing the alpha but keeping the green shows which of the two the loader uses.
             QImage image = QuadrantImage();
             for (int y = 0; y < 40; ++y)
                 for (int x = 80; x < 160; ++x)
                     image.setPixel(x, y, qRgba(0, 255, 0, 0));
             return Picture("quadrants.png", image);
         }(), false},   // read at 24 bits: the colour under the alpha shows
        {"32-bit BMP", Picture("quadrants.bmp", Bmp32WithClearQuadrant()), true},
        {"EMF", Picture("quadrants.emf", QuadrantEmf()), false, 1},
    };
    for (const TPictureCase &p : pictures) {
        SCOPED_TRACE(p.Name);
        // The shapes are shared by all formats, so the regions of the previous one must go first.
        Shapes.Clear();
        const int big = Region(200, 200);
        TQvImageObject object(&Shapes);
        object.SetPictureFile(p.File, true);
        ASSERT_TRUE(object.HasPicture());
        EXPECT_EQ(object.Info.PictureWidth, 160);
        EXPECT_EQ(object.Info.PictureHeight, 80);
        // Where the alpha counts, the canvas shows through in this quadrant.
        const QRgb topRight = p.ClearQuadrant ? Grey : Green;

        // Fitted: 200 x 100 at the top of the 200 x 200 region.
        Canvas.fill(Grey);
        // The fitted picture covers x 10 to 209 and y 10 to 109, half the height of the region, so
        // (100, 160) must stay grey.
        object.SetStretchMode(stProportional);
        DrawInto(object, big);
        // The last column and row are the picture's too (no seam of another colour at the edges).
        ExpectSamples({{60, 35, Red}, {160, 35, topRight}, {60, 85, Blue}, {160, 85, Yellow}, {100, 160, Grey},
                       {5, 5, Grey}, {209 - p.Short, 109 - p.Short, Yellow}, {10, 10, Red}, {209, 111, Grey}},
                      "fitted");

        // Stretched over the whole region.
        Canvas.fill(Grey);
        object.SetStretchMode(stStretch);
        DrawInto(object, big);
        // The picture is stretched to 200 x 200, so it fills the region to its last pixel at (209,
        // 209) and leaves (210, 209) alone.
        ExpectSamples({{60, 60, Red}, {160, 60, topRight}, {60, 160, Blue}, {160, 160, Yellow}, {215, 100, Grey},
                       {209 - p.Short, 209 - p.Short, Yellow}, {210, 209, Grey}},
                      "stretched");

        // Natural size in a larger region: 160 x 80 at its top-left.
        Canvas.fill(Grey);
        object.SetStretchMode(stNatural);
        DrawInto(object, big);
        // The picture ends at (169, 89). The corner sample stays one pixel inside, and one more
        // for a metafile.
        ExpectSamples({{50, 30, Red}, {130, 30, topRight}, {50, 70, Blue}, {130, 70, Yellow}, {190, 150, Grey},
                       {100, 120, Grey}, {168 - p.Short, 88 - p.Short, Yellow}, {172, 50, Grey}},
                      "natural");

        // Natural size in a smaller region, panned to the middle of the picture.
        Shapes.Clear();
        // This region is smaller than the picture by 60 across and 20 down, which are the limits
        // of the pan. The new pan of (-40, -20) thus reaches the bottom limit but not the right
        // one.
        const int small = Region(100, 60);
        Canvas.fill(Grey);
        {
            // The inner scope closes this device context before the canvas is filled and drawn on
            // again.
            TDc dc(&Canvas);
            ASSERT_TRUE(object.PanImage(dc, ProgramRenderContext(), -40, -20));
        }
        EXPECT_EQ(object.Info.PanX, -40);
        EXPECT_EQ(object.Info.PanY, -20);
        // Panning may have drawn already; clearing the canvas makes sure that the samples show
        // only what Draw does with the stored pan.
        Canvas.fill(Grey);
        DrawInto(object, small);
        // The quadrant borders move to x = 10 - 40 + 80 = 50 and y = 10 - 20 + 40 = 30. The last
        // pixel of the region, (109, 69), shows picture pixel (139, 79), and nothing may be
        // painted outside it.
        ExpectSamples({{30, 20, Red}, {80, 20, topRight}, {30, 55, Blue}, {80, 55, Yellow}, {120, 40, Grey},
                       {50, 80, Grey}, {109, 69 - 2 * p.Short, Yellow}, {110, 69, Grey}},
                      "natural with pan");
    }
}

TEST_F(QvImageObjectTest, ThirtyTwoBitPictureIsCopiedOpaquelyWhilePannedAndIntoTheRenderBackground)
{
    const int r = Region(200, 200);
    TQvImageObject object(&Shapes);
    object.SetPictureFile(Picture("quadrants.bmp", Bmp32WithClearQuadrant()), true);
    ASSERT_TRUE(object.Is32BitPicture());
    object.SetStretchMode(stNatural);
    // Pass 6 copies the pixels without regard to alpha, so the clear quadrant shows its green.
    DrawInto(object, r, 6);
    ExpectSamples({{50, 30, Red}, {130, 30, Green}}, "pass 6");

    // Rendering into the render background: only the opaque pixels land on it.
    TBitmapSmart background;
    ASSERT_TRUE(background.Allocate(300, 300, 24));
    // White is none of the quadrant colours, so a pixel that was left out can be recognised.
    background.Fill(0xFFFFFF);
    // This is a copy of the program's context, so the background set on it applies to this drawing
    // only. The context keeps a pointer, so the bitmap must outlive the drawing.
    TRenderContext rendering = ProgramRenderContext();
    rendering.Background = &background;
    {
        auto dc = background.CreateDC();
        object.Draw(dc->Dc(), rendering, r, 0, 0);
        // The device context is given back before the pixels are read.
        background.DeleteDC(dc);
    }
    auto at = [&](int x, int y) {
        // At 24 bits a pixel takes three bytes in the order blue, green, red, so the bytes are
        // swapped for qRgb.
        const uchar *p = background.Bitmap.Row(y) + 3 * x;
        return qRgb(p[2], p[1], p[0]);
    };
    EXPECT_TRUE(Near(at(50, 30), Red)) << Hex(at(50, 30));
    EXPECT_TRUE(Near(at(130, 30), 0xFFFFFFFF)) << Hex(at(130, 30));
    EXPECT_TRUE(Near(at(130, 70), Yellow)) << Hex(at(130, 70));
}

TEST_F(QvImageObjectTest, RotatedFramesAlignTheFittedPictureToTheirOwnTop)
{
    // 160 x 80 fitted into 250 x 100 is 200 x 100: at the left for rotation 0, at the right for 90.
    const int r = Region(250, 100);
    TQvImageObject object(&Shapes);
    object.SetPictureFile(Picture("q.png", QuadrantImage()), true);
    object.SetStretchMode(stProportional);
    DrawInto(object, r);
    // The picture covers x 10 to 209 with its colour border at 110. The sample at 230 is in the
    // region but beside the picture.
    ExpectSamples({{30, 50, Red}, {180, 50, Green}, {230, 50, Grey}}, "rotation 0");
    Canvas.fill(Grey);
    {
        TDc dc(&Canvas);
        object.Draw(dc, ProgramRenderContext(), r, 90, 0);
    }
    // Aligned to the right, the picture starts 250 - 200 = 50 further on and covers 60 to 259 with
    // its border at 160. What was beside the picture on the right is now on the left.
    ExpectSamples({{30, 50, Grey}, {80, 50, Red}, {230, 50, Green}}, "rotation 90");

    // Turning the picture for a rotated frame swaps its size; a half turn keeps it.
    object.RotateImage(90, 0);
    EXPECT_EQ(object.Info.PictureWidth, 80);
    EXPECT_EQ(object.Info.PictureHeight, 160);
    // The pixels themselves are turned, not just the stored size; the two must agree.
    EXPECT_EQ(object.Info.Raster->GetWidth(), 80);
    // Turns add up: the half turn applies to the picture as it stands, so its width stays 80 and
    // does not return to 160.
    object.RotateImage(180, 0);
    EXPECT_EQ(object.Info.PictureWidth, 80);
}

TEST_F(QvImageObjectTest, EditCopyNamesANewFileInTheEditFolder)
{
    Region(200, 100);
    TQvImageObject object(&Shapes);
    object.Colour = 0x123456;
    object.GradientOn = 1;
    object.GradientAngle = 20;
    // No such file exists, so there is no extension of a real picture to keep and the new name
    // gets .jpg.
    object.SetPictureFile(Folder.File("missing.png"), false);
    int32_t colour = 0;
    TGradientBlock gradient;
    QString fileName;
    // The call hands out the old background and file name through its arguments and then points
    // the object to a new file in the edit folder. Callers need the handed-out name to find the
    // picture they started from.
    object.PrepareEditCopy(colour, gradient, fileName, false);
    EXPECT_EQ(colour, 0x123456);
    EXPECT_EQ(gradient.On, 1);
    EXPECT_EQ(gradient.Angle, 20);
    EXPECT_EQ(fileName, Folder.File("missing.png"));
    EXPECT_TRUE(object.GetPictureFile().startsWith(Folder.Path() + "work/edit/"));
    EXPECT_TRUE(object.GetPictureFile().endsWith(".jpg"));
    // The mode changes as well, so a caller that wants the old one back must note it before the
    // call.
    EXPECT_EQ(object.Info.StretchMode, stProportional);
    EXPECT_TRUE(QDir(Folder.Path() + "work/edit").exists());

    // An existing 32-bit picture keeps its extension and hands over no background colour.
    object.SetPictureFile(Picture("q.bmp", Bmp32WithClearQuadrant()), true);
    object.PrepareEditCopy(colour, gradient, fileName, true);
    // The value -1 is no colour and tells the caller that the picture has its own transparency.
    EXPECT_EQ(colour, -1);
    EXPECT_EQ(fileName, Folder.File("q.bmp"));
    EXPECT_TRUE(object.GetPictureFile().endsWith(".bmp"));
}

TEST_F(QvImageObjectTest, MetafileWithRasterRecordsIsLoadedAsRaster)
{
    // The only drawing in this metafile is one bitmap copy covering its whole area.
    TEmfWriter writer(40, 20);
    QImage bits(40, 20, QImage::Format_RGB32);
    bits.fill(Qt::blue);
    writer.Dc().StretchDIBits(0, 0, 40, 20, 0, 0, 40, 20, bits, ropSrcCopy);
    const QString file = Picture("blit.emf", writer.Finish().SaveToBytes());
    Region(200, 100);
    TQvImageObject object(&Shapes);
    object.SetPictureFile(file, true);
    EXPECT_TRUE(object.Info.Raster != nullptr);
    // Exactly one of the two forms is kept. Code that draws or turns the picture must therefore go
    // by what was loaded and not by the file extension.
    EXPECT_FALSE(object.Info.Metafile);
    EXPECT_EQ(object.Info.PictureWidth, 40);
}

TEST_F(QvImageObjectTest, OutlinePassTurnsThePictureRegionIntoALineRegion)
{
    // The second-side kind is used to show that the change keeps the side: okImage2 becomes
    // okLine2.
    const int r = Region(200, 100, okImage2);
    TQvImageObject object(&Shapes);
    object.MarkOutlinePass(r, true);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okImage2);   // no outline shown: nothing changes
    object.ShowOutline = 1;
    object.MarkOutlinePass(r, true);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okLine2);
    // The first call changes the shared shape, so it must be followed by this one, or the region
    // would remain a line for later drawing.
    object.MarkOutlinePass(r, false);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okImage2);
}

TEST_F(QvImageObjectTest, AssignCopiesEverythingButThePicture)
{
    const int r = Region(200, 100);
    TQvImageObject source(&Shapes);
    source.SetPictureFile(Picture("a.png", QuadrantImage()), true);
    source.Info.PanX = -3;
    source.Info.FieldName = "Photo";
    source.ShowOutline = 1;
    source.Outline->LineWidth = 5;
    TQvImageObject copy(&Shapes);
    // Without the second argument only the name and the settings are taken, so the copy knows its
    // file but has nothing to draw.
    copy.Assign(source);
    EXPECT_FALSE(copy.HasPicture());
    EXPECT_EQ(copy.GetPictureFile(), source.GetPictureFile());
    EXPECT_EQ(copy.Info.PanX, -3);
    EXPECT_EQ(copy.GetFieldName(), "Photo");
    EXPECT_EQ(copy.Outline->LineWidth, 5);
    // With true the picture comes along too.
    copy.Assign(source, true);
    EXPECT_TRUE(copy.HasPicture());
    (void)r;
}

}   // namespace
