#pragma once
// TQvGraphObject: the perforation line of a region (kinds 1 and 4), also the outline of a
// picture region. Record: colour (4 bytes), line width (signed 32-bit), line type (1 byte).
#include "document/objects/QvObject.h"

class TQvGraphObject : public TQvObject {
public:
    explicit TQvGraphObject(TBezierShapes *shapes);

    void Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass) override;
    void LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex) override;
    void SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex) override;
    void Assign(const TQvObject &source, bool reloadPicture = false) override;
    void ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase) override;
    void FromPropertiesDialog(TAttribFormState &dialog, bool fromDatabase) override;
    void StoreLineWidth(int regionIndex) override;

    // Strokes the region's outline with this line's colour, width and type, whatever the
    // region's kind and side (the picture object draws its outline with it).
    void DrawLine(TDc &dc, int regionIndex, int pass);

    int32_t LineWidth = 1;   // design pixels at zoom 1
    uint8_t LineType = 0;    // 0 solid, any other value dashed
};
