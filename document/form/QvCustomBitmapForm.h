#pragma once
// TQvCustomBitmapForm: the sheet layout of a design. One placement per frame (same index), each
// with the rendered pictures of the frame's two sides and the frame's place, turned size,
// angle and cell on the paper. Printing draws these pictures, the placing mode shows and moves
// them, the design file stores them as placement strings.
//
// A side is rendered with a render context of its own (the side, the picture as background, its
// clip); the mode it is drawn in (placing or editing, the contour switch) is the sheet's View,
// or the program's state when the sheet has none.
#include "document/RenderContext.h"
#include "document/form/PlacementSheet.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TBitmapSmart;
class TQvCustomForm;

struct TBitmapPlacement {
    TBitmapPlacement();
    ~TBitmapPlacement();
    TBitmapPlacement(TBitmapPlacement &&) noexcept;
    TBitmapPlacement &operator=(TBitmapPlacement &&) noexcept;

    std::unique_ptr<TBitmapSmart> FirstSide;    // 24 bits per pixel
    std::unique_ptr<TBitmapSmart> SecondSide;   // present also for one-sided documents, then empty
    int32_t Width = 0;    // on the sheet, design pixels: the turned size, equal to the picture's
    int32_t Height = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Angle = 0;    // 0 or 90 from the editor; 180 and 270 also from files and paper templates
    bool Selected = false;
    bool ContourShown = false;   // rendered with the contour switch on (the size holds the contour pixel)
    bool HasContour = false;     // the frame drew a contour: its near-white outside is left out when drawn
    int32_t CellNumber = -1;     // cell of the paper template, -1 for none

    TBitmapSmart *Side(int side) const { return side == 1 ? SecondSide.get() : FirstSide.get(); }

    // A side whose picture waits to be rendered: its unturned size, the document's zoom, the
    // turn the picture then takes, and the drawing mode it was planned in.
    struct TPendingSide {
        bool Waiting = false;
        int Width = 0, Height = 0;
        double Zoom = 1.0;
        int Turn = 0;
        int CellWidth = 0, CellHeight = 0;   // the frame's cell of the first side, design pixels
        TRenderContext Mode;
    };
    TPendingSide Pending[2];
    bool IsPending() const { return Pending[0].Waiting || Pending[1].Waiting; }
};

class TQvCustomBitmapForm : public TPlacementSheet {
public:
    // The colour the frame contour is drawn in on the rendered pictures, RGB(255, 247, 247).
    static constexpr uint32_t RenderedContourColour = 0xF7F7FF;
    // The largest picture of one side rendered, in pixels: an A0 sheet at 150 dots per inch is
    // 35 million. Drawing with clip regions costs several times the picture's own memory.
    static constexpr qint64 MaxRenderedPixels = qint64(48) << 20;
    // All rendered sides of the sheet together, in pixels: 2^27, 384 MiB at 24 bits. A sheet of
    // A4 sides at 150 dots per inch holds about 60 of them; a design past it is refused.
    static constexpr qint64 DefaultSheetPixelBudget = qint64(1) << 27;
    qint64 SheetPixelBudget = DefaultSheetPixelBudget;
    // The drawing mode of the rendered sides; unset, the program's placing mode and contour switch.
    std::optional<TRenderContext> View;
    // On, a placement read from a design file gets its size, place and turn at once and its
    // pictures when first shown or printed (EnsureRendered); the budget counts them as planned.
    bool RenderWhenShown = false;

    TQvCustomBitmapForm();
    ~TQvCustomBitmapForm() override;
    TQvCustomBitmapForm(const TQvCustomBitmapForm &) = delete;
    TQvCustomBitmapForm &operator=(const TQvCustomBitmapForm &) = delete;

    // Turns the picture of one side; side 0 also turns the placement about its centre.
    virtual void RotatePlacement(int index, int side, int unused = 0);

    void Clear();
    void InitPlacement(int index);
    void DeselectAll();
    // Renders one side at the unturned size w x h (in the document's zoom), then turns the
    // picture again by the angle the placement had.
    void RenderPlacementSide(int index, int side, int width, int height, double zoom, TQvCustomForm &document);
    // Renders the pictures of a placement that still wait (see RenderWhenShown); the document is
    // the one the placements belong to.
    void EnsureRendered(int index, TQvCustomForm &document) override;
    void EnsureAllRendered(TQvCustomForm &document);

    TBitmapPlacement &PlacementAt(int index) { return Placements.at(size_t(index)); }
    const TBitmapPlacement &PlacementAt(int index) const { return Placements.at(size_t(index)); }

    // ---- what the design file needs ----
    int PlacementCount() const override { return int(Placements.size()); }
    TSheetPlacement Placement(int index) const override;
    void ClearPlacements() override { Clear(); }
    int AddPlacement() override;
    void SetPlacementPosition(int index, int left, int top, int angle) override;
    void SetPlacementCell(int index, int cell) override;
    void RenderPlacement(int index, int width, int height, double zoom, TQvCustomForm &document) override;
    void PlanPlacement(int index, int width, int height, double zoom, TQvCustomForm &document) override;
    QImage SidePicture(int index, int side) const override;
    int RefusedRenderings() const override { return FRefusedRenderings; }
    // Pixels of every rendered side of the sheet, and of those planned.
    qint64 RenderedPixels() const;

    std::vector<TBitmapPlacement> Placements;

private:
    int FRefusedRenderings = 0;
    // The size, place and turn of one side; false (nothing changed) when it gets no picture.
    bool PlanSide(int index, int side, int width, int height, double zoom, TQvCustomForm &document);
    void DrawPendingSide(int index, int side, TQvCustomForm &document);
    qint64 SidePixels(const TBitmapPlacement &p, int side) const;
    void ApplyRememberedAngle(int index, int side, int left, int top, int angle, const TQvCustomForm &document);
};
