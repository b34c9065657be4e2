#pragma once
// A frame of text regions for the font-count test and the text benchmark: 20 texts in lines in
// rectangles, 20 along lines and 20 letter by letter around ellipses, the same twenty texts in
// each layout, in three faces and four sizes.
#include "document/objects/QvTextObject.h"
#include "document/regions/BezierShapes.h"
#include "platform/gdi/Dc.h"

#include <QStringList>

#include <memory>
#include <vector>

enum TTextFrameLayout : int { tfRectangle = 1, tfLine = 2, tfOutline = 4, tfAll = 7 };

struct TTextFrame {
    TBezierShapes Shapes;
    std::vector<std::unique_ptr<TQvTextObject>> Objects;
    void Draw(TDc &dc)
    {
        TRenderContext rendering = ProgramRenderContext();
        rendering.Rendering = true;
        for (int i = 0; i < int(Objects.size()); ++i)
            Objects[size_t(i)]->Draw(dc, rendering, i, 0, 0);
    }
};

inline const QStringList &TextFrameFaces()
{
    static const QStringList faces = {"Times New Roman", "Arial", "Courier New"};
    return faces;
}
inline const std::vector<int> &TextFrameSizes()
{
    static const std::vector<int> sizes = {9, 11, 13, 17};
    return sizes;
}

inline QString TextFrameText(int i)
{
    static const QStringList words = {"Happy", "birthday", "dear", "friend", "with", "love", "from", "all", "of",
                                      "us", "and", "best", "wishes", "for", "the", "year"};
    QString t;
    for (int k = 0; k < 4 + i % 3; ++k)
        t += (k ? " " : "") + words[(i * 5 + k * 3) % words.size()];
    return t;
}

// The frame is 1,800 x 1,200 design pixels (12 x 8 inches at 150 dots per inch).
inline std::unique_ptr<TTextFrame> MakeTextFrame(int layouts)
{
    auto frame = std::make_unique<TTextFrame>();
    TBezierShapes &s = frame->Shapes;
    s.FrameWidth = 1800;
    s.FrameHeight = 1200;
    int slot = 0;
    auto place = [&](uint8_t shapeKind, int i) {
        const int col = slot % 6, row = slot / 6;
        ++slot;
        TShapeSpec spec;
        spec.Kind = shapeKind;
        spec.Left = float(20 + col * 295);
        spec.Top = float(20 + row * 115);
        spec.Width = 270;
        spec.Height = shapeKind == skLine ? float((i % 5) * 20 - 40) : 100;
        s.AddShapeFromSpec(spec);
        s.Shapes.back().ObjectKind = okText;
        auto text = std::make_unique<TQvTextObject>(&s);
        text->Info.FontName = TextFrameFaces()[i % 3];
        text->Info.Size = TextFrameSizes()[size_t(i % 4)];
        text->Info.Text = TextFrameText(i);
        text->Info.Alignment = shapeKind == skRectangle ? i % 3 : -1;
        frame->Objects.push_back(std::move(text));
    };
    for (const auto &[flag, kind] : {std::pair{tfRectangle, skRectangle}, {tfLine, skLine}, {tfOutline, skEllipse}})
        if (layouts & flag)
            for (int i = 0; i < 20; ++i)
                place(uint8_t(kind), i);
    return frame;
}
