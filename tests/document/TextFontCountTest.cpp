// Drawing a frame of texts builds each font once: no more fonts than the distinct face, size and
// angle triples the layouts use, and none at all when the frame is drawn again.
#include "ObjectTestSupport.h"
#include "TextFrameFixture.h"

#include "document/objects/TextLayout.h"
#include "platform/rt/Numbers.h"

#include <QImage>

#include <set>
#include <tuple>

namespace {

// A lower bound of the triples the frame's layouts use: one angle per rectangle and line text
// (its baseline's), at least one per outline text, and the measuring font of every face and
// size at angle 0.
size_t TriplesUsedAtLeast(const TTextFrame &frame)
{
    // face, measuring font or not, size, angle
    std::set<std::tuple<QString, bool, int, int>> triples;
    for (size_t i = 0; i < frame.Objects.size(); ++i) {
        const TQvTextObject &t = *frame.Objects[i];
        const TShapeRecord &r = frame.Shapes.Shapes[i];
        const int measured = MeasuringPointSize(t.Info.Size, 1.0);
        triples.insert({t.Info.FontName, true, measured, 0});
        int angle = -1;
        if (r.ShapeKind != skEllipse) {
            const TShapePoint a = frame.Shapes.StartPointOrMin(int(i), false), b = frame.Shapes.EndPointOrMax(int(i), false);
            angle = r.ShapeKind == skLine ? MakeTextBaseline(a.x, a.y, b.x, b.y, 1).Escapement : 3600;
        }
        triples.insert({t.Info.FontName, false, t.Info.Size, angle});
    }
    return triples.size();
}

TEST(TextFontCountTest, FrameOfSixtyTextsBuildsEachFontOnce)
{
    ResetTessaroGlobals();
    const std::unique_ptr<TTextFrame> frame = MakeTextFrame(tfAll);
    ASSERT_EQ(frame->Objects.size(), 60u);
    QImage image(frame->Shapes.FrameWidth, frame->Shapes.FrameHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    TDc dc(&image);
    dc.SetBkMode(bmTransparent);

    const qint64 before = TDc::FontsMade();
    frame->Draw(dc);
    const qint64 first = TDc::FontsMade() - before;
    frame->Draw(dc);
    const qint64 both = TDc::FontsMade() - before;

    EXPECT_GT(first, 0);
    EXPECT_LE(size_t(both), TriplesUsedAtLeast(*frame));
    EXPECT_EQ(both, first);   // the second drawing reuses every font
    // Three faces in four sizes, drawn and measured.
    EXPECT_LE(both, 2 * 3 * 4);
}

}   // namespace
