#pragma once
// TQvCustomForm: the base of every document (the open document, the paper template, the
// wizard's document). It holds what a design has besides its frames (page, orientation, sides,
// category, remark, part number, extra-paper name, zoom and scroll state) and owns the design
// file format (".shp", also ".pap"), little-endian, counted strings of an int32 byte count and
// the bytes:
//
//   int32 9, "Zelvarine", float64 version (1.2 written; 1.0 to 1.4 read)
//   counted name field: extra-paper name "!!" part number, or the part number alone
//   int32 N, N counted frame-list strings (placement strings, or the frame names)
//   counted design information: category "#!#" remark, or the remark alone
//   int32 page width mm, int32 page height mm, int32 flags (orientation + 2 two-sided + 10 contour)
//   N frame sections (TQvCustomFrame)
//
// The frames are made by the frame maker the descendant hands to the constructor, so loading
// fills a document with the descendant's own frame class.
#include "document/form/PlacementSheet.h"
#include "document/frame/QvCustomFrame.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QIODevice;
class TDc;

// A design file that cannot be read past its header (a damaged list, design information or
// frame section, or a placement string whose angle or cell is not a number).
class EDesignFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A placement read from a frame-list string, in design pixels.
struct TParsedPlacement {
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int Angle = 0;
    int Cell = -1;
};

using TFrameMaker = std::function<std::unique_ptr<TQvCustomFrame>()>;

class TQvCustomForm {
public:
    static constexpr int SignatureLength = 9;
    static constexpr const char *Signature = "Zelvarine";
    static constexpr double WrittenVersion = 1.2;
    static constexpr int ReadErrorMessage = 89;
    // The largest page side a design file may give, in millimetres.
    static constexpr int MaxPageSizeMm = 10000;

    // CreateDocument: frame 0 made, defaults set when asked.
    explicit TQvCustomForm(bool setDefaults = true, TFrameMaker maker = {});
    // CreateEmpty: no frame, current frame -1 (file peeks, temporary documents).
    struct TEmpty {};
    explicit TQvCustomForm(TEmpty, TFrameMaker maker = {});
    virtual ~TQvCustomForm();
    TQvCustomForm(const TQvCustomForm &) = delete;
    TQvCustomForm &operator=(const TQvCustomForm &) = delete;

    // ---- virtual operations ----
    virtual void ClearFrames();
    virtual void SaveFrameSections(QIODevice &file, const QString &path, int saveMode);
    virtual QString GetFrameName(int index) const;
    virtual void CollectImageFiles(QStringList &list) const;
    virtual void WriteFrameList(QIODevice &file);
    virtual void SetFrameScale(int pageWidthPx, int pageHeightPx, int index, float zoom);
    virtual void SetFrameOrigin(int x, int y, int index);
    virtual void SetFrameOffset(int x, int y, int index);
    virtual bool DrawFrameOutline(TDc &dc, TRenderContext &context, int index);
    virtual bool LoadFromFile(const QString &path, int loadMode);
    virtual bool LoadDocument(TPlacementSheet *sheet, const QString &path, int loadMode);
    virtual void ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int loadMode);
    virtual void DrawFrame(TDc &dc, TRenderContext &context, bool skipObjects, int objectOption, int index);
    virtual void DrawAllFrames(TDc &dc, TRenderContext &context, bool skipObjects, int objectOption);
    // The version migration of one frame just read: a version-1.0 frame's points go from 96 to
    // 150 dots per inch, older shape layouts are upgraded.
    virtual void MigrateFrame(TQvCustomFrame &frame, double version);
    // The picture names that a save in this mode puts into the design's picture folder.
    virtual QStringList SavedPictureNames(const QString &path, int saveMode) const;

    // ---- saving ----
    // Writes the design file through the safe writer: a failed save (false, *error set) leaves
    // the old design and its pictures as they were.
    bool SaveToFile(TPlacementSheet *sheet, const QString &path, int saveMode, QString *error = nullptr);
    void WriteDesign(QIODevice &file, TPlacementSheet *sheet, const QString &path, int saveMode);
    void WriteHeader(QIODevice &file);
    void WritePlacementList(QIODevice &file, TPlacementSheet *sheet);
    void WriteDesignInfo(QIODevice &file);
    // The placement string of a frame list; paper templates write theirs without the cell part.
    static QString PlacementString(const TSheetPlacement &placement, bool withCell = true);

    // ---- reading ----
    // Reads a design at the start of the device (the design file, a buffer); true on success.
    // A damaged frame section shows the read-error message and keeps the frames read before it.
    bool ReadDesign(QIODevice &file, TPlacementSheet *sheet, const QString &path, int loadMode);
    bool ReadHeader(QIODevice &file, bool checkOnly);
    void ReadListStrings(QIODevice &file, QStringList &list);
    void ReadFrameList(QIODevice &file, QStringList &list, int mode);
    void ParsePlacement(TQvCustomFrame &frame, const QString &text, TParsedPlacement &placement);
    void ApplyPlacement(TPlacementSheet &sheet, TQvCustomFrame &frame, bool render, const QString &text, int index);
    // The two-sided flag of a design file, and its orientation, without loading it.
    static bool PeekDesignFile(const QString &path, int &orientation);

    // ---- previews and archive ----
    // The preview factor of a picture of that many pixels (0.64 included).
    static double PreviewFactor(qint64 pixels);
    bool SavePreviews(TPlacementSheet &sheet, int index, const QString &folder);
    bool WritePreviewJpegs(TPlacementSheet &sheet, bool reRender, const QString &folder, int index);
    bool PackList(TPlacementSheet *sheet, QStringList &list, const QString &name);

    // ---- view ----
    void SetZoom(double zoom);
    void SetOrigin(int x, int y);
    void SetOffset(int x, int y);
    void ApplyFrameScale(TQvCustomFrame &frame, int pageWidthPx, int pageHeightPx, float zoom);
    void ApplyFrameOrigin(TQvCustomFrame &frame, int x, int y);
    void ApplyFrameOffset(TQvCustomFrame &frame, int x, int y);
    bool DrawFrameOutlineOf(TDc &dc, TRenderContext &context, TQvCustomFrame &frame);
    void SetEditorPens(int32_t c1, int32_t c2, int32_t c3);

    // ---- frames ----
    int FrameCount() const { return int(Frames.size()); }
    TQvCustomFrame *Frame(int index) const;
    std::unique_ptr<TQvCustomFrame> NewFrame() const;

    // ---- fields ----
    int32_t ContourLineColour = 0;
    int32_t TextRegionColour = 0;
    int32_t ImageRegionColour = 0;
    uint32_t ContourPenColour = 0;   // the sheet colour the frame contour is drawn in
    bool HasContourPen = false;
    double Zoom = 1.0;
    int32_t OriginX = 0, OriginY = 0;
    int32_t OffsetX = 0, OffsetY = 0;
    int32_t PageWidth = 0, PageHeight = 0;
    int32_t CurrentFrame = -1;
    int32_t PageWidthMm = 0, PageHeightMm = 0;
    int32_t Orientation = 0;
    QString TemplateName;
    QString Remark;
    QString Category;
    QString PartNumber;
    uint8_t LoadMode = 0;
    bool TwoSided = false;
    double Version = 0.0;
    QString ExtraPaperName;
    bool ShowContour = false;
    // The frame count of the file last read in the count-only mode.
    int32_t ListedFrameCount = 0;
    // The file frame that the insert mode reads; reset to 0 after each insert.
    int32_t FrameToInsert = 0;

    std::vector<std::unique_ptr<TQvCustomFrame>> Frames;

private:
    bool ReadFrames(QIODevice &file, TPlacementSheet *sheet, const QString &path, const QStringList &list,
                    double version);
    void KeepConsistentAfterFailure(bool framesDiscarded);
    void CopyAccompanyingDocument(const QString &targetFolder, const QString &path);

    TFrameMaker FMaker;
};
