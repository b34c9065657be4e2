#pragma once
// TQvPictForm: the preview graphic of a packed design (".sha"). It unpacks the archive into a
// fresh folder of its own below the work folder, reads the design into a document of its own,
// and draws the whole page or one frame scaled into a rectangle: the page fills the rectangle's
// width (landscape) or height (portrait), white, centred, with black bands over the rest. It also
// answers what the open-design dialogs ask about the previewed design.
//
// Each load replaces the previous extraction; the extraction goes with the next load and with
// the graphic. Picture copies that reading the design makes go into the graphic's own folder
// too, so nothing it does reaches the open document's work copies.
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class TQvCustomBitmapForm;
class TWorkForm;

class TQvPictForm {
public:
    TQvPictForm();
    ~TQvPictForm();
    TQvPictForm(const TQvPictForm &) = delete;
    TQvPictForm &operator=(const TQvPictForm &) = delete;

    // LoadArchive with the frame names from the page list (the placements the drawing needs).
    bool LoadFromFile(const QString &path);
    // Unpacks the archive and reads its design in the load mode (the open-design dialog uses
    // the names from the page list, 2). False when the archive cannot be unpacked (*error tells
    // why) or its design not read.
    bool LoadArchive(const QString &archive, int loadMode, QString *error = nullptr);

    // The whole page into the painter's rectangle.
    void Draw(QPainter &painter, const QRect &rect) { DrawPage(painter, rect, -1); }
    // Page -1 draws every frame of the page layout, another the frame of that index.
    void DrawPage(QPainter &painter, const QRect &rect, int page);
    // The same drawing of any loaded document: the page fitted into the rectangle on black.
    static void DrawDocumentPage(TWorkForm &document, QPainter &painter, const QRect &rect, int page);

    // The page in design pixels.
    int GetWidth() const;
    int GetHeight() const;
    int PageWidthMM() const;
    int PageHeightMM() const;
    QString GetPartNumber() const;
    QString GetRemark() const;
    bool IsTwoSided() const;
    int FrameCount() const;

    // The extracted design file ("" when none) and the folder it was unpacked into.
    QString ExtractedDesign() const { return FExtractedDesign; }
    QString ExtractionFolder() const { return FFolder; }
    void DeleteExtractedFiles();

    // While set, DrawPage draws nothing; every load clears it.
    bool DrawingBlocked = false;

private:
    QString FExtractedDesign;
    QString FFolder;
    std::unique_ptr<TWorkForm> FDocument;
    std::unique_ptr<TQvCustomBitmapForm> FSheet;
};
