#include "imageeditor/core/CoreTexts.h"

#include "platform/rt/IniFile.h"

#include <utility>

namespace {

const std::pair<const char *, const char *> BuiltInTerms[] = {
    {"scopy", "copy"},
    {"sBrush", "Brush tool"},
    {"sPen", "Pen tool"},
    {"sEraser", "Eraser tool"},
    {"sBackground", "Background"},
    {"sLayerName", "Layer"},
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

TCoreTexts &CoreTexts()
{
    static TCoreTexts Texts;
    return Texts;
}
