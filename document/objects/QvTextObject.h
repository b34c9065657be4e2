#pragma once
// TQvTextObject: the text of a region (kinds 2 and 5), drawn in lines inside a rectangle, along
// a line, or letter by letter along the outline of any other region, with an optional shadow and
// outline. The text can come from a field of the frame's merge database.
#include "document/objects/QvObject.h"

#include <QString>
#include <QStringList>

#include <cstdint>

struct TQvTextShadow {
    uint8_t On = 0;
    uint8_t Pad = 0;          // stored as read (always 0 when written by the program)
    int16_t Distance = 1;     // design pixels
    int32_t Angle = 0;        // degrees
    TColorRef Colour = 0x808080;
    bool operator==(const TQvTextShadow &) const = default;
};

struct TQvTextOutline {
    int32_t Width = 0;        // design pixels, 0 = no outline
    TColorRef Colour = 0x00FF00;
    int32_t Reserved = 0;     // stored as read (always 0 when written by the program)
    bool operator==(const TQvTextOutline &) const = default;
};

struct TQvTextInfo {
    uint8_t Style = 0;        // fsBold, fsItalic, fsUnderline, fsStrikeOut
    int32_t Size = 12;        // points
    QString FontName = QStringLiteral("Times New Roman");
    QString Text;             // lines separated by CR LF
    uint8_t FromDatabase = 0;
    QString FieldName;
    // Rectangle: -1 along the contour, 0 left, 1 centred, 2 right. Ellipse: the starting point
    // of the dialog (not used in drawing). Every other region: -1.
    int32_t Alignment = -1;
    TQvTextShadow Shadow;
    TQvTextOutline Outline;
    bool operator==(const TQvTextInfo &) const = default;
};

// Separates the field name from the text in the stored text of a database text.
inline const QString TextFieldSeparator = QStringLiteral("/:/");

class TQvTextObject : public TQvObject {
public:
    explicit TQvTextObject(TBezierShapes *shapes);

    void Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass) override;
    void LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex) override;
    void SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex) override;
    void Assign(const TQvObject &source, bool reloadPicture = false) override;
    void ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase) override;
    void FromPropertiesDialog(TAttribFormState &dialog, bool fromDatabase) override;
    bool IsFromDatabase() const override { return Info.FromDatabase != 0; }

    // Used by the merge binding and the template generator.
    void SetText(const QString &text) { Info.Text = text; }
    QString GetText() const { return Info.Text; }
    void SetFontName(const QString &name) { Info.FontName = name; }
    int GetAlignment() const { return Info.Alignment; }
    int GetFontSize() const { return Info.Size; }
    QString GetFieldName() const { return Info.FieldName; }
    void ClearDatabaseField();
    // The region's outset becomes the font size, or -1 for a text in lines in a rectangle.
    void UpdateOutset(int regionIndex);

    TQvTextInfo Info;
    int32_t TextOutMode = 0;   // along an outline: 0 on the outside, 1 within

private:
    friend class TQvTextPainter;
};
