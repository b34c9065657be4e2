#pragma once
// What the design file needs of a sheet layout: the placements of the items on the page, in
// design pixels. The sheet layout base implements it; the design file reads placements into it
// and writes the placement strings from it.
#include <QImage>

#include <vector>

class TQvCustomForm;

struct TSheetPlacement {
    int Left = 0;
    int Top = 0;
    int Width = 0;    // the current (turned) width and height
    int Height = 0;
    int Angle = 0;    // 0, 90, 180 or 270
    int Cell = -1;    // cell of the paper template, -1 for none
};

class TPlacementSheet {
public:
    virtual ~TPlacementSheet() = default;

    virtual int PlacementCount() const = 0;
    virtual TSheetPlacement Placement(int index) const = 0;
    virtual void ClearPlacements() = 0;
    // Appends one placement and returns its index.
    virtual int AddPlacement() = 0;
    virtual void SetPlacementPosition(int index, int left, int top, int angle) = 0;
    virtual void SetPlacementCell(int index, int cell) = 0;
    // Renders both sides of the document's frame of that placement at the unturned size given,
    // then turns the renderings by the placement's angle.
    virtual void RenderPlacement(int index, int width, int height, double zoom, TQvCustomForm &document) = 0;
    // The same for a placement just read from a design file: a sheet may take its size, place
    // and turn now and render its pictures when they are first needed.
    virtual void PlanPlacement(int index, int width, int height, double zoom, TQvCustomForm &document)
    {
        RenderPlacement(index, width, height, zoom, document);
    }
    // Draws the pictures of a placement whose rendering waits (see PlanPlacement).
    virtual void EnsureRendered(int, TQvCustomForm &) {}
    // The rendering of one side (0 first, 1 second) of a placement; null when none.
    virtual QImage SidePicture(int index, int side) const = 0;
    // How many renderings so far were refused because the sheet's pictures would have gone
    // past its memory budget (a design that asks for that much is damaged).
    virtual int RefusedRenderings() const { return 0; }
};

// A sheet that only keeps the placements it is given and renders nothing: for reading a design
// where no sheet layout is shown. Without a rendering the design file leaves each parsed size in
// the program frame size, so a placement takes its size from there when its cell is set.
class TPlacementRecorder : public TPlacementSheet {
public:
    std::vector<TSheetPlacement> Items;

    int PlacementCount() const override { return int(Items.size()); }
    TSheetPlacement Placement(int index) const override { return Items.at(size_t(index)); }
    void ClearPlacements() override { Items.clear(); }
    int AddPlacement() override
    {
        Items.emplace_back();
        return int(Items.size()) - 1;
    }
    void SetPlacementPosition(int index, int left, int top, int angle) override
    {
        TSheetPlacement &p = Items.at(size_t(index));
        p.Left = left;
        p.Top = top;
        p.Angle = angle;
    }
    void SetPlacementCell(int index, int cell) override
    {
        TSheetPlacement &p = Items.at(size_t(index));
        p.Cell = cell;
        TakeFrameSize(p);
    }
    void RenderPlacement(int, int, int, double, TQvCustomForm &) override {}
    QImage SidePicture(int, int) const override { return QImage(); }

protected:
    static void TakeFrameSize(TSheetPlacement &p);
};
