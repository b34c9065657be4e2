/*
 * Builds one ordered table of term keys and English texts from the list below and the caption rows
 * of the filters and colour commands, and keeps a second, changeable set of texts on top of it.
 * The table is made on first use and then stays fixed; resetting copies it into the object's hash,
 * and loading overwrites those copies with what the settings file gives. Lookups of current texts
 * read only the hash, while the built-in texts and the key list come straight from the table. One
 * shared object serves the whole program and holds the English texts until settings are loaded.
 */
#include "imageeditor/core/CoreTexts.h"

#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/filters/FilterRows.h"
#include "platform/rt/IniFile.h"

#include <QSet>
#include <utility>
#include <vector>

namespace {

// Every term of section "Termins" with its built-in text, in the order the main window looks
// them up; the captions of the filters and the colour commands follow from their rows.
const std::pair<const char *, const char *> OwnTerms[] = {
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
    {"sMagicEraser", "Magic Eraser"},
    {"sMagicFill", "Magic Fill"},
    {"sFlatten", "Flatten Image"},
    {"sMergeDown", "Merge Down"},
    {"sMergeVisible", "Merge Visible"},
    {"sChangeText", "Change Text"},
    {"sNewText", "New Text"},
    {"sHistoContrast", "Histo Contrast"},
    {"sHistoEqualize", "Histo Equalize"},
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

using TTerms = std::vector<std::pair<QString, QString>>;

// Callers iterate over the returned reference, and its order is the lookup order that Keys() hands
// out.
const TTerms &BuiltInTerms()
{
    static const TTerms Terms = [] {
        TTerms All;
        QSet<QString> Keys;
        // The first text added for a key wins and later ones are dropped, so the order of the
        // three loops below decides which text a shared key gets. Rows with an empty key add
        // nothing.
        auto Add = [&](const QString &Key, const QString &Text) {
            if (!Key.isEmpty() && !Keys.contains(Key)) {
                Keys.insert(Key);
                All.emplace_back(Key, Text);
            }
        };
        // The literals are read as Latin-1, one character per byte, so a UTF-8 multi-byte
        // character put in the table would come out as several wrong ones.
        for (const auto &[Key, Text] : OwnTerms)
            Add(QString::fromLatin1(Key), QString::fromLatin1(Text));
        for (const TFilterRow *Row : FilterRows())
            Add(QString::fromLatin1(Row->CaptionKey), QString::fromLatin1(Row->CaptionDefault));
        for (const TFilterRow &Row : ColorationRows())
            Add(QString::fromLatin1(Row.CaptionKey), QString::fromLatin1(Row.CaptionDefault));
        return All;
    }();
    return Terms;
}

} // namespace

QString GetTerm(const TIniFile *Ini, const QString &Default, const QString &Key, const QString &IniDefault)
{
    if (!Ini)
        return Default;
    // IniDefault passes through the same two tests as a stored value, so a missing key with
    // IniDefault "666" also gives an empty text.
    const QString Value = Ini->ReadString(QStringLiteral("Termins"), Key, IniDefault);
    if (Value.isEmpty())
        return Default;
    // An empty value already means Default, so a settings file needs this marker to blank a text.
    // For sCut with Default "Cut": "Couper" gives "Couper", an empty value gives "Cut", and "666"
    // gives no text.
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
    // Clearing first also drops keys outside the table that SetTerm added; the loop alone would
    // leave them in place.
    FTexts.clear();
    for (const auto &[Key, Text] : BuiltInTerms())
        FTexts.insert(Key, Text);
}

void TCoreTexts::Load(const TIniFile *Ini)
{
    // Starting from the built-in state keeps nothing of an earlier load or of SetTerm.
    Reset();
    for (const auto &[Key, Text] : BuiltInTerms())
        FTexts.insert(Key, GetTerm(Ini, Text, Key));
}

QString TCoreTexts::Term(const QString &Key) const
{
    // A term blanked by "666" is still present in the hash, so it returns its empty text and not
    // the key.
    return FTexts.value(Key, Key);
}

QString TCoreTexts::BuiltIn(const QString &Key)
{
    // Searches the table and not FTexts, so the result is the same before and after Load or
    // SetTerm.
    for (const auto &[K, Text] : BuiltInTerms())
        if (Key == K)
            return Text;
    return QString();
}

QStringList TCoreTexts::Keys()
{
    QStringList Result;
    for (const auto &[Key, Text] : BuiltInTerms())
        Result.append(Key);
    return Result;
}

TCoreTexts &CoreTexts()
{
    // Constructed on the first call, and the constructor fills in the built-in texts, so Term
    // works even before Load.
    static TCoreTexts Texts;
    return Texts;
}
