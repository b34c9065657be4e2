/*
 * Turns the answers of the start screen, gallery and property dialogs into one open document, its
 * sheet placements and the window's paper size. The flows share the global state: DesignInfo says
 * which partition, category and path the design has, Param carries frame sizes and folders. A
 * typical flow fills a dialog, stops if it was not accepted, calls EnsureWorkForm, then loads or
 * builds the frames and tells the window. EnsureWorkForm must come before OpenDocument() is
 * dereferenced, and DesignInfo must be set before CategorySection() is used, because the section
 * name is built from it.
 */
#include "editor/QvManager.h"

#include "document/archive/DesignArchive.h"
#include "document/form/GalleryModel.h"
#include "document/form/NewDesignRules.h"
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/FormGallery.h"
#include "editor/FramePlacing.h"
#include "editor/QvManagerForm.h"
#include "editor/QvNewForm.h"
#include "editor/QvOpenForm.h"
#include "editor/QvSectionOpenForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/ui/WaitCursor.h"
#include "printing/PrintPrinter.h"
#include "widgets/FormHelp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

TTessaroGlobals &G() { return TessaroGlobals(); }

} // namespace

// Keeps a reference to the window, so the window must outlive the manager. The gallery colour is
// read once here, and a later change of the option does not reach this object.
TQvManager::TQvManager(TFormFormEditor &window, bool overwriteCheck) : FWindow(window), FOverwriteCheck(overwriteCheck)
{
    const TIniFile options(G().OptionFilePath);
    FGalleryColour = ColorRefToQColor(TColorRef(options.ReadInteger(QStringLiteral("main_info"), QStringLiteral("mainformcolor"), 14659425)));
}

TQvManager::~TQvManager() = default;

QString TQvManager::CategorySection() const
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments. The result follows DesignInfo, so it differs before and after a dialog
    // or the gallery changes the partition or category.
    return ::CategorySection(G().DesignInfo.PartitionCaption, G().DesignInfo.CategoryFolder);
}

// ---- start screen ----------------------------------------------------------------------------

int TQvManager::ShowStartScreen(qint32 &paperWidth, qint32 &paperHeight, bool wizardEnabled)
{
    int result = -1;
    {
        // The inner block destroys the start screen before the chosen flow opens its own dialog.
        // The returned number tells which button was pressed, not whether a design was opened: a
        // gallery left without a choice still gives 1.
        TQvManagerForm screen(&FWindow);
        result = screen.Execute();
    }
    switch (result) {
    case 1:
        // The wizard is never enabled from the main window: the first button opens the gallery.
        (void)wizardEnabled;
        RunGallery();
        break;
    case 2:
        NewDesign();
        break;
    case 3:
        OpenDesign(paperWidth, paperHeight, false);
        break;
    default:
        break;
    }
    return result;
}

// ---- new designs -----------------------------------------------------------------------------

int TQvManager::NewDesign() { return ExecuteNewFormDialog(2, true, nullptr); }

// Fills the dialog from the options, the global design record and, for a design from a file, the
// template. The template may be null, as it is for blank designs, so each use of it is guarded.
void TQvManager::PrepareNewFormDialog(TQvFormNewForm &dialog, int kind, bool blank, const TTemplateInfo *templ)
{
    TTessaroGlobals &g = G();
    const TIniFile options(g.OptionFilePath);
    dialog.SetOverwriteCheck(FOverwriteCheck);
    dialog.SetDocument(nullptr);
    // The template's file takes part in choosing the paper preset for kind 4 alone; the other
    // kinds pass false here.
    const TPaperPreset preset = ReadPaperPreset(options, kind == 4 && templ, templ ? templ->File : QString());
    dialog.SetOrientationOnly(0);
    dialog.SetPaperFields(preset.Width, preset.Height);
    // For these kinds the partition is already settled, so the combo boxes give way to fixed
    // labels. Kind 4 shows the category as a label too.
    if (kind == 1 || kind == 4) {
        if (templ && PartitionHasAccompanyingDocument(g.DesignInfo.PartitionId) && !templ->AccompanyingDocument.trimmed().isEmpty()) {
            dialog.MemoRemark->setPlainText(templ->AccompanyingDocument);
            dialog.BrowseNotShown = true;
        }
        dialog.ComboBoxCategory->hide();
        dialog.ComboBoxPartition->hide();
        dialog.LabelPartition->setText(g.DesignInfo.PartitionCaption);
        dialog.LabelPartition->show();
        if (kind == 1) {
            dialog.LayoutFixedPartition(true);
        } else {
            dialog.LabelCategory->setText(g.DesignInfo.CategoryCaption);
            dialog.LabelCategory->show();
            if (!blank && templ)
                dialog.SetTwoSided(templ->TwoSided);
        }
        // An orientation other than 0 or 1 is ignored, and the dialog then keeps the one it
        // already has.
        if (!blank && templ && (templ->Orientation == 0 || templ->Orientation == 1))
            dialog.SetOrientation(templ->Orientation);
    }
    dialog.FillPartitionsAndCategories(true);
    // This can switch two sides on but not off: a category without the setting, or without a
    // section, leaves the dialog's choice alone.
    if (blank && (kind == 2 || kind == 4) && options.SectionExists(CategorySection()) && ReadCategoryTwoSided(options, CategorySection()))
        dialog.SetTwoSided(true);
}

// Runs the dialog and, once accepted, builds the new design with one placement on the sheet. A
// template's frames are not loaded here: FinishGallery does that afterwards with LoadDesignFile,
// which throws away the frame prepared here.
int TQvManager::ExecuteNewFormDialog(int kind, bool blank, const TTemplateInfo *templ)
{
    TTessaroGlobals &g = G();
    const TIniFile options(g.OptionFilePath);
    TQvFormNewForm dialog(&FWindow);
    PrepareNewFormDialog(dialog, kind, blank, templ);

    // A runner, when set, answers in place of the modal dialog. Any result but Accepted leaves
    // before EnsureWorkForm clears the sheet, so cancelling does not cost the user the open
    // design.
    const int result = FNewFormRunner ? FNewFormRunner(dialog) : ShowFormModal(&dialog);
    if (result != QDialog::Accepted)
        return result;
    FWindow.AskBeforeOverwriting = dialog.SaveAsTemplateAsks();

    TWaitCursor wait;
    EnsureWorkForm();
    TWorkForm &doc = *OpenDocument();
    doc.CurrentFrame = 0;
    g.PlacingMode = 0;
    FWindow.setWindowTitle(MessageText(1) + dialog.EditTemplateName->text());
    // The pixel sizes are first derived from the millimetres already in Param; for a blank design
    // ReadCategoryFrameSize then replaces both with the category's. This has to be done before
    // RenderPlacement below, which uses the pixel size.
    g.Param.FrameWidth = MmToDesignPixels(g.Param.NewFrameWidthMm);
    g.Param.FrameHeight = MmToDesignPixels(g.Param.NewFrameHeightMm);
    if (blank)
        ReadCategoryFrameSize();
    ReadSplitPaper();
    TBitmapForm *sheet = FWindow.SheetLayout();
    if (sheet) {
        const int index = sheet->AddPlacement();
        // The contour flag is global, so it is switched off just for this one rendering and put
        // back right after it.
        const bool contour = g.Param.ShowContour != 0;
        g.Param.ShowContour = 0;   // the placement takes the item's own size
        sheet->RenderPlacement(index, g.Param.FrameWidth, g.Param.FrameHeight, 1.0, doc);
        g.Param.ShowContour = contour ? 1 : 0;
    }
    // The window's own paper fields are passed by reference, so this call changes the window
    // directly. It runs before ApplyExtraPaper, which reads the extra paper name that this call
    // stores in the document.
    ApplyNewFormDialog(FWindow.PaperWidth, FWindow.PaperHeight, blank, dialog);
    FWindow.DocumentOpened();
    ApplyExtraPaper(blank);
    if (TPrintPrinter *printer = FWindow.PrinterDriver())
        printer->AutoPaper = true;
    g.Param.FirstPlacingPending = 1;
    if (blank && doc.CurrentFrame >= 0) {
        // A category may name a ready design to start from. With partition P, category C and file
        // start.shp the path is CategoryDB/P/C/start.shp below the program folder. All three names
        // must pass IsPlainName and the file must exist; otherwise the blank frame stays.
        const QString file = options.ReadString(CategorySection(), QStringLiteral("file")).trimmed();
        const QString path = g.Param.ProgramFolder + QStringLiteral("CategoryDB/") + g.DesignInfo.PartitionId + u'/'
            + g.DesignInfo.CategoryFolder + u'/' + file;
        if (!file.isEmpty() && IsPlainName(file) && IsPlainName(g.DesignInfo.PartitionId) && IsPlainName(g.DesignInfo.CategoryFolder)
            && QFileInfo(path).isFile())
            LoadDesignFile(path);
        // LoadDesignFile closes the document when it fails, so the reference taken earlier may no
        // longer be used. OpenDocument() is asked again here and below, and null is a normal
        // answer.
        if (OpenDocument() && OpenDocument()->FrameHasCalendar(OpenDocument()->CurrentFrame))
            FWindow.RepaintEditWindows();
    }
    if (TWorkForm *open = OpenDocument()) {
        g.Param.ShowContour = open->ShowContour ? 1 : 0;
        FWindow.CheckshowContour->setChecked(open->ShowContour);
        // Set last, after the steps above have changed the document, so that the design just built
        // counts as saved.
        open->Saved = true;
    }
    return result;
}

// Copies the dialog's answers into the document and the caller's paper size, then lays the frames
// out on the extra paper if that is needed. If the layout fails, the paper name, orientation and
// size go back to their old values, while the name, remark, part number, category and sides keep
// the new ones.
void TQvManager::ApplyNewFormDialog(qint32 &paperWidth, qint32 &paperHeight, bool blank, TQvFormNewForm &dialog)
{
    TTessaroGlobals &g = G();
    TWorkForm &doc = *OpenDocument();
    const QString oldPaper = doc.ExtraPaperName;
    const int oldOrientation = doc.Orientation;
    const qint32 oldWidth = paperWidth, oldHeight = paperHeight;
    const int oldFrames = doc.FrameCount();

    doc.Orientation = dialog.Orientation();
    paperWidth = dialog.PaperWidth();
    paperHeight = dialog.PaperHeight();
    doc.PageWidthMm = paperWidth;
    doc.PageHeightMm = paperHeight;
    doc.TemplateName = dialog.EditTemplateName->text();
    doc.ExtraPaperName = dialog.ChosenExtraPaper();
    if (TBitmapForm *sheet = FWindow.SheetLayout())
        sheet->ReadMargins();
    doc.Remark = dialog.MemoRemark->toPlainText();
    doc.PartNumber = dialog.EditPartNum->text();
    // An empty choice means the dialog named no category, and the document keeps the one it has.
    if (!dialog.ChosenCategoryFolder().isEmpty())
        doc.Category = dialog.ChosenCategoryFolder();
    doc.TwoSided = dialog.TwoSided();
    if (!doc.TwoSided)
        doc.MakeAllFirstSide();
    // The path is rebuilt from partition and name: partition P and name card give P/users/card.shp
    // below the design folder. Nothing is written to disk here.
    g.DesignInfo.DesignPath = g.DesignFolder + g.DesignInfo.PartitionId + QStringLiteral("/users/") + doc.TemplateName + QStringLiteral(".shp");
    FWindow.ApplyZoom(true);
    FWindow.ReadGalleryFlags();
    if (doc.ExtraPaperName.trimmed().isEmpty())
        return;
    const QFileInfo paper(doc.GetExtraPaperPath());
    // A missing paper file gets the age -1, which no present file of a normal date has. The layout
    // is skipped when file time, paper name, partition and orientation are all unchanged, so
    // editing just a remark does not move the frames.
    const qint64 age = paper.isFile() ? paper.lastModified().toSecsSinceEpoch() : -1;
    if (age == dialog.GetInitialPaperAge() && oldPaper == doc.ExtraPaperName
        && dialog.GetInitialPartitionId() == g.DesignInfo.PartitionId && oldOrientation == doc.Orientation)
        return;
    if (!doc.PlaceFramesOnExtraPaper(0)) {
        doc.ExtraPaperName = oldPaper;
        doc.Orientation = oldOrientation;
        paperWidth = oldWidth;
        paperHeight = oldHeight;
        doc.PageWidthMm = paperWidth;
        doc.PageHeightMm = paperHeight;
        // The zoom was already applied with the new size, so it has to be applied again after the
        // old size is restored.
        FWindow.ApplyZoom(true);
    } else if (!blank && (g.PlacingMode || doc.FrameCount() < oldFrames)) {
        // Reached when the layout succeeded for a design that is not blank. Outside placing mode
        // it repaints just when frames were lost, for example 8 before and 6 after.
        g.UpdateRect.Clear();
        FWindow.RepaintEditWindows();
    }
}

// Sets millimetres and pixels together so that they stay in step. The shape stored here is used
// later by ApplyExtraPaper for the blank frame's outline.
void TQvManager::ReadCategoryFrameSize()
{
    TTessaroGlobals &g = G();
    const TCategoryFrame frame = ReadCategoryFrame(TIniFile(g.OptionFilePath), CategorySection());
    g.Param.NewFrameWidthMm = frame.WidthMm;
    g.Param.NewFrameHeightMm = frame.HeightMm;
    g.Param.NewFrameShape = std::uint8_t(frame.Shape);
    g.Param.FrameWidth = MmToDesignPixels(frame.WidthMm);
    g.Param.FrameHeight = MmToDesignPixels(frame.HeightMm);
}

void TQvManager::ReadSplitPaper()
{
    // Any exception while reading the option counts as no split paper, so a bad entry cannot stop
    // a new design from being made.
    try {
        G().Param.SplitPaper = ReadCategorySplitPaper(TIniFile(G().OptionFilePath), CategorySection()) ? 1 : 0;
    } catch (...) {
        G().Param.SplitPaper = 0;
    }
}

// Chooses where the frame's regions come from. If the paper file exists, none are added here; if
// it is missing, a matching section of extrapaper.ini gives them to every frame; failing both, a
// blank design gets the plain frame shape and its category's regions.
void TQvManager::ApplyExtraPaper(bool blank)
{
    TTessaroGlobals &g = G();
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    FWindow.CurrentTool = 0;
    bool paperFound = false;
    bool sectionApplied = false;
    const QString paperName = doc->ExtraPaperName;
    if (!paperName.isEmpty()) {
        paperFound = QFileInfo(doc->GetExtraPaperPath()).isFile();
        const QString extra = g.Param.InterfaceFolder + QStringLiteral("extrapaper.ini");
        // Regions depend on paper and partition together: paper P8 in partition Cards looks for
        // the section P8#Cards. The frame size below comes from the section P8 alone, as it does
        // not vary by partition.
        const QString section = paperName + u'#' + g.DesignInfo.PartitionCaption;
        if (!paperFound && QFileInfo(extra).isFile() && doc->FrameCount() > 0) {
            const TIniFile ini(extra);
            if (ini.SectionExists(section)) {
                sectionApplied = true;
                const int w = ini.ReadInteger(paperName, QStringLiteral("framew"), -1);
                const int h = ini.ReadInteger(paperName, QStringLiteral("frameh"), -1);
                // -1 stands for an absent entry. Both values are needed; with just one of them the
                // earlier frame size stays whole.
                if (w != -1 && h != -1) {
                    g.Param.NewFrameWidthMm = float(w);
                    g.Param.NewFrameHeightMm = float(h);
                    g.Param.FrameWidth = MmToDesignPixels(w);
                    g.Param.FrameHeight = MmToDesignPixels(h);
                }
                // The helpers called in the loop work on the current frame, so the index is moved
                // through all frames and then put back. Old contour regions go first, or the new
                // ones would be added on top of them.
                const int current = doc->CurrentFrame;
                for (int i = 0; i < doc->FrameCount(); ++i) {
                    doc->CurrentFrame = i;
                    doc->CurrentWorkFrame()->DeleteContourRegions();
                    ApplyFrameSection(extra, section);
                    // The sheet may be missing or hold fewer placements than the document has
                    // frames, hence the bound on i.
                    if (TBitmapForm *sheet = FWindow.SheetLayout(); sheet && i < sheet->PlacementCount())
                        sheet->RenderPlacement(i, g.Param.FrameWidth, g.Param.FrameHeight, 1.0, *doc);
                }
                doc->CurrentFrame = current;
            }
        }
    }
    if (blank && !paperFound && !sectionApplied) {
        doc->AddShapeRegion(g.Param.NewFrameShape, float(g.Param.FrameWidth), float(g.Param.FrameHeight));
        ApplyFrameSection(g.OptionFilePath, g.DesignInfo.PartitionCaption + u'#' + g.DesignInfo.CategoryFolder);
    }
    FWindow.RepaintEditWindows();
}

// Adds the regions described by a section to the open document. A missing section adds nothing,
// but the undo history is still reset.
void TQvManager::ApplyFrameSection(const QString &iniPath, const QString &section)
{
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    const TIniFile ini(iniPath);
    if (ini.SectionExists(section)) {
        QStringList lines;
        ini.ReadSectionValues(section, lines);
        FWindow.EnableObjectButtons(doc->AddRegionsFromSpecs(lines));
    }
    // The state after setup becomes the new starting point, so Undo cannot take the user back to a
    // frame without its prepared regions.
    TWorkForm::TakeSnapshot(*doc);
    TWorkForm::ClearUndoHistory(*doc);
}

// Replaces the frames of the open document with those of a design file, keeping the document
// itself and the paper chosen in the dialog. It needs an open document and a sheet. On failure it
// leaves no document open, so callers must not use a pointer they took before the call.
bool TQvManager::LoadDesignFile(const QString &path)
{
    TWorkForm *doc = OpenDocument();
    TBitmapForm *sheet = FWindow.SheetLayout();
    if (!doc || !sheet)
        return false;
    // The one blank frame of the new design gives way to the template's first frame.
    if (sheet->PlacementCount() > 0) {
        // Deletion works on the selection, so everything else is deselected first and just
        // placement 0 goes.
        sheet->DeselectAll();
        sheet->PlacementAt(0).Selected = true;
        sheet->DeleteSelectedPlacements();
    }
    // The frames are emptied and the index set to -1 before loading, because lmInsertFrame adds to
    // what the document holds. A load that succeeds but brings no frame is treated as a failure.
    doc->Frames.clear();
    doc->CurrentFrame = -1;
    if (!doc->LoadDocument(sheet, path, lmInsertFrame) || doc->FrameCount() == 0) {
        FWindow.CloseDocument();
        CloseOpenDocument();
        ShowMessage(MessageText(83));
        return false;
    }
    doc->CurrentFrame = 0;
    FWindow.DocumentOpened();
    ApplyExtraPaper(false);
    return true;
}

// ---- the gallery -----------------------------------------------------------------------------

void TQvManager::RunGallery()
{
    TTessaroGlobals &g = G();
    int result = 0;
    TDesignInfo chosen;
    QString templ;
    {
        // The record and template name are copied out before the gallery is destroyed at the end
        // of the block, so the new-design dialog opens with the gallery already gone.
        TGalleryForm gallery(&FWindow);
        if (!g.DesignInfo.PartitionCaption.isEmpty())
            gallery.Model().StartInPartition();
        gallery.Model().SetStartLevel(gallery.Model().StartLevel());
        result = FGalleryRunner ? FGalleryRunner(gallery) : gallery.ShowGallery(FGalleryColour);
        chosen = gallery.Record();
        templ = gallery.ChosenTemplate();
    }
    FinishGallery(result, chosen, templ);
}

int TQvManager::FinishGallery(int galleryResult, const TDesignInfo &chosen, const QString &templ)
{
    TTessaroGlobals &g = G();
    // The new-design dialog reads partition and category from the global record, so the gallery's
    // choice is put there before the dialog is known to be accepted. This copy brings the old
    // record back if it is not.
    const TDesignInfo kept = g.DesignInfo;
    int result = QDialog::Rejected;
    if (galleryResult == TGalleryModel::ResultTemplate) {
        g.DesignInfo = chosen;
        TTemplateInfo info;
        // PeekDesignFile returns whether the design is two-sided and writes the orientation
        // through its second argument, both without loading the design into the open document.
        info.TwoSided = TQvCustomForm::PeekDesignFile(templ, info.Orientation);
        info.File = templ;
        if (PartitionHasAccompanyingDocument(g.DesignInfo.PartitionId))
            info.AccompanyingDocument = FindHelpFile(templ);
        result = ExecuteNewFormDialog(4, false, &info);
        if (result == QDialog::Accepted) {
            if (LoadDesignFile(templ))
                FWindow.FitFrameToWindow();
        } else {
            g.DesignInfo = kept;
        }
    } else if (galleryResult == TGalleryModel::ResultBlankDesign) {
        g.DesignInfo = chosen;
        result = ExecuteNewFormDialog(4, true, nullptr);
        if (result != QDialog::Accepted)
            g.DesignInfo = kept;
    }
    return result;
}

// ---- properties ------------------------------------------------------------------------------

void TQvManager::PreparePropertiesDialog(TQvFormNewForm &dialog, TWorkForm &document, bool fixedPartition)
{
    // Unlike PrepareNewFormDialog, this fills the fields from an existing document and hands it to
    // the dialog, so the user starts from the present values.
    TWorkForm *doc = &document;
    dialog.SetOverwriteCheck(FOverwriteCheck);
    dialog.SetDocument(doc);
    dialog.setWindowTitle(MessageText(2));
    dialog.SetOrientationOnly(doc->Orientation);
    dialog.SetPaperFields(FWindow.PaperWidth, FWindow.PaperHeight);
    dialog.EditTemplateName->setText(doc->TemplateName);
    dialog.MemoRemark->setPlainText(doc->Remark);
    dialog.EditPartNum->setText(doc->PartNumber);
    dialog.FillPartitionsAndCategories(false);
    dialog.LayoutFixedPartition(fixedPartition);
    if (fixedPartition)
        dialog.LabelPartition->setText(G().DesignInfo.PartitionCaption.toUpper());
    dialog.SetTwoSided(doc->TwoSided);
    dialog.SetCategoryDefaults(false);
}

void TQvManager::EditFormProperties(bool fixedPartition)
{
    TTessaroGlobals &g = G();
    TWorkForm *doc = OpenDocument();
    if (!doc)
        return;
    TQvFormNewForm dialog(&FWindow);
    PreparePropertiesDialog(dialog, *doc, fixedPartition);
    // Taken before the dialog's answers are applied, to tell afterwards whether the paper really
    // changed.
    const QString oldPaper = doc->ExtraPaperName;
    const int oldOrientation = doc->Orientation;
    const int result = FNewFormRunner ? FNewFormRunner(dialog) : ShowFormModal(&dialog);
    if (result != QDialog::Accepted)
        return;
    FWindow.AskBeforeOverwriting = dialog.SaveAsTemplateAsks();
    const bool wasTwoSided = doc->TwoSided;
    ApplyNewFormDialog(FWindow.PaperWidth, FWindow.PaperHeight, false, dialog);
    // A design that has just become two-sided has no picture of its second side yet, so side 1 is
    // rendered for each placement.
    if (!wasTwoSided && doc->TwoSided)
        if (TBitmapForm *sheet = FWindow.SheetLayout())
            for (int i = 0; i < sheet->PlacementCount(); ++i) {
                const TSheetPlacement p = sheet->Placement(i);
                // For a quarter turn the sides are swapped back to the unturned frame: a placement
                // 55 wide and 90 high at 90 degrees is rendered as 90 by 55. At 0 or 180 degrees
                // the sizes pass as they are.
                const bool turned = p.Angle == 90 || p.Angle == 270;
                sheet->RenderPlacementSide(i, 1, turned ? p.Height : p.Width, turned ? p.Width : p.Height, 1.0, *doc);
            }
    FWindow.setWindowTitle(MessageText(1) + u' ' + doc->TemplateName);
    if (TPrintPrinter *printer = FWindow.PrinterDriver())
        printer->AutoPaper = true;
    // If ApplyNewFormDialog could not lay out the frames it restored the old paper, both
    // comparisons then find no change, and the frames are left alone.
    if (oldPaper != doc->ExtraPaperName || oldOrientation != doc->Orientation) {
        g.Param.FirstPlacingPending = 1;
        ApplyExtraPaper(false);
    }
    FWindow.RefreshView();
}

// ---- opening ---------------------------------------------------------------------------------

void TQvManager::PrepareSelectPartition(TQvFormNewForm &dialog)
{
    // Reuses the new-design dialog as a plain partition chooser by hiding its other groups. The
    // category flag is set before the lists are filled, and the group is hidden after it.
    dialog.setWindowTitle(CaptionText(182));
    dialog.GroupBoxPaper->hide();
    dialog.GroupName->hide();
    dialog.RadioGroupTypeSide->hide();
    dialog.CategoryStaysHidden = true;
    dialog.FillPartitionsAndCategories(true);
    dialog.GroupCategory->hide();
}

// Returns 1 to go on and 2 when the user cancelled. With fewer than two partitions there is
// nothing to ask: a single one is taken, and an empty list leaves the record as it is but still
// returns 1.
int TQvManager::SelectPartition()
{
    TTessaroGlobals &g = G();
    TPartitionList partitions;
    LoadPartitionList(partitions);
    if (partitions.size() < 2) {
        if (partitions.size() == 1) {
            g.DesignInfo.PartitionCaption = partitions.front().Name;
            g.DesignInfo.PartitionId = partitions.front().Info->Folder;
        }
        return 1;
    }
    TQvFormNewForm dialog(&FWindow);
    PrepareSelectPartition(dialog);
    const int result = (FNewFormRunner ? FNewFormRunner(dialog) : ShowFormModal(&dialog)) == QDialog::Accepted ? 1 : 2;
    if (result == 1 && !dialog.ChosenPartitionId().isEmpty()) {
        g.DesignInfo.PartitionCaption = dialog.ChosenPartitionCaption();
        g.DesignInfo.PartitionId = dialog.ChosenPartitionId();
    }
    return result;
}

// After Open or Open archive loaded the design into the open document: the view, or, when the
// file could not be read, the message and no document left bearing the file's path.
namespace {

bool FinishOpening(TFormFormEditor &window, bool loaded, qint32 &paperWidth, qint32 &paperHeight)
{
    TTessaroGlobals &g = G();
    TWorkForm *doc = OpenDocument();
    // A file that loads without any frame counts as unreadable. The caller's paper size is not
    // touched in that case.
    if (!loaded || !doc || doc->FrameCount() == 0) {
        window.CloseDocument();
        CloseOpenDocument();
        g.DesignInfo.DesignPath.clear();
        MessageBox(MessageText(89), QString(), MB_OK | MB_ICONERROR);
        return false;
    }
    doc->SetZoom(window.Zoom);
    paperWidth = doc->PageWidthMm;
    paperHeight = doc->PageHeightMm;
    return true;
}

} // namespace

void TQvManager::OpenDesign(qint32 &paperWidth, qint32 &paperHeight, bool import)
{
    TTessaroGlobals &g = G();
    TWorkForm *open = OpenDocument();
    // An import adds a frame to the open design, so a lack of room on its extra paper ends the
    // flow before the user is asked for a file.
    if (import && open && !open->CheckExtraPaperRoom())
        return;
    QString path;
    int frame = 0;
    QString partitionId, partitionCaption;
    {
        // The choices are copied out of the dialog, which is gone before the possibly slow loading
        // starts.
        TQvSectionFormOpenForm dialog(&FWindow);
        LoadPartitionList(dialog.Partitions());
        if (!dialog.Partitions().empty() && g.DesignInfo.PartitionCaption.isEmpty()) {
            g.DesignInfo.PartitionCaption = dialog.Partitions().front().Name;
            g.DesignInfo.PartitionId = dialog.Partitions().front().Info->Folder;
        }
        dialog.FillPartitionBox();
        const int result = dialog.Execute(path, import);
        if (result != QDialog::Accepted || path.isEmpty())
            return;
        frame = dialog.ChosenFrame();
        partitionId = dialog.SelectedPartitionId();
        partitionCaption = dialog.SelectedPartitionCaption();
    }
    TWaitCursor wait;
    if (import) {
        if (!open)
            return;
        // Tells the document which frame of the file to take, so it must be set before
        // LoadDocument. This branch does not call EnsureWorkForm, which would clear the sheet of
        // the design being added to.
        open->FrameToInsert = frame;
        if (!open->LoadDocument(FWindow.SheetLayout(), path, lmInsertFrame)) {
            MessageBox(MessageText(89), QString(), MB_OK | MB_ICONERROR);
            return;
        }
        FWindow.DatabaseNames = open->CollectDatabaseNames();
        FWindow.RefreshView();
        FWindow.RepaintEditWindows();
        return;
    }
    OpenDesignPath(path, paperWidth, paperHeight, partitionId, partitionCaption);
}

bool TQvManager::OpenDesignPath(const QString &path, qint32 &paperWidth, qint32 &paperHeight, const QString &partitionId,
                                const QString &partitionCaption)
{
    TTessaroGlobals &g = G();
    // The path is set before loading; FinishOpening clears it again if the load fails. The
    // partition is changed further down, after success, so a failed file does not alter it.
    g.DesignInfo.DesignPath = path;
    EnsureWorkForm();
    g.PlacingMode = 1;
    TWorkForm &doc = *OpenDocument();
    const bool loaded = doc.LoadDocument(FWindow.SheetLayout(), path, lmOpen);
    if (!FinishOpening(FWindow, loaded, paperWidth, paperHeight))
        return false;
    // Drops just the last suffix: my.card.shp becomes my.card.
    doc.TemplateName = QFileInfo(path).completeBaseName();
    if (!partitionId.isEmpty()) {
        g.DesignInfo.PartitionCaption = partitionCaption;
        g.DesignInfo.PartitionId = partitionId;
    }
    g.Param.ShowContour = doc.ShowContour ? 1 : 0;
    FWindow.CheckshowContour->setChecked(doc.ShowContour);
    FWindow.DocumentOpened();
    return true;
}

void TQvManager::OpenFormArchive(qint32 &paperWidth, qint32 &paperHeight)
{
    TTessaroGlobals &g = G();
    QString archive;
    {
        TQvFormOpenForm dialog(&FWindow);
        const int result = dialog.Execute(archive, false);
        if (result != QDialog::Accepted || archive.isEmpty())
            return;
    }
    if (SelectPartition() != 1)
        return;
    const QString target = IncludeTrailingSlash(g.Param.WorkFolder) + QStringLiteral("archive/");
    // The folder is emptied first so that files of an earlier archive cannot mix with this one's.
    DeleteFolder(target);
    QDir().mkpath(target);
    QString design, document;
    if (!UnpackDesignArchive(archive, target, design, document) || design.isEmpty())
        return;   // an archive that cannot be unpacked leaves the open design as it was
    // Closing the design was left to here: a failed unpacking keeps it.
    FWindow.CloseDocument();
    const QString name = QFileInfo(archive).completeBaseName();
    // The design is read from the unpacked copy, but its path points into the chosen partition's
    // users folder: an archive named card gives users/card.shp there.
    g.DesignInfo.DesignPath = g.DesignFolder + g.DesignInfo.PartitionId + QStringLiteral("/users/") + name + QStringLiteral(".shp");
    EnsureWorkForm();
    g.PlacingMode = 1;
    TWorkForm &doc = *OpenDocument();
    const bool loaded = doc.LoadDocument(FWindow.SheetLayout(), design, lmOpen);
    if (!FinishOpening(FWindow, loaded, paperWidth, paperHeight))
        return;
    doc.TemplateName = name;
    // Text that came with the archive replaces the remark loaded from the design; without it the
    // design's own remark stays.
    if (!document.isEmpty())
        doc.Remark = document;
    g.Param.ShowContour = doc.ShowContour ? 1 : 0;
    FWindow.CheckshowContour->setChecked(doc.ShowContour);
    FWindow.DocumentOpened();
}

// ---- the open document -----------------------------------------------------------------------

void TQvManager::EnsureWorkForm()
{
    // Passes false so that just the edit folder goes. OpenFormArchive has its unpacked design in
    // archive/ under the same work folder at this point, and a full clearing would delete it
    // before it is loaded.
    if (OpenDocument())
        ClearTempFolders(false);
    ProvideOpenDocument();
    FWindow.CreateFirstEditWindow();
    if (TBitmapForm *sheet = FWindow.SheetLayout())
        sheet->Clear();
}

void TQvManager::ClearTempFolders(bool all)
{
    const QString work = IncludeTrailingSlash(G().Param.WorkFolder);
    // With no work folder set, the path is empty or a lone slash, and deleting below it would
    // reach outside the program's own folders.
    if (work.size() <= 1)
        return;
    DeleteFolder(work + QStringLiteral("edit/"));
    if (all) {
        DeleteFolder(work);
        DeleteFolder(work + QStringLiteral("Image/"));
    }
}
