/*
 * Describes the colour filters as a table, one row for each command, which ColorFilterRows hands
 * out. A row joins the command's names and captions with its dialog, its parameters and a function
 * that calls the imaging routine on FilterTarget. The functions capture nothing and hold no state:
 * they read their values from the command they are given and return the routine's code.
 */
#include "imageeditor/core/filters/ColorFilters.h"

#include "imageeditor/core/filters/FilterCommand.h"
#include "platform/imaging/ColorFilters.h"

namespace {

using namespace FilterParams;

// Param(n) counts the parameters in the order of the braces, so reordering them changes what the
// function reads. The fields of a row are positional too.
const TFilterRow Rows[] = {
    // The dialog goes up to 255; the command stores at most 127.
    {"TFilterSolarize", "ActionSolarize", "ImageAdjustments", "Solarize", "", -1, "sFilterSolarize", "Filter Solarize",
     fdControls, "TFormFilterSolarize", {Spin("Value", "Tile size", 0, 127).ShownAs(0, 255, 0)},
     [](TBaseLeadFilters &F) { return LSolarizeBitmap(*F.FilterTarget, F.Param(0)); }, nullptr, frRunAtShow},
    {"TPosterizeAction", "ActionPosterize", "ImageAdjustments", "Posterize", "", -1, "sPosterize", "Posterize",
     fdControls, "TFormPosterize", {Spin("Level", "Level", 2, 64, 1)},
     [](TBaseLeadFilters &F) { return LPosterizeBitmap(*F.FilterTarget, F.Param(0)); }, nullptr, 0, 1011},
    {"THistoContrastAction", "ActionHistoContrast", "ImageAdjustments", "HistoContrast", "", -1, "sHistoContrast",
     "Histo Contrast", fdControls, "TFormHistoContrast", {Spin("Change", "Change", -100, 100, 0)},
     [](TBaseLeadFilters &F) { return LHistoContrastBitmap(*F.FilterTarget, F.Param(0) * 10); }},
    {"THistoEqualizeAction", "ActionHistoEqualize", "ImageAdjustments", "HistoEqualize", "", -1, "sHistoEqualize",
     "Histo Equalize", fdNone, "", {}, [](TBaseLeadFilters &F) { return LHistoEqualizeBitmap(*F.FilterTarget, 2); }},
    // Hundredths: 100 keeps the picture.
    {"TGammaLeadAction", "ActionGamma", "ImageAdjustments", "Gamma", "", 8, "sGamma", "Gamma",
     fdOwn, "TFormGamma", {Fed("Gamma", "Gamma", 1, 240).WithDefault(1)},
     [](TBaseLeadFilters &F) { return LGammaCorrectBitmap(*F.FilterTarget, F.Param(0)); }},
    {"TFilterHSL", "ActionHSL", "ImageAdjustments", "Hue/Saturation...", "Hue/Saturation/Lightness", 5, "sHSL",
     "Hue\\Saturation\\Lightness", fdOwn, "TFormHSL",
     {Fed("Hue", "Hue", -180, 180), Fed("Saturation", "Saturation", -100, 100), Fed("Lightness", "Lightness", -100, 100)},
     [](TBaseLeadFilters &F) {
         // Hue first, then saturation, then lightness; the first failure ends the run.
         int Code = LChangeBitmapHue(*F.FilterTarget, F.Param(0));
         // The dialog's percentages are passed on times ten, so a saturation of 30 becomes 300;
         // the hue goes through unscaled. Each step works on the bitmap the previous one left.
         if (Code == LSuccess)
             Code = LChangeBitmapSaturation(*F.FilterTarget, F.Param(1) * 10);
         if (Code == LSuccess)
             Code = LChangeBitmapIntensity(*F.FilterTarget, F.Param(2) * 10);
         return Code;
     },
     nullptr, frPreviewBitmap},
};

} // namespace

// The span points at a static array, so it stays valid after the call.
std::span<const TFilterRow> ColorFilterRows()
{
    return Rows;
}
