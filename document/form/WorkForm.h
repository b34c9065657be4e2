#pragma once
// TWorkForm: the editor's document, whose frames are TWorkFrames. One instance is the open
// document (OpenDocument()): the design manager makes it, the main window frees it, the edit
// windows, printing and the image-editor bridge work on it. Other instances are temporary: the
// undo snapshots, open-design previews and the design preview graphic; they use loading, the
// frame array and the preview rendering only.
//
// Besides what its base does, it keeps the undo history of the frame being edited (at most 91
// snapshots, see TakeSnapshot), the program-wide frame clipboard, places frames into the cells of
// an extra-paper template, renders frames into previews, and carries the document commands of
// the main window, the edit windows and the tool windows. The windows it refreshes are reached
// through the links of WorkFormLinks.h; message boxes go through the dialog service.
//
// GUI thread only; loading and saving use the program's one design file.
#include "document/form/QvCustomForm.h"
#include "document/form/WorkFormLinks.h"
#include "document/frame/WorkFrame.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QPainter;
class TBitmapSmart;
class TQvCustomBitmapForm;

class TWorkForm : public TQvCustomForm {
public:
    static constexpr int MaxSnapshots = 91;

    // A document with one frame "Frame1" and its (empty) undo history.
    explicit TWorkForm(bool setDefaults = true);
    // A document without frames and without a history of its own (undo snapshots, temporary
    // documents).
    explicit TWorkForm(TEmpty);
    ~TWorkForm() override;

    // ---- virtual operations ----
    void WriteFrameList(QIODevice &file) override;
    bool LoadFromFile(const QString &path, int loadMode) override;
    bool LoadDocument(TPlacementSheet *sheet, const QString &path, int loadMode) override;
    void ApplyFramePlacement(TPlacementSheet *sheet, int index, const QString &text, int loadMode) override;
    void DrawFrame(TDc &dc, TRenderContext &context, bool skipObjects, int objectOption, int index) override;

    // ---- frames ----
    TWorkFrame *WorkFrame(int index) const;
    TWorkFrame *CurrentWorkFrame() const { return WorkFrame(CurrentFrame); }
    bool IsOpenDocument() const;
    // Frees every frame but the first and clears the first, which stays as the document's only
    // frame; no frame is current (-1). In the load modes 2 and 3 that is all; otherwise the
    // update rectangle is emptied unless kept, and with resetUndo (and the rectangle not kept)
    // frame 0 is named "Frame1" and the history and the properties window's region list are
    // emptied.
    void ClearDocument(bool resetUndo, bool keepUpdateRect);
    void DeleteCurrentFrame();

    // ---- frame clipboard ----
    void CopyFramesToClipboard();
    void PasteFramesFromClipboard();
    // Writes the current frame alone as a design whose placement sits at (42, 42); the sheet's
    // placement keeps its place. False, with the reason in error when given, when nothing
    // was written.
    bool SaveCurrentFrameAs(TQvCustomBitmapForm *sheet, const QString &path, int saveMode, QString *error = nullptr);

    // ---- document commands ----
    QString GetFrameDatabase(int index) const;
    void SetFrameDatabase(bool hasDatabase, const QString &name);
    void UnbindDatabaseObjects();
    QStringList CollectDatabaseNames();
    void ApplyDatabaseRecord(TPrintDB &database);
    void ScaleOldDesignPoints();
    void RestoreFramePoints();
    void MakeAllFirstSide();
    void ShiftSecondSides(double dmm);
    void AddShapeRegion(int kind, float width, float height);
    bool AddRegionsFromSpecs(const QStringList &lines);
    bool MergeCurrentFrameObjects();
    void SelectMergeableImages(bool skipMarked);
    bool FrameHasCalendar(int index) const;

    // ---- extra paper ----
    // The template of the extra paper in the category's folder; "" when the name is no plain
    // file name (a name read from a design never reaches another folder).
    QString GetExtraPaperPath() const;
    bool CheckExtraPaperRoom();
    // Modes: 0 after the new-design dialog, 1 fill the paper with copies of the current frame,
    // 2 paste the frame clipboard, 3 place a frame just inserted by loading.
    bool PlaceFramesOnExtraPaper(int mode);

    // ---- previews ----
    // Draws frame index (-1: every frame) at its placement, scaled by the document's zoom, with
    // the page's top-left at (x0, y0) of the device context.
    void DrawFramesToCanvas(int x0, int y0, int index, TDc &canvas, const TRenderContext &view = TRenderContext());

    // ---- undo history ----
    // Records the document's current frame as the newest snapshot (at most 91; the oldest falls
    // out). Snapshots live in a ring, and share decoded pictures with the document.
    static void TakeSnapshot(TWorkForm &doc);
    // One step back; true while older snapshots remain.
    static bool UndoLastChange(TWorkForm &doc);
    // Back to the oldest snapshot, which becomes the only one.
    static void RevertAllOperations(TWorkForm &doc);
    // The current state becomes the only snapshot.
    static void ClearUndoHistory(TWorkForm &doc);
    static void CopyState(TWorkForm &target, const TWorkForm &source, bool restore);
    static void CopyDocumentInfo(TWorkForm &target, const TWorkForm &source);
    // Snapshot i of the history, 0 the newest (i below UndoCount).
    const TWorkForm &Snapshot(int i) const;

    // ---- fields ----
    int32_t DragDesignTotalX = 0, DragDesignTotalY = 0;
    int32_t DragScreenTotalX = 0, DragScreenTotalY = 0;
    bool FirstMoveDone = false;
    int32_t UndoCount = 0;      // 0..91
    int32_t UndoPosition = 0;   // 1-based snapshot equal to the current state; 0 before the first
    QString ExtraPaperNotFoundFormat;
    QString ExtraPaperNoPlaceFormat;
    QString ExtraPaperRemoveItemsFormat;
    int32_t GrabbedPoint = -1;   // -1 nothing, >= 0 a point of the current shape, -1000 the resize handle
    bool RedrawPending = false;
    bool ButtonDown = false;
    bool Saved = false;

private:
    void ReadExtraPaperFormats();
    void AppendWorkFrame(std::unique_ptr<TWorkFrame> frame);
    void RefreshAfterLoad();
    void ReleaseSnapshotPictures(TWorkForm &snapshot);
    // No snapshot held (count and position 0).
    void ResetHistory();
    void EnableHistoryButtons(bool undo, bool resetUndo, bool resetOper);
    TWorkForm &SnapshotAt(int i);

    // The history's snapshot documents, made once; logical snapshot i lives at
    // (FRingStart + i) % MaxSnapshots.
    std::array<std::unique_ptr<TWorkForm>, MaxSnapshots> FSnapshots;
    int FRingStart = 0;
};

// The open document: null until the design manager makes one.
TWorkForm *OpenDocument();
// Makes the open document when there is none; otherwise resets it (ClearDocument(true, false)).
TWorkForm &ProvideOpenDocument();
// Frees the open document (the main window, when the design is closed).
void CloseOpenDocument();

// The frame clipboard: copies of frames, and the page width in millimetres of the document they
// were copied from (-1 before the first copy).
int FrameClipboardCount();
double FrameClipboardPageWidthMm();
void ClearFrameClipboard();

// Turns a 24-bit bitmap: 90 a quarter counter-clockwise on screen, 180 a half turn, any other
// angle (270) a quarter clockwise. Callers turn only by non-zero angles.
void RotateBitmap24(TBitmapSmart &bitmap, int angle);
