#pragma once
// TQvImageObject: the picture of a region (kinds 3 and 6), also the base of the calendar
// object. It fills its region with a background colour or gradient, or draws a raster picture
// (TBitmapSmart) or a metafile (TQvMetafile) clipped to the region: at natural size with a pan
// offset, fitted proportionally, or stretched. It can stroke the region's outline, take its
// picture from a field of the frame's merge database, and keeps copies of its picture file:
// in the design's "Image" folder when the design is saved from the editor, in the work folder
// when it is loaded or chosen.
//
// Record (kinds 3 and 6): int16 kept value; tag -1, int32 12, gradient (byte on, 3 zero bytes,
// int32 angle, uint32 end colour); tag -2, int32 PanX, int32 PanY; tag -3, byte ShowOutline,
// the outline's line record; uint32 background colour; byte StretchMode; byte from-database;
// the counted picture name ("field/:/name" for a picture from the database).
#include "document/objects/QvGraphObject.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TBitmapSmart;
class TQvMetafile;
class TRegion;

// A save from the editor whose picture could not be copied into the design's "Image" folder
// (the design would otherwise refer to a picture it does not have). The design-file writer
// treats it as a failed save, like any other record error.
class EPictureCopyError : public EObjectRecordError {
public:
    using EObjectRecordError::EObjectRecordError;
};

enum : uint8_t { stNatural = 0, stProportional = 1, stStretch = 2 };

struct TQvImageInfo {
    int16_t Kept = 0;              // carried unchanged in the record
    QString PictureFile;           // full path of the picture file in use
    uint8_t StretchMode = stNatural;
    uint8_t FromDatabase = 0;
    QString FieldName;
    // At most one of the two exists. A decoded picture may be shared with the copies that undo
    // snapshots keep of this object: it is never changed in place while shared.
    std::shared_ptr<TBitmapSmart> Raster;
    std::shared_ptr<TQvMetafile> Metafile;
    int32_t PictureWidth = 0, PictureHeight = 0;
    int32_t PanX = 0, PanY = 0;    // design pixels, 0 or negative
};

// The gradient of the background as the image-editor bridge takes it.
struct TGradientBlock {
    uint8_t On = 0;
    int32_t Angle = 0;
    TColorRef EndColour = 0;
};

// While a design unpacked from an archive is read, its pictures may come only from the folder it
// was unpacked into: a picture record that names any other file leaves its region without
// picture (and says so on standard error); nothing is copied from there. The empty folder lifts
// the rule.
void SetPictureConfinement(const QString &folder);

// Picture files that undo snapshots still name: such a file is neither moved nor deleted while
// it is held (an undo must find the picture it restores). Holds are counted per path.
void HoldPictureFile(const QString &path);
void ReleasePictureFile(const QString &path);
bool IsPictureFileHeld(const QString &path);

class TQvImageObject : public TQvObject {
public:
    explicit TQvImageObject(TBezierShapes *shapes);
    ~TQvImageObject() override;

    void Draw(TDc &dc, const TRenderContext &context, int regionIndex, int rotation, int pass) override;
    void LoadFromFile(QIODevice &file, const QString &designFilePath, int loadMode, int regionIndex) override;
    // In save mode 1 the picture is copied into the design's "Image" folder after the record;
    // a copy that fails throws EPictureCopyError.
    void SaveToFile(QIODevice &file, const QString &designFilePath, int saveMode, int regionIndex) override;
    void Assign(const TQvObject &source, bool reloadPicture = false) override;
    void ToPropertiesDialog(TAttribFormState &dialog, int typeOffset, bool &fromDatabase) override;
    void FromPropertiesDialog(TAttribFormState &dialog, bool fromDatabase) override;
    bool IsFromDatabase() const override { return Info.FromDatabase != 0; }
    void MarkOutlinePass(int regionIndex, bool before) override;
    bool PanImage(TDc &dc, const TRenderContext &context, int dx, int dy) override;
    void StoreLineWidth(int regionIndex) override;
    virtual void LoadImage();
    virtual void RotateImage(int angle, int metafileAngle);

    void FreeImage();
    // Takes the source's decoded picture without reading the file again, when both name the
    // same picture file (undo snapshots and their restores).
    void SharePictureOf(const TQvImageObject &source);
    void SetPictureFile(const QString &name, bool reload);
    QString GetPictureFile() const { return Info.PictureFile; }
    void SetStretchMode(uint8_t mode) { Info.StretchMode = mode; }
    QString GetFieldName() const { return Info.FieldName; }
    void ClearDatabaseField();
    bool Is32BitPicture() const;
    bool HasPicture() const;
    // For the image-editor bridge: the colours and the file to hand over; PictureFile becomes
    // a new name in the work folder's "edit" folder when the file is missing or force is set.
    void PrepareEditCopy(int32_t &colour, TGradientBlock &gradient, QString &fileName, bool force);

    // The picture name the record stores for a save mode (without the field prefix).
    QString StoredPictureName(const QString &designFilePath, int saveMode) const;
    // The drawn size of the picture fitted into width x height keeping its aspect.
    static QSize FitProportionally(int width, int height, int pictureWidth, int pictureHeight);

    QRect ScreenRect;              // device box of the region at the last drawing (exclusive right/bottom)
    TQvImageInfo Info;
    std::unique_ptr<TQvGraphObject> Outline;
    uint8_t ContentVisible = 1;
    uint8_t ShowOutline = 0;

protected:
    void DrawContent(TDc &dc, const TRenderContext &context, int regionIndex, int pass, const TRegion *clip);
    void DrawBackground(TDc &dc, const QRect &box);

private:
    void ResolvePictureFile(const QString &storedName, const QString &designFilePath, int loadMode, int regionIndex);
    void CopyIntoImageFolder(const QString &designFilePath, const QString &storedName) const;
    void DrawRaster(TDc &dc, const TRenderContext &context, QRect destination, QRect source, int pass, int w, int h,
                    int sw, int sh, const TRegion *clip);
    void DrawMetafile(TDc &dc, const QRect &destination, int pass);
    bool IsCalendarRegion(int regionIndex) const;
};

// The work folder's copy of a picture, replacing a file of that name; copy failures leave the
// target as it was and answer false.
bool CopyPictureFile(const QString &source, const QString &target, QString *error = nullptr);
// A fresh name from the current date and time (the number of days as text without its decimal
// separator and without its first `cut` characters) followed by ext, not yet used in folder.
QString MakeTimeName(const QString &folder, const QString &ext, int cut);
