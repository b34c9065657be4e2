// The text object: its record with and without the optional blocks, database texts, the dialog
// values, and the three layouts as a recording context sees them.
#include "ObjectTestSupport.h"
#include "document/RenderContext.h"
#include "ShapeTestSupport.h"
#include "TextRecording.h"

#include "document/objects/AttribFormState.h"
#include "document/objects/QvTextObject.h"
#include "document/objects/TextLayout.h"
#include "platform/gdi/Dc.h"

#include <cmath>

namespace {

// The defaults describe a record with the shadow, outline and mode blocks all present, so a test
// changes only the part it is about. Colours are 0xBBGGRR: 0x0000FF is red.
struct TTextRecordParts {
    bool shadow = true, outline = true, mode = true;
    int style = 3;
    int modeValue = 1;
    qint64 colour = 0x0000FF, size = 14, alignment = 1;
    QByteArray font = "Arial";
    int fromDb = 0;
    QByteArray text = "Hello\r\nworld";
};

// Writes the style byte, the optional blocks, then the fixed tail, in the order LoadFromFile takes
// them. Each block opens with a negative tag, while the colour that follows them is positive in
// these tests, so the two can be told apart.
QByteArray TextRecord(const TTextRecordParts &p)
{
    TBytes b;
    b.I8(p.style);
    // Tag, length, payload: 1 + 1 + 2 + 4 + 4 bytes make the length of 12, and the whole block
    // takes 20 bytes. The offsets in the damage test count on this.
    if (p.shadow)
        b.I32(-1).I32(12).I8(1).I8(0).I16(4).I32(45).I32(0x112233);
    if (p.outline)
        b.I32(-2).I32(12).I32(2).I32(0x445566).I32(0);
    // This block has no length between its tag and its value, so it takes 8 bytes.
    if (p.mode)
        b.I32(-3).I32(p.modeValue);
    b.I32(p.colour).I32(p.size).I32(p.alignment).Str(p.font).I8(p.fromDb).Str(p.text);
    return b;
}

class QvTextObjectTest : public TObjectTest {
protected:
    // Draws into a fresh metafile and reads the text outputs back in drawing order, so a test can
    // draw the same object repeatedly without seeing earlier output. An empty result means no text
    // was drawn.
    std::vector<TRecordedText> DrawRecorded(TQvTextObject &text, int region, int pass = 0)
    {
        TEmfWriter recorder(800, 600);
        recorder.Dc().SetBkMode(bmTransparent);
        text.Draw(recorder.Dc(), ProgramRenderContext(), region, 0, pass);
        return RecordedTexts(recorder.Finish());
    }
};

TEST_F(QvTextObjectTest, FullRecordReadsAndWritesByteForByte)
{
    const QByteArray bytes = TextRecord({});
    const int r = AddSpecShape(Shapes, skRectangle, 10, 10, 200, 100, okText);
    TRecordBuffer in(bytes);
    TQvTextObject text(&Shapes);
    text.LoadFromFile(in.Device(), {}, lmOpen, r);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(text.Info.Style, 3);
    EXPECT_EQ(text.Info.Shadow, (TQvTextShadow{1, 0, 4, 45, 0x112233}));
    EXPECT_EQ(text.Info.Outline, (TQvTextOutline{2, 0x445566, 0}));
    EXPECT_EQ(text.TextOutMode, 1);
    EXPECT_EQ(text.Colour, 0x0000FFu);
    EXPECT_EQ(text.GetFontSize(), 14);
    EXPECT_EQ(text.GetAlignment(), 1);
    EXPECT_EQ(text.Info.FontName, QStringLiteral("Arial"));
    EXPECT_EQ(text.GetText(), QStringLiteral("Hello\r\nworld"));
    EXPECT_FALSE(text.IsFromDatabase());
    EXPECT_EQ(Shapes.Outsets[r], -1);   // a rectangle text in lines

    TRecordBuffer out;
    text.SaveToFile(out.Device(), {}, smEditor, r);
    // Comparing the whole record catches a change of field order or width even when reading and
    // writing were changed together and still agree with each other.
    EXPECT_EQ(out.Bytes(), bytes);
}

TEST_F(QvTextObjectTest, MissingBlocksGiveTheirDefaults)
{
    struct {
        bool shadow, outline, mode;
    } cases[] = {{false, true, true}, {true, false, true}, {true, true, false}, {false, false, false}};
    for (const auto &c : cases) {
        TTextRecordParts parts;
        parts.shadow = c.shadow;
        parts.outline = c.outline;
        parts.mode = c.mode;
        // Alignment -1 runs the text along the outline instead of in lines, which is why the
        // outset checked below is the font size and not -1.
        parts.alignment = -1;
        const int r = AddSpecShape(Shapes, skEllipse, 10, 10, 200, 100, okText);
        TRecordBuffer in(TextRecord(parts));
        TQvTextObject text(&Shapes);
        // No record here holds 7, so it shows how the blocks differ: a missing shadow or outline
        // block gives fixed defaults, a missing mode block leaves TextOutMode as it was.
        text.TextOutMode = 7;
        text.LoadFromFile(in.Device(), {}, lmOpen, r);
        EXPECT_TRUE(in.AtEnd());
        const TQvTextShadow shadow = c.shadow ? TQvTextShadow{1, 0, 4, 45, 0x112233} : TQvTextShadow{0, 0, 1, 0, 0x808080};
        const TQvTextOutline outline = c.outline ? TQvTextOutline{2, 0x445566, 0} : TQvTextOutline{0, 0x00FF00, 0};
        EXPECT_EQ(text.Info.Shadow, shadow);
        EXPECT_EQ(text.Info.Outline, outline);
        EXPECT_EQ(text.TextOutMode, c.mode ? 1 : 7);
        EXPECT_EQ(text.Colour, 0x0000FFu);
        EXPECT_EQ(Shapes.Outsets[r], 14);   // along the outline: the font size

        // Writers always write every block.
        TRecordBuffer out;
        text.SaveToFile(out.Device(), {}, smEditor, r);
        TTextRecordParts all = parts;
        all.shadow = all.outline = all.mode = true;
        TRecordBuffer again(out.Bytes());
        // This object is not given the 7 by hand, so where the mode block was missing, an equal
        // TextOutMode has come through the bytes just written.
        TQvTextObject reread(&Shapes);
        reread.LoadFromFile(again.Device(), {}, lmOpen, r);
        EXPECT_EQ(reread.Info, text.Info);
        EXPECT_EQ(reread.TextOutMode, text.TextOutMode);
    }
}

TEST_F(QvTextObjectTest, DatabaseTextSplitsAtTheSeparator)
{
    // The first "/:/" divides field name from text, and later ones belong to the text: "A/:/b/:/c"
    // gives "A" and "b/:/c". Without a separator the whole string is the field name and the text
    // is empty.
    struct {
        QByteArray stored;
        QString field, text;
    } cases[] = {
        {"City/:/Berlin", "City", "Berlin"},
        {"City", "City", ""},
        {"A/:/b/:/c", "A", "b/:/c"},
        {"/:/", "", ""},
    };
    for (const auto &c : cases) {
        TTextRecordParts parts;
        parts.fromDb = 1;
        parts.text = c.stored;
        const QByteArray bytes = TextRecord(parts);
        TRecordBuffer in(bytes);
        TQvTextObject text(&Shapes);
        // The read belongs to no shape here; -1 lies outside the shape lists, so no outset may be
        // stored for it.
        text.LoadFromFile(in.Device(), {}, lmOpen, -1);
        EXPECT_TRUE(text.IsFromDatabase());
        EXPECT_EQ(text.GetFieldName(), c.field) << c.stored.constData();
        EXPECT_EQ(text.GetText(), c.text) << c.stored.constData();
        TRecordBuffer out;
        text.SaveToFile(out.Device(), {}, smEditor, -1);
        // A bare "City" and "City/:/" give the same field and the same empty text, so the byte
        // comparison is kept to stored texts that hold the separator.
        if (c.stored.contains("/:/")) {
            EXPECT_EQ(out.Bytes(), bytes);
        }
        text.ClearDatabaseField();
        EXPECT_FALSE(text.IsFromDatabase());
        EXPECT_TRUE(text.GetFieldName().isEmpty());
    }
}

// Loading is all or nothing: a record that fails at any point throws EObjectRecordError and must
// not leave a half-filled object behind.
TEST_F(QvTextObjectTest, DamagedRecordsThrowAndLeaveTheObjectAlone)
{
    const QByteArray good = TextRecord({});
    QByteArray wrongBlock = good;
    // Byte 0 is the style and bytes 1 to 4 the tag, so byte 5 is the low byte of the block length.
    wrongBlock[5] = 13;   // shadow block length 13
    TTextRecordParts negative;
    // An empty font name has a length of four zero bytes, so changing the top byte alone is enough
    // to damage it.
    negative.font = "";
    QByteArray negativeLength = TextRecord(negative);
    // Style 1, shadow 20, outline 20, mode 8, then colour, size and alignment 12: the length of
    // the font name starts at byte 61. A change in the record layout must be carried over here.
    const int fontLengthAt = 1 + 20 + 20 + 8 + 12;
    // The sign bit makes the length negative.
    negativeLength[fontLengthAt + 3] = char(0x80);
    QByteArray hugeLength = TextRecord(negative);
    // Here the length stays positive but becomes 0x7F000000, far more than the record holds, so a
    // test for negative lengths alone would let it through.
    hugeLength[fontLengthAt + 3] = char(0x7F);
    const QByteArray cases[] = {good.left(good.size() - 1), good.left(3), wrongBlock, negativeLength, hugeLength,
                                TBytes().I8(0).I32(-1).I32(-12).Bytes()};
    for (const QByteArray &bytes : cases) {
        TRecordBuffer in(bytes);
        TQvTextObject text(&Shapes);
        text.SetText(QStringLiteral("kept"));
        EXPECT_THROW(text.LoadFromFile(in.Device(), {}, lmOpen, -1), EObjectRecordError);
        EXPECT_EQ(text.GetText(), QStringLiteral("kept"));
        // The record that is one byte short fails in its last string, after a complete shadow
        // block. An untouched shadow therefore shows that values are not stored as they are read.
        EXPECT_EQ(text.Info.Shadow, TQvTextShadow());
    }
}

TEST_F(QvTextObjectTest, DialogValuesGoBothWays)
{
    const int r = AddSpecShape(Shapes, skEllipse, 10, 10, 200, 100, okText);
    // The dialog calls are not passed r, so the shape whose outset they change has to be made
    // current first.
    Shapes.CurrentShape = r;
    TRecordBuffer in(TextRecord({}));
    TQvTextObject text(&Shapes);
    text.LoadFromFile(in.Device(), {}, lmOpen, r);

    TAttribFormState dialog;
    // The file name and the flag start with values that are wrong for a constant text, so the
    // checks show that both are overwritten and not merely left alone.
    dialog.ImageFileedit = QStringLiteral("x.bmp");
    bool fromDb = true;
    text.ToPropertiesDialog(dialog, 0, fromDb);
    EXPECT_FALSE(fromDb);
    EXPECT_TRUE(dialog.ImageFileedit.isEmpty());
    EXPECT_EQ(dialog.CheckStretch, 0);
    EXPECT_EQ(dialog.MemoFont, (TDialogFont{QStringLiteral("Arial"), 14, 0x0000FF, 3, 1}));
    // Both groups show the alignment plus one, so 1 becomes item 2, and item 0 stands for -1,
    // along the outline.
    EXPECT_EQ(dialog.GroupAlignMent.ItemIndex, 2);
    EXPECT_EQ(dialog.GroupStartPoint.ItemIndex, 2);
    EXPECT_TRUE(dialog.m_groupTextOut.Visible);
    EXPECT_EQ(dialog.m_groupTextOut.ItemIndex, 1);
    EXPECT_EQ(dialog.MemoText, QStringLiteral("Hello\r\nworld"));
    EXPECT_TRUE(dialog.CheckShadow);
    EXPECT_EQ(dialog.EditDistShadow.Value(), 4);
    EXPECT_EQ(dialog.EditAngle.Value(), 45);
    EXPECT_EQ(dialog.EditTextOuter.Value(), 2);
    EXPECT_EQ(dialog.SelectedType(), otConstantText);

    // Back from the dialog as a database text; the ellipse takes the starting point.
    dialog.ComboBoxTextDB.Items = {QStringLiteral("Name"), QStringLiteral("City")};
    // The values run parallel to the field names: item 1 picks "City" from one list and "Oslo"
    // from the other.
    dialog.TextValues = {QStringLiteral("Ann"), QStringLiteral("Oslo")};
    dialog.ComboBoxTextDB.ItemIndex = 1;
    dialog.GroupStartPoint.ItemIndex = 0;
    dialog.CheckShadow = false;
    text.FromPropertiesDialog(dialog, true);
    EXPECT_TRUE(text.IsFromDatabase());
    EXPECT_EQ(text.GetFieldName(), QStringLiteral("City"));
    EXPECT_EQ(text.GetText(), QStringLiteral("Oslo"));
    EXPECT_EQ(text.GetAlignment(), -1);
    EXPECT_EQ(text.Info.Shadow.On, 0);
    // Starting point item 0 gives alignment -1, so the outset changes from the dialog too, to the
    // 14 points of the font.
    EXPECT_EQ(Shapes.Outsets[r], 14);

    TAttribFormState again;
    // The field is looked up without regard to case: the stored "City" finds "CITY" at item 1.
    again.ComboBoxTextDB.Items = {QStringLiteral("name"), QStringLiteral("CITY")};
    text.ToPropertiesDialog(again, 0, fromDb);
    EXPECT_TRUE(fromDb);
    EXPECT_EQ(again.ComboBoxTextDB.ItemIndex, 1);
    EXPECT_EQ(again.SelectedType(), otDatabaseText);
    EXPECT_TRUE(again.MemoText.isEmpty());

    // A rectangle takes the alignment group; a line region is always along its path.
    Shapes.Shapes[r].ShapeKind = skRectangle;   // only the kind matters here
    // Item 3 less one gives alignment 2. The outset falls back to -1 because the text stands in
    // lines again.
    again.GroupAlignMent.ItemIndex = 3;
    text.FromPropertiesDialog(again, false);
    EXPECT_EQ(text.GetAlignment(), 2);
    EXPECT_TRUE(text.GetFieldName().isEmpty());
    EXPECT_EQ(Shapes.Outsets[r], -1);
}

TEST(TextLayoutTest, SizesFollowTheDesignResolution)
{
    // The design has 150 pixels to the inch and a point is 1/72 inch: 12 x 150 / 72 = 25.
    EXPECT_EQ(TextHeightPixels(12), 25);
    EXPECT_EQ(TextHeightPixels(10), 21);   // 20.83
    // The measuring size goes from 96 to 150 dots per inch and is divided by the zoom: 12 x 150 /
    // 96 = 18.75, and 18.75 / 0.64 = 29.30. Both are rounded to whole points.
    EXPECT_EQ(MeasuringPointSize(12, 1.0), 19);   // 18.75
    EXPECT_EQ(MeasuringPointSize(12, 0.64), 29);  // 29.30
    // Angles in tenths of a degree are grouped in steps of 20 and rounded up: 21 gives 2, not 1. A
    // full turn keeps its own index, 180, and does not fall back to 0.
    EXPECT_EQ(RotatedFontIndex(0), 0);
    EXPECT_EQ(RotatedFontIndex(21), 2);
    EXPECT_EQ(RotatedFontIndex(3600), 180);
    // The spacing shrinks as the zoom grows and is below zero at 1.5, so code that uses it can't
    // take it for a positive distance.
    EXPECT_EQ(OutlineCharacterSpacing(0.64), 2.8);
    EXPECT_EQ(OutlineCharacterSpacing(0.8), 2.0);
    EXPECT_EQ(OutlineCharacterSpacing(1.0), 1.1);
    EXPECT_EQ(OutlineCharacterSpacing(1.5), -0.1);
}

TEST(TextLayoutTest, CutAndWrapByCharacterWidths)
{
    // A fixed width for each character keeps the expected cuts independent of installed fonts.
    const TTextWidth tenEach = [](const QString &s) { return 10 * int(s.size()); };
    // The cut keeps the shortest beginning that reaches the length, so it may overshoot: for 31,
    // "abc" is only 30 wide and a fourth character is added. Wrapping below never goes over unless
    // a single character is too wide.
    EXPECT_EQ(CutTextToLength(QStringLiteral("abcdef"), 30, tenEach), QStringLiteral("abc"));
    EXPECT_EQ(CutTextToLength(QStringLiteral("abcdef"), 31, tenEach), QStringLiteral("abcd"));
    EXPECT_EQ(CutTextToLength(QStringLiteral("abc"), 100, tenEach), QStringLiteral("abc"));

    // A line break at the end adds no empty line, but an empty line between two others is kept,
    // since it takes up height in the layout.
    EXPECT_EQ(SplitTextLines(QStringLiteral("  one \r\ntwo\r\n")), (QStringList{"one", "two"}));
    EXPECT_EQ(SplitTextLines(QStringLiteral("one\r\n\r\ntwo")), (QStringList{"one", "", "two"}));
    // A break at a blank drops the blanks around it; a word wider than the line is cut where it
    // stops fitting, at 45 after four characters of 10.
    EXPECT_EQ(WrapTextLines({"hello world"}, 80, tenEach), (QStringList{"hello", "world"}));
    EXPECT_EQ(WrapTextLines({"abcdefghij"}, 45, tenEach), (QStringList{"abcd", "efgh", "ij"}));
    EXPECT_EQ(WrapTextLines({"ab   cdefgh"}, 60, tenEach), (QStringList{"ab", "cdefgh"}));
    // Leading blanks are kept and are no place to break, or the first line would come out empty.
    EXPECT_EQ(WrapTextLines({"   abcdefgh"}, 40, tenEach), (QStringList{"   a", "bcde", "fgh"}));
    // Even when nothing fits, each line takes one character; otherwise the wrapping would never
    // get to the end of the text.
    EXPECT_EQ(WrapTextLines({"wide"}, 5, tenEach), (QStringList{"w", "i", "d", "e"}));
}

// The baseline of a line text in each direction, as the recording context receives it: the
// escapement of the font and the top-left point of the text cell, one text height (25 pixels
// at 12 points) to the upper side of the line's start.
TEST_F(QvTextObjectTest, LineTextStandsOnItsBaselineInEveryDirection)
{
    struct {
        int x1, y1, x2, y2;
        // For the line going right and down, the upper side lies along (1, -1), and 25 / sqrt(2)
        // is about 18, so the cell starts at (118, 82). The escapement counts counterclockwise in
        // tenths of a degree: 3150 is 45 degrees downwards.
        int escapement, x, y;
    } cases[] = {
        {100, 100, 300, 100, 3600, 100, 75},    // right (and down, dy = 0)
        {100, 100, 300, 300, 3150, 118, 82},    // right and down
        {100, 300, 300, 100, 450, 82, 282},     // right and up
        {300, 100, 100, 300, 2250, 318, 118},   // left and down
        {300, 300, 100, 100, 1350, 282, 318},   // left and up
        {100, 300, 100, 100, 900, 75, 300},     // vertical, up
        {100, 100, 100, 300, 2700, 125, 100},   // vertical, down
    };
    for (const auto &c : cases) {
        TBezierShapes shapes;
        AppendRawLine(shapes, c.x1, c.y1, c.x2, c.y2);
        shapes.Shapes[0].ObjectKind = okText;
        TQvTextObject text(&shapes);
        text.Info.Text = QStringLiteral("Abc");
        text.Info.FontName = QStringLiteral("Arial");
        const std::vector<TRecordedText> out = DrawRecorded(text, 0);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].Font.Escapement, c.escapement) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(out[0].X, c.x) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_EQ(out[0].Y, c.y) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        // A negative height asks GDI for the character height without the internal leading; a
        // positive one would mean the whole cell.
        EXPECT_EQ(out[0].Font.Height, -25);
        EXPECT_EQ(out[0].Text, QStringLiteral("Abc"));
    }
}

TEST_F(QvTextObjectTest, LineTextEndsAtTheLineLength)
{
    AppendRawLine(Shapes, 100, 100, 160, 100);
    Shapes.Shapes[0].ObjectKind = okText;
    TQvTextObject text(&Shapes);
    text.Info.FontName = QStringLiteral("Courier New");
    text.Info.Text = QStringLiteral("MMMMMMMMMM\r\nMM");
    const std::vector<TRecordedText> out = DrawRecorded(text, 0);
    // One output only: a line region has a single baseline, so the second line of the text is not
    // drawn below it.
    ASSERT_EQ(out.size(), 1u);
    // Liberation Mono at 25 pixels: 15 pixels a character; 4 reach 60.
    EXPECT_EQ(out[0].Text, QStringLiteral("MMMM"));
}

TEST_F(QvTextObjectTest, TwelvePointsIsTwentyFivePixelsAndDoublesWithTheZoom)
{
    const int r = AddSpecShape(Shapes, skRectangle, 50, 50, 300, 200, okText);
    TQvTextObject text(&Shapes);
    text.Info.Alignment = 0;
    text.Info.Text = QStringLiteral("A");
    std::vector<TRecordedText> out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Font.Height, -25);
    // The zoom belongs to the shapes, not to the text object, so the same object draws at the new
    // size without being told.
    Shapes.Zoom = 2.0;
    out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].Font.Height, -50);
    EXPECT_EQ(out[0].Font.Weight, 400);
    text.Info.Style = fsBold | fsItalic;
    out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 1u);
    // Bold asks for weight 800, not the 700 that GDI calls bold.
    EXPECT_EQ(out[0].Font.Weight, 800);
    EXPECT_TRUE(out[0].Font.Italic);
}

// A rectangle spec of w x h has its corners at left + w - 1 and top + h - 1.
TEST_F(QvTextObjectTest, RectangleTextWrapsAndStopsAtTheBottom)
{
    // The corners are at 50 and 350 across, 50 and 150 down, so the text has exactly 300 by 100
    // pixels.
    const int r = AddSpecShape(Shapes, skRectangle, 50, 50, 301, 101, okText);
    TQvTextObject text(&Shapes);
    text.Info.FontName = QStringLiteral("Courier New");   // 15 pixels a character at 12 points
    text.Info.Alignment = 0;
    text.Info.Text = QStringLiteral("aaaaaaaaaaaa bbbbbbbbbbbb\r\ncccccccccccccccccccccccccc\r\nd\r\ne\r\nf");
    const std::vector<TRecordedText> out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 4u);   // 100 pixels hold 4 lines of 25
    EXPECT_EQ(out[0].Text, QStringLiteral("aaaaaaaaaaaa"));
    EXPECT_EQ(out[1].Text, QStringLiteral("bbbbbbbbbbbb"));
    EXPECT_EQ(out[2].Text, QStringLiteral("cccccccccccccccccccc"));   // 20 x 15 = 300
    EXPECT_EQ(out[3].Text, QStringLiteral("cccccc"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].X, 50);
        // The fourth line starts at 125 and ends at 150, right on the bottom edge: a line that
        // just fits is still drawn, while "d" would start at the edge and is left out.
        EXPECT_EQ(out[i].Y, 50 + 25 * i);
        EXPECT_EQ(out[i].Font.Escapement, 3600);
    }
}

// A rectangle mirrored left to right carries its text turned half round: the lines start at the
// bottom-right corner, which now lies up in the text's direction, and go up the rectangle.
TEST_F(QvTextObjectTest, MirroredRectangleTurnsItsText)
{
    const int r = AddSpecShape(Shapes, skRectangle, 50, 50, 301, 101, okText);
    // The box stays where it was; only its corner points change places. The direction of the text
    // therefore follows the order of the points and not the bounds.
    Shapes.MirrorShape(400, r);   // x -> 400 - x: the rectangle now spans 50 .. 350 again
    TQvTextObject text(&Shapes);
    text.Info.FontName = QStringLiteral("Courier New");
    text.Info.Alignment = 0;
    text.Info.Text = QStringLiteral("one\r\ntwo");
    const std::vector<TRecordedText> out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].Font.Escapement, 1800);
    EXPECT_EQ(out[0].X, 350);
    EXPECT_EQ(out[0].Y, 150);
    EXPECT_EQ(out[1].X, 350);
    EXPECT_EQ(out[1].Y, 125);
}

TEST_F(QvTextObjectTest, RectangleTextAlignsRightAndCentre)
{
    const int r = AddSpecShape(Shapes, skRectangle, 50, 50, 301, 101, okText);
    TQvTextObject text(&Shapes);
    text.Info.FontName = QStringLiteral("Courier New");
    text.Info.Text = QStringLiteral("abcd");   // 60 pixels
    text.Info.Alignment = 2;
    std::vector<TRecordedText> out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].X, 350 - 60);
    text.Info.Alignment = 1;
    out = DrawRecorded(text, r);
    ASSERT_EQ(out.size(), 1u);
    // (300 - 60) / 2 = 120 from the left edge, with one pixel allowed for rounding.
    EXPECT_NEAR(out[0].X, 50 + 120, 1);
}

TEST_F(QvTextObjectTest, ShadowAndOutlineComeBeforeTheText)
{
    const int r = AddSpecShape(Shapes, skRectangle, 50, 50, 300, 100, okText);
    TQvTextObject text(&Shapes);
    text.Info.Alignment = 0;
    text.Info.Text = QStringLiteral("Ab");
    text.Info.Shadow = {1, 0, 4, 90, 0x808080};
    text.Info.Outline = {2, 0x00FF00, 0};
    const std::vector<TRecordedText> out = DrawRecorded(text, r);
    // The outputs come in painting order, shadow, outline, text, so that each covers the one
    // before. The outline is recorded inside a path, which InPath tells apart from plain text.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].X, 54);   // angle 90 on a left-to-right baseline: to the right
    EXPECT_EQ(out[0].Y, 50);
    EXPECT_FALSE(out[0].InPath);
    EXPECT_TRUE(out[1].InPath);
    EXPECT_EQ(out[2].X, 50);
    text.Info.Shadow.Angle = 0;   // below
    const std::vector<TRecordedText> below = DrawRecorded(text, r);
    // The shadow is moved by the distance times the sine of its angle across and the cosine down:
    // 4 at 0 degrees gives (0, 4), at 90 degrees (4, 0).
    EXPECT_EQ(below[0].X, 50);
    EXPECT_EQ(below[0].Y, 54);
}

TEST_F(QvTextObjectTest, OutlineTextRunsAroundAndBackWithin)
{
    const int r = AddSpecShape(Shapes, skEllipse, 100, 100, 400, 300, okText);
    TQvTextObject text(&Shapes);
    text.Info.FontName = QStringLiteral("Courier New");
    text.Info.Text = QStringLiteral("abcdefgh");
    const std::vector<TRecordedText> outside = DrawRecorded(text, r);
    text.TextOutMode = 1;
    const std::vector<TRecordedText> within = DrawRecorded(text, r);
    // Each character is an output of its own, because each needs its own escapement on the curve.
    ASSERT_EQ(outside.size(), 8u);
    ASSERT_EQ(within.size(), 8u);
    // The baseline point of each character: its cell's top-left is one text height to the
    // upper side of it.
    auto pathLength = [](const std::vector<TRecordedText> &t) {
        auto base = [](const TRecordedText &c) {
            // The escapement is in tenths of a degree and y grows downwards, so the baseline lies
            // at (25 sin e, 25 cos e) from the cell's corner: straight below at 0, to the right at
            // 90 degrees.
            const double e = c.Font.Escapement / 10.0 * M_PI / 180.0;
            return QPointF(c.X + 25 * std::sin(e), c.Y + 25 * std::cos(e));
        };
        double sum = 0;
        for (size_t i = 1; i < t.size(); ++i) {
            const QPointF d = base(t[i]) - base(t[i - 1]);
            sum += std::hypot(d.x(), d.y());
        }
        return sum;
    };
    // The ratio compares the sums of the seven gaps between baseline points: within the outline
    // the characters stand about a fifth further apart.
    EXPECT_NEAR(pathLength(within) / pathLength(outside), 1.2, 0.1);
    // Opposite directions: the escapement of the second character differs by about 180 degrees.
    const int turn = std::abs(outside[1].Font.Escapement - within[1].Font.Escapement) % 3600;
    // The smaller way round the circle is taken, so a difference of 3500 would count as 100. The
    // 20 degrees of tolerance are for the two characters sitting at different places on the
    // ellipse.
    EXPECT_NEAR(std::min(turn, 3600 - turn), 1800, 200);
    for (const TRecordedText &t : outside)
        EXPECT_EQ(t.Font.Escapement % 20, 0);
}

TEST_F(QvTextObjectTest, ShortCurveAndOtherSideShowNoText)
{
    TBezierShapes shapes;
    // Three points are fewer than the four of one cubic Bezier segment, so there is no path to set
    // text on.
    shapes.AddPoint(10, 10);
    shapes.AddPoint(20, 20);
    shapes.AddPoint(30, 30);
    TShapeRecord rec;
    rec.ShapeKind = skCurve;
    rec.ObjectKind = okText;
    shapes.Shapes.push_back(rec);
    // Points, records, outsets and Count are filled by hand here and have to stay in step, since
    // the same index is used for the record and its outset.
    shapes.Outsets.push_back(0);
    shapes.Count = 1;
    TQvTextObject text(&shapes);
    text.Info.Text = QStringLiteral("abc");
    EXPECT_TRUE(DrawRecorded(text, 0).empty());

    const int r = AddSpecShape(Shapes, skRectangle, 50, 50, 300, 100, okText2);
    TQvTextObject second(&Shapes);
    second.Info.Alignment = 0;
    second.Info.Text = QStringLiteral("abc");
    EXPECT_TRUE(DrawRecorded(second, r).empty());
    // Nothing passed to the drawing changes: which side is visible is read from the global state
    // at the time of drawing.
    TessaroGlobals().SecondSideShown = 1;
    EXPECT_EQ(DrawRecorded(second, r).size(), 1u);
}

TEST_F(QvTextObjectTest, UnknownFaceDrawsInAStandInFace)
{
    const int r = AddSpecShape(Shapes, skRectangle, 20, 20, 300, 100, okText);
    TQvTextObject text(&Shapes);
    text.Info.Alignment = 0;
    text.Info.FontName = QStringLiteral("No Such Face 123");
    text.Info.Text = QStringLiteral("Ab");
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The context lives in its own block so that it is gone before the pixels are read.
        TDc dc(&img);
        dc.SetBkMode(bmTransparent);
        text.Draw(dc, ProgramRenderContext(), r, 0, 0);
    }
    int dark = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    // The count shows only that readable text appeared; which face took the place of the unknown
    // one is left open.
    EXPECT_GT(dark, 50);
}

// From the record's bytes to pixels: a red text with a gray shadow and a green outline, read
// and drawn onto a raster at 150 dots per inch.
TEST_F(QvTextObjectTest, RecordReadAndDrawnOntoARaster)
{
    TTextRecordParts parts;
    parts.style = 1;   // bold
    parts.alignment = 0;
    parts.font = "Arial";
    parts.text = "HHHH";
    QByteArray bytes = TextRecord(parts);
    const int r = AddSpecShape(Shapes, skRectangle, 40, 40, 400, 100, okText);
    TRecordBuffer in(bytes);
    TQvTextObject text(&Shapes);
    text.LoadFromFile(in.Device(), {}, lmOpen, r);
    // This replaces the record's shadow of 4 pixels at 45 degrees, so the gray lies straight below
    // the red and can be looked for in fixed rows.
    text.Info.Shadow = {1, 0, 6, 0, 0x808080};   // below
    text.Info.Outline.Width = 0;
    QImage img(500, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        TDc dc(&img);
        dc.SetBkMode(bmTransparent);
        text.Draw(dc, ProgramRenderContext(), r, 0, 0);
    }
    // Only exact colours count and the alpha byte is masked off, so blended pixels at the edges of
    // the letters are missed and the limits below are set low.
    auto count = [&](QRgb colour, QRect area) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    // 14 points are 29 pixels: the capitals stand in the first line's cell, the shadow 6 below.
    EXPECT_GT(count(qRgb(255, 0, 0), QRect(40, 40, 120, 30)), 200);
    EXPECT_EQ(count(qRgb(255, 0, 0), QRect(200, 40, 200, 100)), 0);
    EXPECT_GT(count(qRgb(128, 128, 128), QRect(40, 60, 120, 20)), 20);
    // Rows 0 to 38 lie above the rectangle's top edge at 40, so no part of the text may rise out
    // of it.
    EXPECT_EQ(count(qRgb(255, 0, 0), QRect(0, 0, 500, 39)), 0);
}

TEST_F(QvTextObjectTest, SizesFromDamagedRecordsDrawWithoutHarm)
{
    const int rect = AddSpecShape(Shapes, skRectangle, 20, 20, 300, 100, okText);
    const int ellipse = AddSpecShape(Shapes, skEllipse, 20, 150, 300, 100, okText);
    AppendRawLine(Shapes, 20, 300, 300, 320);
    Shapes.Shapes.back().ObjectKind = okText;
    QImage img(400, 400, QImage::Format_RGB32);
    TDc dc(&img);
    // The extremes catch arithmetic that overflows, such as negating INT32_MIN, and 0 catches a
    // division by the text height or a loop that steps by it.
    for (const int32_t size : {INT32_MAX, INT32_MIN, 0, -12, 100000}) {
        // The three regions take the three layouts in turn: lines in a rectangle, along an
        // outline, along a line.
        for (const int region : {rect, ellipse, Shapes.Count - 1}) {
            TQvTextObject text(&Shapes);
            text.Info.Size = size;
            text.Info.Alignment = region == rect ? 1 : -1;
            text.Info.Text = QStringLiteral("two words\r\nand more");
            text.Info.Shadow = {1, 0, INT16_MAX, INT32_MIN, 0};
            text.Info.Outline = {INT32_MAX, 0, 0};
            text.Draw(dc, ProgramRenderContext(), region, 0, 0);
        }
    }
    // The pixels don't matter; the test passes when each of the fifteen drawings returns.
    SUCCEED();
}

}   // namespace
