// The object base (kind-0 record, rotation of gradient angles, fill colours, region size) and
// the perforation line (record, drawing, dialog values).
#include "ObjectTestSupport.h"
#include "document/RenderContext.h"
#include "ShapeTestSupport.h"

#include "document/objects/AttribFormState.h"
#include "document/objects/QvGraphObject.h"
#include "document/objects/QvObject.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/MetafileRecorder.h"

#include <QImage>

namespace {

// Checks the base drawing object and the perforation line through three outlets: the bytes of
// their records, the shared shape store and recorded or rastered drawings. A typical test adds a
// region to Shapes, builds an object on that store, calls a loader, setter or drawing method, and
// compares the object's fields with the store's entries, since several setters must update both.
// The current shape and the program-wide shown side are further inputs that a test sets before the
// call depending on them. Later tests cover the properties dialog state, counted strings and the
// choice of class for a kind.
class QvObjectTest : public TObjectTest {};

TEST_F(QvObjectTest, KindZeroRecordCarriesItsPairUnchanged)
{
    TRecordBuffer in(TBytes().I16(-1).I16(300));
    TQvObject object(&Shapes);
    object.LoadFromFile(in.Device(), {}, lmOpen, 0);
    EXPECT_EQ(object.PairFirst, -1);
    EXPECT_EQ(object.PairSecond, 300);

    TRecordBuffer out;
    object.SaveToFile(out.Device(), {}, smEditor, 0);
    EXPECT_EQ(out.Bytes(), TBytes().I16(-1).I16(300).Bytes());

    // Assign carries over colour, gradient and side, but neither the record pair nor Rotation. The
    // preset 7 proves the pair is left alone, and Rotation stays 0 although the source holds 90.
    TQvObject target(&Shapes);
    target.PairFirst = 7;
    object.Colour = 0x123456;
    object.GradientOn = 1;
    object.GradientAngle = 45;
    object.GradientEndColour = 0xABCDEF;
    object.SecondSide = 1;
    object.Rotation = 90;
    target.Assign(object);
    EXPECT_EQ(target.PairFirst, 7);
    EXPECT_EQ(target.PairSecond, 0);
    EXPECT_EQ(target.Colour, 0x123456u);
    EXPECT_EQ(target.GradientOn, 1);
    EXPECT_EQ(target.GradientAngle, 45);
    EXPECT_EQ(target.GradientEndColour, 0xABCDEFu);
    EXPECT_EQ(target.SecondSide, 1);
    EXPECT_EQ(target.Rotation, 0);
}

TEST_F(QvObjectTest, ShortRecordThrows)
{
    // The first value takes two of the three bytes, so the second finds half of what it needs. The
    // load must throw instead of filling up the missing byte.
    TRecordBuffer in(TBytes().I16(5).I8(1));
    TQvObject object(&Shapes);
    EXPECT_THROW(object.LoadFromFile(in.Device(), {}, lmOpen, 0), EObjectRecordError);
}

TEST_F(QvObjectTest, RotateAngleCorrectsForTheFrameRotation)
{
    // The frame rotation is subtracted from the gradient angle and a negative result gets a full
    // turn added: 45 at rotation 90 gives -45, hence 315. The result may be 360 itself, as the row
    // for 270 at rotation 270 shows.
    struct {
        int rotation, angle, expected;
    } cases[] = {
        {0, 45, 45},   {0, 300, 300}, {90, 45, 315},  {90, 90, 0},    {90, 300, 210},
        {180, 45, 225}, {180, 180, 0}, {180, 300, 120}, {270, 45, 135}, {270, 270, 360},
        {270, 300, 30},
    };
    TQvObject object(&Shapes);
    for (const auto &c : cases) {
        object.SetDrawState(c.rotation, false);
        EXPECT_EQ(object.RotateAngle(c.angle), c.expected) << c.rotation << " " << c.angle;
    }
}

TEST_F(QvObjectTest, SetFillColorsSwitchesTheGradientByTheEndColour)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 100, 50, okImage);
    TQvObject object(&Shapes);
    // The start colour must reach both the object and the shape entry of the region; the end
    // colour is kept in the object.
    object.SetFillColors(r, 0x00FF00, 0x0000FF);
    EXPECT_EQ(object.GetColor(), 0x00FF00u);
    EXPECT_EQ(Shapes.Shapes[r].Colour, 0x00FF00);
    EXPECT_EQ(object.GradientOn, 1);
    EXPECT_EQ(object.GradientEndColour, 0x0000FFu);
    // An end colour of -1 means no gradient. It clears the switch but keeps the former end colour,
    // so -1 never lands in GradientEndColour.
    object.SetFillColors(r, 0x111111, -1);
    EXPECT_EQ(object.GradientOn, 0);
    EXPECT_EQ(object.GradientEndColour, 0x0000FFu);
}

TEST_F(QvObjectTest, SetObjectTypeSetsTheSideAndClearsOutsetsOfNonTexts)
{
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 100, 50);
    // The outset is set before either type change, so that the text kind can be seen to keep the
    // 12 and the image kind to clear it.
    Shapes.Outsets[r] = 12;
    TQvObject object(&Shapes);
    object.SetObjectType(okText2, r);
    EXPECT_EQ(object.SecondSide, 1);
    EXPECT_EQ(Shapes.Outsets[r], 12);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okText2);
    object.SetObjectType(okImage, r);
    EXPECT_EQ(object.SecondSide, 0);
    EXPECT_EQ(Shapes.Outsets[r], 0);
    EXPECT_EQ(Shapes.Shapes[r].ObjectKind, okImage);
}

TEST_F(QvObjectTest, RegionSizeAndOriginAreTheBoundingBox)
{
    const int r = AddSpecShape(Shapes, skRectangle, 20, 30, 100, 50);
    TQvObject object(&Shapes);
    int w = 0, h = 0;
    object.GetRegionSize(r, w, h);
    double left = 0, top = 0;
    object.GetRegionOrigin(r, left, top);
    // y grows downwards here, so the height is lower-left y minus upper-right y, and the origin
    // takes its left from one corner and its top from the other.
    const TShapePoint ll = Shapes.LowerLeft(r, true), ur = Shapes.UpperRight(r, true);
    EXPECT_EQ(w, ur.x - ll.x);
    EXPECT_EQ(h, ll.y - ur.y);
    // The comparisons with the corners would also hold for an empty box; these loose bounds make
    // sure the 100 x 50 rectangle was really measured.
    EXPECT_GT(w, 90);
    EXPECT_GT(h, 40);
    EXPECT_EQ(left, ll.x);
    EXPECT_EQ(top, ur.y);
    // GetSize takes no region and measures the current shape, so that must be set first.
    Shapes.CurrentShape = r;
    int cw = 0, ch = 0;
    object.GetSize(cw, ch);
    EXPECT_EQ(cw, w);
    EXPECT_EQ(ch, h);
    object.GetRegionSize(5, w, h);   // no such region
    EXPECT_EQ(w, 0);
}

TEST_F(QvObjectTest, LineRecordReadsAndWritesItsNineBytes)
{
    // Colour and width take four bytes each and the type one, in this order, which makes nine.
    const QByteArray bytes = TBytes().I32(0x0000FF).I32(3).I8(7);
    TRecordBuffer in(bytes);
    TQvGraphObject line(&Shapes);
    line.LoadFromFile(in.Device(), {}, lmOpen, 0);
    EXPECT_EQ(line.Colour, 0x0000FFu);
    EXPECT_EQ(line.LineWidth, 3);
    EXPECT_EQ(line.LineType, 7);
    TRecordBuffer out;
    line.SaveToFile(out.Device(), {}, smEditor, 0);
    EXPECT_EQ(out.Bytes(), bytes);

    TQvGraphObject copy(&Shapes);
    copy.Assign(line);
    EXPECT_EQ(copy.LineWidth, 3);
    EXPECT_EQ(copy.LineType, 7);
    EXPECT_EQ(copy.Colour, 0x0000FFu);
}

// The pens a drawing creates, read from the records of a recording context.
std::vector<int> PenWidthsDrawn(TQvGraphObject &line, int region, int pass)
{
    TEmfWriter recorder(600, 400);
    line.Draw(recorder.Dc(), ProgramRenderContext(), region, 0, pass);
    // The recording is closed before its records are read, so the list holds the whole drawing.
    const TEnhMetafile m = recorder.Finish();
    std::vector<int> widths;
    // In a pen creation record the width follows type, size, handle and style, four bytes each,
    // hence offset 16. Extended pens use another record type and would not be counted.
    for (const TEmfRecord &r : m.Records())
        if (r.Type() == emrCreatePen)
            widths.push_back(r.I32(16));
    return widths;
}

TEST_F(QvObjectTest, LineDrawsWithTheZoomedWidthOnItsSideOnly)
{
    const int r = AddSpecShape(Shapes, skRectangle, 20, 20, 200, 100, okLine);
    TQvGraphObject line(&Shapes);
    line.LineWidth = 3;
    Shapes.Zoom = 0.5;
    EXPECT_EQ(PenWidthsDrawn(line, r, 0), std::vector<int>{2});   // 1.5 rounds to even
    // The line belongs to pass 0; passes 2 and 3 must leave it out, or it would be drawn again.
    EXPECT_TRUE(PenWidthsDrawn(line, r, 2).empty());
    EXPECT_TRUE(PenWidthsDrawn(line, r, 3).empty());
    line.LineWidth = 0;
    EXPECT_TRUE(PenWidthsDrawn(line, r, 0).empty());

    // The width is restored first, so that the missing pen below is due to the side and not to a
    // zero width.
    line.LineWidth = 3;
    Shapes.Shapes[r].ObjectKind = okLine2;
    EXPECT_TRUE(PenWidthsDrawn(line, r, 0).empty());
    TessaroGlobals().SecondSideShown = 1;
    EXPECT_EQ(PenWidthsDrawn(line, r, 0), std::vector<int>{2});
}

TEST_F(QvObjectTest, LineDrawsSolidOrDashedOnARaster)
{
    const int r = AddSpecShape(Shapes, skLine, 10, 50, 300, 0, okLine);
    QImage solid(400, 100, QImage::Format_RGB32), dashed(400, 100, QImage::Format_RGB32);
    solid.fill(Qt::white);
    dashed.fill(Qt::white);
    TQvGraphObject line(&Shapes);
    {
        // The block ends the drawing context before the pixels are counted.
        TDc dc(&solid);
        line.Draw(dc, ProgramRenderContext(), r, 0, 0);
    }
    line.LineType = 7;   // any type but 0 is dashed
    {
        TDc dc(&dashed);
        line.Draw(dc, ProgramRenderContext(), r, 0, 0);
    }
    // Counts black pixels over the whole image, masking off the top byte, which holds no colour in
    // this format.
    auto blackAlong = [&](const QImage &img) {
        int n = 0;
        for (int x = 0; x < 400; ++x)
            for (int y = 0; y < 100; ++y)
                n += (img.pixel(x, y) & 0xFFFFFF) == 0;
        return n;
    };
    const int s = blackAlong(solid), d = blackAlong(dashed);
    // The bounds leave room for pen width and dash pattern: with 300 black pixels in the solid
    // line, the dashed one must have between 51 and 269.
    EXPECT_GT(s, 250);
    EXPECT_GT(d, 50);
    EXPECT_LT(d, s * 9 / 10);
}

TEST_F(QvObjectTest, LineDialogValuesGoBothWays)
{
    const int r = AddSpecShape(Shapes, skLine, 10, 50, 300, 0, okLine);
    Shapes.CurrentShape = r;
    TQvGraphObject line(&Shapes);
    line.Colour = 0x0000FF;
    line.LineWidth = 4;
    line.LineType = 7;
    TAttribFormState dialog;
    // Both values start out different from what a plain overwrite or no write would leave: the
    // selection shows that type 7 is not copied, the flag that it is cleared.
    dialog.ComboBoxLineType = 1;
    bool fromDb = true;
    line.ToPropertiesDialog(dialog, 0, fromDb);
    EXPECT_EQ(dialog.SelectedType(), otPerforatingLine);
    EXPECT_EQ(dialog.LabelLineColor, 0x0000FFu);
    EXPECT_EQ(dialog.EditLineThick.Value(), 4);
    EXPECT_EQ(dialog.ComboBoxLineType, 1);   // type 7 leaves the selection alone
    EXPECT_FALSE(fromDb);

    dialog.EditLineThick.SetValue(40);   // the spin edit stops at 20
    dialog.LabelLineColor = 0x00FF00;
    // Reading the dialog back also updates the width in the current shape's entry, so object and
    // store stay equal.
    line.FromPropertiesDialog(dialog, false);
    EXPECT_EQ(line.LineWidth, 20);
    EXPECT_EQ(line.LineType, 1);
    EXPECT_EQ(line.Colour, 0x00FF00u);
    EXPECT_EQ(Shapes.Shapes[r].LineWidth, 20);
    // With no selection the line keeps its former type instead of storing -1.
    dialog.ComboBoxLineType = -1;
    line.FromPropertiesDialog(dialog, false);
    EXPECT_EQ(line.LineType, 1);
}

TEST_F(QvObjectTest, DialogTypeListFollowsTypeCodes)
{
    // Built with true, the list leaves out the contour and starts at the perforating line.
    // Constant text therefore sits at index 1, and TypeOffset bridges list index and type code.
    TAttribFormState fixed(true);
    EXPECT_EQ(fixed.TypeOffset, 1);
    fixed.SelectType(otConstantText);
    EXPECT_EQ(fixed.TypeIndex, 1);
    EXPECT_EQ(fixed.SelectedType(), otConstantText);

    TAttribFormState dialog;
    dialog.MemoFont.Name = QStringLiteral("Arial");
    dialog.MemoFont.Size = 30;
    dialog.SelectType(otConstantText);   // flag clear: font kept, flag set
    EXPECT_EQ(dialog.MemoFont.Name, QStringLiteral("Arial"));
    EXPECT_TRUE(dialog.FontResetFlag);
    dialog.SelectType(otDatabaseText);   // flag set: face and size reset
    EXPECT_EQ(dialog.MemoFont.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(dialog.MemoFont.Size, 12);

    dialog.SelectType(otConstantImage);
    // A line shape does not offer the constant image, so the selection falls back to the contour.
    dialog.SetShapeKind(skLine);
    EXPECT_EQ(dialog.TypeEntries.size(), 5u);
    EXPECT_EQ(dialog.SelectedType(), otContour);

    TChoiceState combo;
    combo.Items = {QStringLiteral("Name"), QStringLiteral("City")};
    // Names match regardless of case. One that is not found selects the first entry, index 0, and
    // not -1.
    TAttribFormState::SelectComboItem(QStringLiteral("CITY"), combo);
    EXPECT_EQ(combo.ItemIndex, 1);
    TAttribFormState::SelectComboItem(QStringLiteral("Street"), combo);
    EXPECT_EQ(combo.ItemIndex, 0);
}

TEST(ObjectRecordTest, CountedStringsRefuseLengthsTheFileCannotHold)
{
    // Five bytes follow the count, so 6 is the nearest length that must fail; the others cover
    // negative counts and the largest 32-bit one.
    for (const qint64 n : {qint64(-1), qint64(-2147483647 - 1), qint64(2147483647), qint64(6)}) {
        TRecordBuffer in(TBytes().I32(n).Raw("abcde"));
        TObjectReader reader(in.Device());
        EXPECT_THROW(reader.CountedString(), EObjectRecordError) << n;
    }
    // Strings stand back to back, so each read must stop exactly where the next count begins, even
    // after an empty one. The last two bytes are UTF-8 for the single character U+0416.
    TRecordBuffer in(TBytes().Str("abc").Str("").Str("\xd0\x96"));
    TObjectReader reader(in.Device());
    EXPECT_EQ(reader.CountedString(), QStringLiteral("abc"));
    EXPECT_EQ(reader.CountedString(), QString());
    EXPECT_EQ(reader.CountedString(), QString(QChar(0x416)));
}

}   // namespace

namespace {

TEST(AttribFormStateTest, DatabaseFieldsFillBothListsAndOfferTheirTypes)
{
    // The middle number sorts the fields: 0 goes to the text lists, 1 to the picture lists, and 7
    // to neither. Each value list runs parallel to its names.
    const std::vector<TDialogDatabaseField> fields = {
        {"Name", 0, "Ann"}, {"Photo", 1, "ann.jpg"}, {"City", 0, "Oslo"}, {"Other", 7, "x"}};
    TAttribFormState dialog(true);
    dialog.RemoveDatabaseTypes();
    EXPECT_EQ(dialog.TypeEntries, (std::vector<int>{otPerforatingLine, otConstantText, otConstantImage}));
    dialog.SetDatabaseFields(QStringLiteral("clients"), fields, true);
    EXPECT_EQ(dialog.ComboBoxTextDB.Items, (QStringList{"Name", "City"}));
    EXPECT_EQ(dialog.TextValues, (QStringList{"Ann", "Oslo"}));
    EXPECT_EQ(dialog.ComboBoxImageDB.Items, (QStringList{"Photo"}));
    EXPECT_EQ(dialog.PictureValues, (QStringList{"ann.jpg"}));
    EXPECT_EQ(dialog.ComboBoxTextDB.ItemIndex, 0);
    EXPECT_EQ(dialog.GroupBoxDBCaption, QStringLiteral("Field of Data Base : \"clients\""));
    EXPECT_EQ(dialog.TypeEntries.back(), otDatabaseImage);

    TAttribFormState line;
    line.SetShapeKind(skLine);
    line.RemoveDatabaseTypes();
    // Here the text values are the field names instead of their contents, the picture list holds
    // one empty entry, and the line shape gains the database text type but no database image.
    line.SetDatabaseFields(QStringLiteral("clients"), fields, false);
    EXPECT_EQ(line.TextValues, (QStringList{"Name", "City"}));
    EXPECT_EQ(line.PictureValues, (QStringList{""}));
    EXPECT_EQ(line.TypeEntries, (std::vector<int>{otContour, otPerforatingLine, otConstantText, otDatabaseText}));
}

}   // namespace

#include "document/objects/ObjectFactory.h"
#include "document/objects/QvCalendarObject.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"

namespace {

TEST(ObjectFactoryTest, EveryKnownKindHasItsClassAndUnknownKindsNone)
{
    TBezierShapes shapes;
    // Comparing typeid demands the exact class, where a cast would also accept a derived one. The
    // null test comes first because typeid on a null pointer's target throws.
    auto is = [&](uint8_t kind, auto *sample) {
        const std::unique_ptr<TQvObject> object = CreateObjectForKind(kind, &shapes);
        return object && typeid(*object) == typeid(*sample);
    };
    TQvObject contour(&shapes);
    TQvGraphObject line(&shapes);
    TQvTextObject text(&shapes);
    TQvImageObject picture(&shapes);
    TQvCalendarObject calendar(&shapes);
    EXPECT_TRUE(is(okContour, &contour));
    EXPECT_TRUE(is(okLine, &line));
    EXPECT_TRUE(is(okLine2, &line));
    EXPECT_TRUE(is(okText, &text));
    EXPECT_TRUE(is(okText2, &text));
    EXPECT_TRUE(is(okImage, &picture));
    EXPECT_TRUE(is(okImage2, &picture));
    EXPECT_TRUE(is(okCalendar, &calendar));
    EXPECT_TRUE(is(okCalendar2, &calendar));
    // The kinds are held as int so that a failure message prints a number and not a character; the
    // cast happens at the call. An unknown kind yields null, which callers have to check.
    for (const int kind : {9, 10, 127, 255})
        EXPECT_EQ(CreateObjectForKind(uint8_t(kind), &shapes), nullptr) << kind;
}

}   // namespace
