/*
 * Defines the neighbourhood filters as a table of rows, each with its names, dialog, parameters
 * and the function that does the work. A row's function reads the parameters by their place in the
 * row, runs one bitmap operation on the command's FilterTarget and returns that operation's status
 * code. Two rows name a maker for a class of their own: the user's kernels, which depend on a list
 * that can change at run time, and despeckle, which has no dialog and checks layer and selection
 * itself. NeighbourhoodFilterRows hands the table out.
 */
#include "imageeditor/core/filters/NeighbourhoodFilters.h"

#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/filters/MatrixFilters.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BlurFilters.h"
#include "platform/imaging/OilPaintFilter.h"
#include "platform/imaging/SpatialFilters.h"

#include <algorithm>

namespace {

using namespace FilterParams;

// The place in this list is the value passed on: the gradient adds it to LFilterGradientN, so
// "South", at place 4, runs LFilterGradientN + 4, and emboss passes it as it is. Reordering the
// names would change which direction runs.
constexpr const char *Directions = "North|North - East|East|South - East|South|South - West|West|North - West";
// Erosion passes the place itself, 0 to 3, and dilation the place plus 4, so "Vertical" is 2 for
// the one and 6 for the other.
constexpr const char *Morphology = "Omnidirectional|Horizontal|Vertical|Diagonal";

// "Other filters": the user's kernel of that place in the list; its caption is the kernel's name.
class TFilterOthers : public TBaseLeadFilters {
public:
    using TBaseLeadFilters::TBaseLeadFilters;
    // Looked up at each call, so it follows a change of the value or the list. A place outside the
    // list, such as the default -1, falls back to the row's caption.
    QString GetCaption() const override
    {
        const auto &List = UserMatrixFilters();
        if (Param(0) >= 0 && Param(0) < int(List.size()))
            return List[size_t(Param(0))].Name;
        return TBaseLeadFilters::GetCaption();
    }
    // Static, since the row stores it as a plain function that receives the command.
    static int Run(TBaseLeadFilters &F)
    {
        const auto &List = UserMatrixFilters();
        const int Value = F.Param(0);
        // Tested again here because the list may have become shorter since the value was set, and
        // the value is -1 while nothing is chosen. There is then nothing to run, which counts as
        // success and leaves the pixels alone.
        if (Value < 0 || Value >= int(List.size()))
            return LSuccess;
        // A filter of another size keeps its place in the list but cannot run (status 16).
        const TMatrixFilterRec &R = List[size_t(Value)];
        if (!MatrixFilterRunnable(R))
            return LErrorInvalidArgument;
        // The kernel is built anew for each run, so an edited filter takes effect at the next one.
        return LSpatialFilterBitmap(*F.FilterTarget, MatrixFilterKernel(R));
    }
    // The place is clamped to the list as it is now; -1 while the list is empty.
    static void SetValue(TActionObject &O, qint64 X)
    {
        // The size becomes an int before 1 is taken off; an empty list gives -1 instead of
        // wrapping round as an unsigned size would.
        const int Last = int(UserMatrixFilters().size()) - 1;
        // With three filters, 7 becomes 2 and -4 becomes 0, so -1 cannot be set while the list
        // holds anything. Clamping is done in 64 bits, before narrowing, so a large value cannot
        // wrap into the range. The cast relies on this accessor being named only by the row whose
        // maker creates TFilterOthers.
        static_cast<TFilterOthers &>(O).Param(0) = Last < 0 ? -1 : int(std::clamp<qint64>(X, 0, Last));
    }
    // The row's accessor and caption need this class, so the row names this maker.
    static std::unique_ptr<TActionObject> Make(TConnectorObject &C, const TFilterRow &Row)
    {
        return std::make_unique<TFilterOthers>(C, Row);
    }
};

// Despeckle: a plain command without dialog or backup; a selection that misses the layer
// refuses it without a status.
class TFilterDespeckle : public TNonMouseAction, public TFilterParamValues {
public:
    // Derives from the plain action and not from TRowCommand, so the layer and selection checks of
    // that protocol are made again in Execute.
    TFilterDespeckle(TConnectorObject &C, const TFilterRow &Row) : TNonMouseAction(C), TFilterParamValues(Row) {}
    QString ClassName() const override { return QString::fromLatin1(Row().ClassName); }
    QString GetCaption() const override { return FilterRowCaption(Row()); }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        // A text layer has to be rasterized first; the status tells the caller why nothing ran.
        if (C.LayerKind == 1) {
            C.Status = scNeedRasterize;
            return false;
        }
        if (!C.LayerBitmap)
            return false;
        // Clipping sets the selection's region on the layer bitmap, which confines the despeckling
        // below. An absent or empty selection skips this, and the whole layer is treated.
        if (C.Selection && !C.Selection->IsEmpty && !C.Selection->ClipLayerToSelection())
            return false;
        const int Code = LDespeckleBitmap(*C.LayerBitmap);
        // Released before the result is looked at, so that neither success nor failure leaves a
        // region behind to confine later work on the layer.
        if (LBitmapHasRgn(*C.LayerBitmap))
            LFreeBitmapRgn(*C.LayerBitmap);
        if (Code != LSuccess) {
            C.Status = scFilterFailed;
            return false;
        }
        C.Changes = chRepaint;
        C.Modified = true;
        return true;
    }
    static std::unique_ptr<TActionObject> Make(TConnectorObject &C, const TFilterRow &Row)
    {
        return std::make_unique<TFilterDespeckle>(C, Row);
    }
};

// Param(n) counts a row's parameters from 0 in the order of the braces, so inserting or reordering
// them means changing the function too: emboss lists Depth first but passes Param(1), the
// direction, ahead of it. Several functions scale the dialog's value to the operation's unit: a
// depth of 0 to 100 becomes 0 to 1000, a sharpening of -100 to 100 becomes -1000 to 1000, and a
// motion blur angle of -180 to 180 becomes -18000 to 18000. The functions capture nothing, since
// they get all they need through F.
const TFilterRow Rows[] = {
    {"TFilterErosion", "ActionErosion", "BinaryFilter", "Erosion", "", -1, "sFilterErosion", "Filter Erosion",
     fdControls, "TFormFilterErosion", {Combo("FilterStyle", "Filter Value", Morphology, 0, 3).Unclamped()},
     [](TBaseLeadFilters &F) { return LBinaryFilterBitmap(*F.FilterTarget, F.Param(0)); }, nullptr, frRunAtShow},
    {"TFilterDilation", "ActionDilation", "BinaryFilter", "Dilation", "", -1, "sFilterDilation", "Filter Dilation",
     fdControls, "TFormFilterDilation", {Combo("FilterStyle", "Filter Value", Morphology, 0, 3).Unclamped()},
     [](TBaseLeadFilters &F) { return LBinaryFilterBitmap(*F.FilterTarget, F.Param(0) + 4); }, nullptr, frRunAtShow},
    {"TFilterMax", "ActionMax", "BinaryFilter", "Max..", "", -1, "Filter Max", "Filter Max",
     fdControls, "TFormFilterMax", {Spin("Value", "Sample size", 3, 32, 3)},
     // the maximum over the Value x Value square, per channel, like its twin the minimum
     [](TBaseLeadFilters &F) { return LMaxFilterBitmap(*F.FilterTarget, F.Param(0)); }, nullptr, frNotPlaced},
    {"TFilterMin", "ActionMin", "BinaryFilter", "Min...", "", -1, "Filter Min", "Filter Min",
     fdControls, "TFormFilterMin", {Spin("Value", "Sample size", 3, 32, 3)},
     [](TBaseLeadFilters &F) { return LMinFilterBitmap(*F.FilterTarget, F.Param(0)); }, nullptr, frNotPlaced},
    {"TFilterEmboss", "ActionEmboss", "SpatialFilters", "Emboss", "", -1, "sFilterEmboss", "Filter Emboss",
     fdControls, "TFormFilterEmboss", {Spin("Depth", "Depth", 0, 100, 0), Combo("Direction", "Direction", Directions, 0, 7)},
     [](TBaseLeadFilters &F) { return LEmbossBitmap(*F.FilterTarget, F.Param(1), F.Param(0) * 10); }, nullptr, frRunAtShow},
    {"TFilterGradient", "ActionGradient", "SpatialFilters", "Gradient", "", -1, "sFilterGradient", "Filter Gradient",
     fdControls, "TFormFilterGradient", {Combo("Direction", "Filter Value", Directions, 0, 7)},
     [](TBaseLeadFilters &F) { return LSpatialFilterBitmap(*F.FilterTarget, LFilterGradientN + F.Param(0)); }, nullptr,
     frRunAtShow},
    {"TFilterLaplace", "ActionLaplacian", "SpatialFilters", "Laplacian", "", -1, "sFilterLaplace", "Filter Laplace",
     fdControls, "TFormFilterLaplace",
     {Combo("Direction", "Filter Value", "Filter 1|Filter 2|Filter 3|Diagonal|Horizontal|Vertical", 0, 5)},
     [](TBaseLeadFilters &F) { return LSpatialFilterBitmap(*F.FilterTarget, LFilterLaplace1 + F.Param(0)); }, nullptr,
     frRunAtShow},
    {"TFilterMosaic", "ActionMosaic", "ImageProcessing", "Tile", "", -1, "sFilterMosaic", "Filter Mosaic",
     fdControls, "TFormFilterMosaic", {Spin("Size", "Tile size", 2, 64, 2)},
     [](TBaseLeadFilters &F) { return LMosaicBitmap(*F.FilterTarget, F.Param(0)); }},
    {"TFilterAverage", "ActionAverage", "ImageProcessing", "Average", "", -1, "sFilterAverage", "Filter Average",
     fdControls, "TFormFilterAverage", {Spin("Size", "Sample size", 3, 255, 3)},
     [](TBaseLeadFilters &F) { return LAverageFilterBitmap(*F.FilterTarget, F.Param(0)); }},
    {"TFilterMedian", "ActionMedian", "ImageProcessing", "Median", "", -1, "sFilterMedian", "Filter Median",
     fdControls, "TFormFilterMedian", {Spin("Size", "Sample size", 2, 64, 3)},
     [](TBaseLeadFilters &F) { return LMedianFilterBitmap(*F.FilterTarget, F.Param(0)); }},
    // The dialog's "Percentage" times ten is the sharpening amount (see the pixel operation).
    {"TFilterSharpen", "ActionSharpen", "ImageProcessing", "Sharpen", "", -1, "sFilterSharpen", "Filter Sharpen",
     fdControls, "TFormFilterSharpen", {Spin("Value", "Percentage", -100, 100, 0)},
     [](TBaseLeadFilters &F) { return LSharpenBitmap(*F.FilterTarget, F.Param(0) * 10); }},
    {"TFilterDespeckle", "ActionDespeckle", "ImageProcessing", "Despeckle", "", -1, "sFilterDespeckle", "Despeckle",
     fdNone, "", {}, nullptr, nullptr, 0, 0, TFilterDespeckle::Make},
    {"TFilterOilify", "ActionOilify", "ImageProcessing", "Oilify", "", -1, "sFilterOilify", "Filter Oilify",
     fdPreview, "TFormFilterOilify", {Spin("Value", "Sample size", 2, 30, 2)},
     [](TBaseLeadFilters &F) { return LOilifyBitmap(*F.FilterTarget, F.Param(0)); }, nullptr, frPreviewBitmap},
    {"TFilterOthers", "ActionOtherFilters", "Filters", "Other", "", -1, "sFilterOthers", "Filter Others",
     fdOwn, "TFormFilterOthers", {Fed("Value", "Filter").WithDefault(-1).Accessors(nullptr, TFilterOthers::SetValue)},
     TFilterOthers::Run, nullptr, frPreviewBitmap, 0, TFilterOthers::Make},
    {"TBlurFilterAction", "ActionBlur", "Blur", "Blur", "", -1, "sBlurFilter", "Blur Filter", fdNone, "", {},
     [](TBaseLeadFilters &F) {
         // Divisor 16, bias 0, size 3. The nine weights add up to 16, so an even area keeps its
         // brightness: nine pixels of 100 give 1600 / 16 = 100. Changing a weight means changing
         // the divisor with it.
         return LSpatialFilterBitmap(*F.FilterTarget, LSpatialKernel{16, 0, 3, {1, 2, 1, 2, 4, 2, 1, 2, 1}});
     }},
    {"TMotionBlurAction", "ActionMotionBlur", "Blur", "Motion Blur", "", -1, "sMotionBlur", "Motion Blur",
     fdControls, "TFormMotionBlur",
     {Spin("Size", "Distance", 1, 300, 1).WithDefault(1), Spin("Angle", "Angle", -180, 180, 0), Switch("Unidirectional", true)},
     [](TBaseLeadFilters &F) { return LMotionBlurBitmap(*F.FilterTarget, F.Param(0), F.Param(1) * 100, F.Param(2) != 0); },
     nullptr, frResetButton},
    {"TGaussianFilterAction", "ActionGaussianBlur", "Blur", "Gaussian Blur", "", -1, "sGaussianFilter", "Gaussian Filter",
     fdControls, "TFormGaussianFilter", {Spin("Radius", "Radius", 0, 300, 0)},
     [](TBaseLeadFilters &F) { return LGaussianFilterBitmap(*F.FilterTarget, F.Param(0)); }},
    {"TAntiAliasAction", "ActionAntiAlias", "Filters", "Anti-Aliasing", "", -1, "sAntiAlias", "Anti-aliasing Filter",
     fdControls, "TFormAntiAliasing",
     {Spin("Tolerance", "Tolerance", 0, 200, 32), Spin("Size", "Size", 3, 11, 3),
      Combo("Filter", "Filter", "ANTIALIAS_1|ANTIALIAS_2|ANTIALIAS_3|ANTIALIAS_DIAG|ANTIALIAS_HORZ|ANTIALIAS_VERT", 0, 5)},
     [](TBaseLeadFilters &F) { return LAntiAliasBitmap(*F.FilterTarget, F.Param(0), F.Param(1), F.Param(2)); }, nullptr,
     frRunAtShow},
};

} // namespace

std::span<const TFilterRow> NeighbourhoodFilterRows()
{
    // The span looks into a constant static array, so rows stay valid after the call.
    return Rows;
}
