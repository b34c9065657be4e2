// Drawing a frame of texts builds each font once: no more fonts than the distinct face, size and
// angle triples the layouts use, and none at all when the frame is drawn again.
#include "ObjectTestSupport.h"
#include "TextFrameFixture.h"
#include "TextRecording.h"

#include "document/objects/TextLayout.h"

#include <QImage>

#include <set>
#include <tuple>

namespace {

// The triples the frame's layouts use: the fonts the drawing selects (face, height, style and
// escapement, as a recording context receives them) and the measuring font of every face, size
// and style at angle 0.
size_t TriplesUsed(TTextFrame &frame)
{
    std::set<std::tuple<QString, int, int, bool, int>> triples;
    TEmfWriter recorder(frame.Shapes.FrameWidth, frame.Shapes.FrameHeight);
    recorder.Dc().SetBkMode(bmTransparent);
    frame.Draw(recorder.Dc());
    for (const TRecordedText &t : RecordedTexts(recorder.Finish()))
        triples.insert({t.Font.FaceName, t.Font.Height, t.Font.Weight, t.Font.Italic, t.Font.Escapement});
    for (const auto &object : frame.Objects)
        triples.insert({object->Info.FontName, -1000 - MeasuringPointSize(object->Info.Size, 1.0), 0, false, 0});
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
    EXPECT_EQ(both, first);   // the second drawing reuses every font
    EXPECT_LE(size_t(both), TriplesUsed(*frame));
}

}   // namespace
