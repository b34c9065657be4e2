#include "imageeditor/core/CoreTexts.h"

#include "platform/rt/IniFile.h"

#include <utility>

namespace {

// Every term of section "Termins" with its built-in text, in the order the main window looks them up.
const std::pair<const char *, const char *> BuiltInTerms[] = {
    {"scopy", "copy"},
    {"sBackground", "Background"},
    {"sLayerName", "Layer"},
    {"sApplyTransformation", "Apply the transformations?"},
    {"sDeleteSelection", "Delete the selection?"},
    {"sActionName", "Action"},
    {"sActionNameCaption", "Action Name"},
    {"sInputActionName", "Action Name : "},
    {"sSelectDestDir", "Choose Destination directory"},
    {"sSelectSourceDir", "Choose Source directory"},
    {"sExample", "Example : "},
    {"sFileName", "FileName"},
    {"sExt", ".Ext"},
    {"sNew", "New"},
    {"sBrush", "Brush tool"},
    {"sPen", "Pen tool"},
    {"sEraser", "Eraser tool"},
    {"sMover", "Mover tool"},
    {"sHSL", "Hue\\Saturation\\Lightness"},
    {"sContrast", "Contrast\\Brightness"},
    {"sBalance", "Color Balance"},
    {"sInvert", "Invert"},
    {"sDesaturate", "Desaturate"},
    {"sColorReplace", "Color Replace"},
    {"sGamma", "Gamma"},
    {"sChannelMixer", "Channel Mixer"},
    {"sChannelSwap", "Channel Swap"},
    {"sGradientMap", "Gradient Map"},
    {"sFreeTransform", "Free Transform"},
    {"sGeometricObject", "Geometrical Object"},
    {"sGoo", "Goo Object"},
    {"sImageSize", "Image Size"},
    {"sImageFlipHoriz", "Image Flip Horizontal"},
    {"sImageFlipVert", "Image Flip Vertical"},
    {"sLayerFilpVert", "Layer Flip Vertical"},
    {"sLayerFlipHoriz", "Layer Flip Horizontal"},
    {"sLayerRotate90", "Layer Rotate 90"},
    {"sLayerRotate180", "Layer Rotate 180"},
    {"sLayerRotate270", "Layer Rotate 270"},
    {"sLine", "Line"},
    {"sNewLayer", "New Layer"},
    {"sDeleteLayer", "Delete Layer"},
    {"sPasteLayer", "Paste"},
    {"sCopyToClip", "Copy"},
    {"sDuplicate", "Duplicate"},
    {"sCut", "Cut"},
    {"sViaCut", "Layer Via Cut"},
    {"sViaCopy", "Layer Via Copy"},
    {"sRasterize", "Rasterize"},
    {"sFilterErosion", "Filter Erosion"},
    {"sFilterDilation", "Filter Dilation"},
    {"Filter Min", "Filter Min"},
    {"Filter Max", "Filter Max"},
    {"sFilterEmboss", "Filter Emboss"},
    {"sFilterGradient", "Filter Gradient"},
    {"sFilterLaplace", "Filter Laplace"},
    {"sFilterMedian", "Filter Median"},
    {"sFilterMosaic", "Filter Mosaic"},
    {"sFilterAverage", "Filter Average"},
    {"sFilterSharpen", "Filter Sharpen"},
    {"sPosterize", "Posterize"},
    {"sFilterDespeckle", "Despeckle"},
    {"sFilterOilify", "Filter Oilify"},
    {"sFilterSolarize", "Filter Solarize"},
    {"sFilterOthers", "Filter Others"},
    {"sMagicEraser", "Magic Eraser"},
    {"sMagicFill", "Magic Fill"},
    {"sFlatten", "Flatten Image"},
    {"sMergeDown", "Merge Down"},
    {"sMergeVisible", "Merge Visible"},
    {"sChangeText", "Change Text"},
    {"sNewText", "New Text"},
    {"sMotionBlur", "Motion Blur"},
    {"sAddNoise", "Add Noise"},
    {"sGaussianFilter", "Gaussian Filter"},
    {"sHistoContrast", "Histo Contrast"},
    {"sHistoEqualize", "Histo Equalize"},
    {"sBlurFilter", "Blur Filter"},
    {"sBorder", "Border Effect"},
    {"sAntiAlias", "Anti-aliasing Filter"},
    {"sUnderlayFilter", "Underlay  Filter"},
    {"sCircleFilter", "Circle Filter"},
    {"sSlabFilter", "Slab Filter"},
    {"sWavesFilter", "Waves Filter"},
    {"sSeaWavesFilter", "Sea Waves Filter"},
    {"sRippleFilter", "Ripple Filter"},
    {"sTwirlFilter", "Twirl Filter"},
    {"sChaosFilter", "Chaos Filter"},
    {"sFishEyeFilter", "Fish Eye Filter"},
    {"sSkewFilter", "Skew Filter"},
    {"sColorBySample", "Color By Sample"},
    {"sRotateImage90", "Image Rotate 90"},
    {"sRotateImage180", "Image Rotate 180"},
    {"sRotateImage270", "Image Rotate 270"},
    {"sOpenFile", "File Open"},
    {"sSaveFileCaption", "File Save"},
    {"sSaveLayer", "Layer Save"},
    {"sLoadLayer", "Layer Load"},
    {"sNoIntersect", "Could not perform operation because selected area is empty."},
    {"sNoAffect", "Could not perform operation because affected area is empty or does not overlap the canvas."},
    {"sWriteFileError", "Could not save file."},
    {"sNeedRasterize", "This layer must be rasterized before processing.Its text will no longer be editable."},
    {"sErrorFileKind", "Could not open %s because it is not the right kind of file"},
    {"sWriteReadOnly", "Could not save file %s because the file is locked. Use the 'Properties' command in the "
                       "Windows Explorer to unlock the file."},
    {"sSaveFile", "Save changes to the file before closing?"},
    {"sNoDiskSpace", "Could not start operation because undo record can not be created. Perhaps current disk is "
                     "full. Try to clear undo list. Do you want to clear undo list now?"},
    {"sUndoClearTryAgain", "Undo list is empty. Try to continue with image editing."},
    {"sCantCreateImage", "Could not create image of specified size."},
};

} // namespace

QString GetTerm(const TIniFile *Ini, const QString &Default, const QString &Key, const QString &IniDefault)
{
    if (!Ini)
        return Default;
    const QString Value = Ini->ReadString(QStringLiteral("Termins"), Key, IniDefault);
    if (Value.isEmpty())
        return Default;
    if (Value == QLatin1String("666"))
        return QString();
    return Value;
}

TCoreTexts::TCoreTexts()
{
    Reset();
}

void TCoreTexts::Reset()
{
    FTexts.clear();
    for (const auto &[Key, Text] : BuiltInTerms)
        FTexts.insert(QString::fromLatin1(Key), QString::fromLatin1(Text));
}

void TCoreTexts::Load(const TIniFile *Ini)
{
    Reset();
    for (const auto &[Key, Text] : BuiltInTerms)
        FTexts.insert(QString::fromLatin1(Key), GetTerm(Ini, QString::fromLatin1(Text), QString::fromLatin1(Key)));
}

QString TCoreTexts::Term(const QString &Key) const
{
    return FTexts.value(Key, Key);
}

QString TCoreTexts::BuiltIn(const QString &Key)
{
    for (const auto &[K, Text] : BuiltInTerms)
        if (Key == QLatin1String(K))
            return QString::fromLatin1(Text);
    return QString();
}

QStringList TCoreTexts::Keys()
{
    QStringList Result;
    for (const auto &[Key, Text] : BuiltInTerms)
        Result.append(QString::fromLatin1(Key));
    return Result;
}

TCoreTexts &CoreTexts()
{
    static TCoreTexts Texts;
    return Texts;
}
