// The undo history of the open document: up to 91 snapshots of the frame being edited.
//
// The snapshot documents are made once with the document and kept in a ring: logical snapshot
// 0 (the newest) lives at FRingStart, so taking a snapshot moves the ring's start instead of
// copying every stored state one place on. A snapshot's frame shares the decoded pictures of the
// frame it copies (a picture is never changed in place while shared), so neither taking nor
// restoring a snapshot reads a picture file again. The picture files a snapshot names are held
// (HoldPictureFile) until the snapshot is dropped or overwritten.
#include "document/form/WorkForm.h"

#include "document/objects/QvImageObject.h"
#include "foundation/state/TessaroGlobal.h"

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

TWorkFormWindows &Windows()
{
    static TWorkFormWindows none;
    TWorkFormWindows *installed = WorkFormWindows();
    return installed ? *installed : none;
}

void ForEachImage(const TQvCustomFrame &frame, const std::function<void(const TQvImageObject &)> &visit)
{
    for (const auto &object : frame.Objects)
        if (const auto *image = dynamic_cast<const TQvImageObject *>(object.get()))
            visit(*image);
}

// A copy of the frame whose pictures are the source's decoded pictures.
std::unique_ptr<TWorkFrame> CopySharingPictures(const TQvCustomFrame &source)
{
    auto copy = std::make_unique<TWorkFrame>();
    copy->AssignFrame(source, true);
    for (size_t i = 0; i < copy->Objects.size() && i < source.Objects.size(); ++i) {
        auto *target = dynamic_cast<TQvImageObject *>(copy->Objects[i].get());
        const auto *from = dynamic_cast<const TQvImageObject *>(source.Objects[i].get());
        if (target && from)
            target->SharePictureOf(*from);
    }
    return copy;
}

bool AnyRegionSelected(const TQvCustomFrame &frame)
{
    for (int i = 0; i < frame.GetRegionCount(); ++i)
        if (frame.Shapes->Shapes[size_t(i)].Selected)
            return true;
    return false;
}

}   // namespace

TWorkForm &TWorkForm::SnapshotAt(int i)
{
    std::unique_ptr<TWorkForm> &slot = FSnapshots[size_t((FRingStart + i) % MaxSnapshots)];
    if (!slot)
        slot = std::make_unique<TWorkForm>(TEmpty{});
    return *slot;
}

const TWorkForm &TWorkForm::Snapshot(int i) const { return const_cast<TWorkForm *>(this)->SnapshotAt(i); }

void TWorkForm::ReleaseSnapshotPictures(TWorkForm &snapshot)
{
    for (const auto &frame : snapshot.Frames)
        ForEachImage(*frame, [](const TQvImageObject &image) { ReleasePictureFile(image.GetPictureFile()); });
    snapshot.ClearFrames();
}

void TWorkForm::ResetHistory()
{
    for (auto &snapshot : FSnapshots)
        if (snapshot)
            ReleaseSnapshotPictures(*snapshot);
    UndoCount = 0;
    UndoPosition = 0;
}

void TWorkForm::EnableHistoryButtons(bool undo, bool resetUndo, bool resetOper)
{
    Windows().SetControlEnabled(TDocumentControl::UndoButton, undo);
    Windows().SetControlEnabled(TDocumentControl::ResetUndoButton, resetUndo);
    Windows().SetControlEnabled(TDocumentControl::ResetOperButton, resetOper);
}

void TWorkForm::CopyDocumentInfo(TWorkForm &target, const TWorkForm &source)
{
    target.PageWidthMm = source.PageWidthMm;
    target.PageHeightMm = source.PageHeightMm;
    target.Orientation = source.Orientation;
    target.TemplateName = source.TemplateName;
    target.Remark = source.Remark;
    target.Category = source.Category;
    target.PartNumber = source.PartNumber;
    target.TwoSided = source.TwoSided;
}

// Without restore the target is a snapshot and takes the source's current frame (frame 0 when
// the source is itself a snapshot); with restore the source is a snapshot whose frame replaces
// the target's current frame.
void TWorkForm::CopyState(TWorkForm &target, const TWorkForm &source, bool restore)
{
    const TQvCustomFrame *from = nullptr;
    if (restore) {
        from = source.Frame(0);
    } else {
        const bool sourceIsDocument = source.FSnapshots.front() != nullptr || source.IsOpenDocument();
        from = sourceIsDocument ? source.Frame(source.CurrentFrame) : source.Frame(0);
    }
    if (!from && restore)
        return;
    std::unique_ptr<TWorkFrame> copy = from ? CopySharingPictures(*from) : std::make_unique<TWorkFrame>();

    target.CurrentFrame = source.CurrentFrame;
    target.PageWidth = source.PageWidth;
    target.PageHeight = source.PageHeight;
    target.GrabbedPoint = -1;
    CopyDocumentInfo(target, source);

    if (!restore) {
        for (const auto &frame : target.Frames)
            ForEachImage(*frame, [](const TQvImageObject &image) { ReleasePictureFile(image.GetPictureFile()); });
        ForEachImage(*copy, [](const TQvImageObject &image) { HoldPictureFile(image.GetPictureFile()); });
        target.Frames.clear();
        target.Frames.push_back(std::move(copy));
        return;
    }
    const int current = target.CurrentFrame;
    if (current < 0 || current >= target.FrameCount())
        return;
    target.Frames[size_t(current)] = std::move(copy);
    const double zoom = Windows().EditorZoom();
    for (const auto &frame : target.Frames)
        frame->SetZoom(target.PageWidth, target.PageHeight, zoom);
    Windows().RefillRegionList();
}

void TWorkForm::TakeSnapshot(TWorkForm &doc)
{
    int count = doc.UndoCount;
    const int pos = doc.UndoPosition;
    if (pos > 1) {
        // Undo steps were taken since the last change: the states newer than the current one go.
        for (int i = 0; i < pos - 1; ++i)
            doc.ReleaseSnapshotPictures(doc.SnapshotAt(i));
        doc.FRingStart = (doc.FRingStart + pos - 1) % MaxSnapshots;
        count -= pos - 1;
    }
    // At 91 the oldest state is the one the new snapshot overwrites.
    count = std::min(count + 1, int(MaxSnapshots));
    doc.FRingStart = (doc.FRingStart + MaxSnapshots - 1) % MaxSnapshots;
    doc.UndoCount = count;
    doc.UndoPosition = 1;
    CopyState(doc.SnapshotAt(0), doc, false);

    if (count > 1 && !G().PlacingMode) {
        Windows().SetControlEnabled(TDocumentControl::UndoButton, true);
        Windows().SetControlEnabled(TDocumentControl::ResetUndoButton, true);
    }
    if (count > 2)
        Windows().SetControlEnabled(TDocumentControl::ResetOperButton, true);
    doc.Saved = false;
}

bool TWorkForm::UndoLastChange(TWorkForm &doc)
{
    if (doc.UndoPosition < doc.UndoCount) {
        if (TWorkFrame *frame = doc.CurrentWorkFrame())
            frame->AddSelectionToUpdateRect();
        CopyState(doc, doc.SnapshotAt(doc.UndoPosition), true);
        TWorkFrame *frame = doc.CurrentWorkFrame();
        if (!frame || !AnyRegionSelected(*frame))
            G().UpdateRect.Clear();
        else
            frame->AddSelectionToUpdateRect();
        ++doc.UndoPosition;
    }
    const bool more = doc.UndoPosition != doc.UndoCount;
    Windows().SetControlEnabled(TDocumentControl::UndoButton, more);
    if (doc.UndoCount - doc.UndoPosition < 2) {
        Windows().SetControlEnabled(TDocumentControl::ResetUndoButton, false);
        Windows().SetControlEnabled(TDocumentControl::ResetOperButton, false);
    }
    Windows().ResetToolButtons();
    return more;
}

void TWorkForm::RevertAllOperations(TWorkForm &doc)
{
    if (doc.UndoCount > 0) {
        const int oldest = doc.UndoCount - 1;
        CopyState(doc, doc.SnapshotAt(oldest), true);
        // The oldest snapshot equals the document now: it becomes snapshot 0, the rest go.
        for (int i = 0; i < oldest; ++i)
            doc.ReleaseSnapshotPictures(doc.SnapshotAt(i));
        doc.FRingStart = (doc.FRingStart + oldest) % MaxSnapshots;
        doc.UndoCount = 1;
        doc.UndoPosition = 1;
    }
    doc.EnableHistoryButtons(false, false, false);
}

void TWorkForm::ClearUndoHistory(TWorkForm &doc)
{
    doc.ResetHistory();
    doc.FRingStart = 0;
    CopyState(doc.SnapshotAt(0), doc, false);
    doc.UndoCount = 1;
    doc.UndoPosition = 1;
    doc.EnableHistoryButtons(false, false, false);
}
