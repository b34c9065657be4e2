/*
 * Implements the commands that open a picture as a document or a layer and save the picture or one
 * layer, with the save dialog's filter list and the floating selection that layer saving uses. A
 * command works on the shared connector context: it takes FileName as given or asks for it, loads
 * or writes through the context, and reports what the application must refresh in Changes. The
 * loader is handed its target bitmap through the context's LayerBitmap, so the commands swap that
 * pointer around a load and put it back on failure. The last function registers the action classes
 * by name.
 */
#include "imageeditor/core/tools/BrushParentObject.h"
#include "imageeditor/core/tools/TextObject.h"
#include "imageeditor/core/tools/ToolClasses.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/Coloration.h"
#include "imageeditor/core/ImageSize.h"
#include "imageeditor/core/LayerCommands.h"
#include "imageeditor/core/LayerTransforms.h"
#include "imageeditor/core/MergeFlatten.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/filters/GeometricFilters.h"
#include "imageeditor/core/LayeredSave.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "imageeditor/core/SelectionObject.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"

#include <algorithm>
#include <utility>

namespace {

// Replaces the standard open dialog while set. It is not owned here, so whoever sets it must take
// it back before the object dies.
TOpenPictureChooser *GChooser = nullptr;

// A settings text, with the built-in text while the core's table does not know the key.
QString Term(const char *Key, const char *BuiltIn)
{
    const QString K = QString::fromLatin1(Key);
    const QString Text = CoreTexts().Term(K);
    // The table answers an unknown key with the key itself, so equality means "no text".
    return Text == K ? QString::fromLatin1(BuiltIn) : Text;
}

bool ChoosePicture(QString &FileName)
{
    // FileName is changed on this path only after a real choice; Cancel leaves it as it was.
    const QString Filter = OpenPictureFilter();
    if (GChooser)
        return GChooser->Execute(Filter, FileName);
    TFileDialogRequest Request;
    Request.Filter = Filter;
    const QString Chosen = DialogService().OpenFileName(Request);
    if (Chosen.isEmpty())
        return false;
    FileName = Chosen;
    return true;
}

// A step that could not write FileName names it in its message, not the picture being edited
// (the change application puts the document's name back after the message).
void NameFailedFile(TConnectorObject &C, const QString &FileName) { C.FileName = FileName; }

// Runs the save dialog prepared from Name; false on Cancel.
bool ChooseSaveName(const QString &Name, const QString &DefaultExt, QString &Chosen)
{
    TFileDialogRequest Request;
    Request.FileName = ExtractFileName(Name);
    Request.Folder = ExtractFilePath(Name);
    Request.Filter = SaveFilters().DialogFilter();
    // The index counts the entries of DialogFilter(), so both must leave out the same formats.
    Request.FilterIndex = SaveFilters().FilterIndexOf(Name);
    Request.DefaultExt = DefaultExt;
    Request.OverwritePrompt = true;
    // Called with the new type's index and the typed name. The empty string says that the index
    // stands for no save type and there is no new name to offer.
    Request.TypeChanged = [](int FilterIndex, const QString &Typed) {
        QString Renamed = Typed;
        return SaveFilters().ApplyFilterIndex(FilterIndex, Renamed) ? Renamed : QString();
    };
    // A name typed without extension takes the chosen type's (the service adds it).
    Chosen = DialogService().SaveFileName(Request);
    return !Chosen.isEmpty();
}

} // namespace

const TActionProperties &TFileCommandAction::ClassProperties()
{
    // Built once, on the first call, on top of the parent class's table, so the parent's
    // properties stay reachable through this one.
    static const TActionProperties Table = [] {
        TActionProperties T(&TNonMouseAction::ClassProperties());
        T.Add({QStringLiteral("FileName"), pkText, {}, {}});
        T.Field(QStringLiteral("isOpenForm"), &TFileCommandAction::isOpenForm);
        return T;
    }();
    return Table;
}

const TActionProperties &TFileCommandAction::Properties() const
{
    return ClassProperties();
}

TOpenPictureChooser *SetOpenPictureChooser(TOpenPictureChooser *Chooser)
{
    // Hands back the former chooser, so a caller can install its own for a while and then restore
    // the old one. Null brings back the standard dialog.
    return std::exchange(GChooser, Chooser);
}

QString OpenPictureFilter()
{
    // Pairs of label and masks, each part closed by "|". The bracketed text is only label: the
    // first entry reads (*.*) but matches just the masks listed after it.
    return QStringLiteral("All Graphics files (*.*)|*.bmp;*.jpg;*.jpeg;*.psd;*.tif;*.pcx;*.tga;*.png;*.eps;*.emf;"
                          "*.wmf|Bitmaps (*.bmp)|*.bmp|JPEG image files (*.jpg, *.jpeg)|*.jpg;*.jpeg|PhotoShop files "
                          "(*.psd)|*.psd|Tag image files (*.tif)|*.tif|PCX files (*.pcx)|*.pcx|Targa images (*.tga)|"
                          "*.tga|Portable Network Graphics (*.png)|*.png|Enapsulated PostScript files (*.eps)|*.eps|"
                          "Metafiles (*.wmf, *.emf)|*.wmf;*.emf|");
}

// Save filters ----------------------------------------------------------------------------------

void TSaveFilters::Load(const TIniFile &Settings)
{
    Formats.clear();
    Names.clear();
    QStringList Lines;
    Settings.ReadSectionValues(QStringLiteral("FilterFormats"), Lines);
    // "1=jpg;jpeg" gives "jpg;jpeg". A line without "=" is kept whole, because indexOf gives -1
    // and the cut then starts at 0.
    for (const QString &Line : Lines)
        Formats.append(Line.mid(Line.indexOf(u'=') + 1));
    Settings.ReadSectionValues(QStringLiteral("FilterNames"), Lines);
    for (const QString &Line : Lines)
        Names.append(Line.mid(Line.indexOf(u'=') + 1));
}

// The formats that have at least one extension, in file order. Dialog indexes are 1-based
// positions in this list, not in Formats, so the filter text, FilterIndexOf and ApplyFilterIndex
// must go on skipping the same entries.
QStringList TSaveFilters::ShownFormats() const
{
    QStringList Shown;
    for (const QString &Format : Formats) {
        TAString Fields;
        SplitFields(Format, u';', Fields);
        if (!Fields.isEmpty())
            Shown.append(Format);
    }
    return Shown;
}

QString TSaveFilters::DialogFilter() const
{
    QString Filter;
    for (int I = 0; I < Formats.size(); ++I) {
        TAString Fields;
        SplitFields(Formats[I], u';', Fields);
        if (Fields.isEmpty())
            continue;
        QStringList Masks;
        for (const QString &Ext : Fields)
            Masks.append(QStringLiteral("*.") + Ext);
        // Names are paired by the position in Formats, before skipping, so a format left out does
        // not shift the labels of those after it. With "jpg;jpeg" named "JPEG" the entry is
        // "JPEG|*.jpg;*.jpeg|". A format without a name gets an empty label.
        Filter += (I < Names.size() ? Names[I] : QString()) + u'|' + Masks.join(u';') + u'|';
    }
    return Filter;
}

int TSaveFilters::FilterIndexOf(const QString &FileName) const
{
    // mid(1) drops the dot. Both sides are lowered, so "Photo.JPG" finds "jpg".
    const QString Ext = ExtractFileExt(FileName).mid(1).toLower();
    const QStringList Shown = ShownFormats();
    for (int I = 0; I < Shown.size() && !Ext.isEmpty(); ++I) {
        TAString Fields;
        SplitFields(Shown[I].toLower(), u';', Fields);
        if (Fields.contains(Ext))
            return I + 1;
    }
    // One past the last entry means "no type fits", also for a name without extension. With three
    // shown formats that is 4, which ApplyFilterIndex refuses.
    return int(Shown.size()) + 1;
}

bool TSaveFilters::ApplyFilterIndex(int FilterIndex, QString &FileName) const
{
    const QStringList Shown = ShownFormats();
    if (FilterIndex < 1 || FilterIndex > Shown.size())
        return false;
    // The first three characters serve as the extension: "jpg;jpeg" gives "jpg". A format should
    // therefore begin with a three-letter extension.
    const QString Ext = Shown[FilterIndex - 1].left(3);
    if (Ext.isEmpty())
        return false;
    FileName = ChangeFileExt(FileName, u'.' + Ext);
    return true;
}

TSaveFilters &SaveFilters()
{
    // One list for the whole program. It is empty until Load() has run, and the save dialog then
    // has no types.
    static TSaveFilters Filters;
    return Filters;
}

// File open -------------------------------------------------------------------------------------

TFileOpenAction::TFileOpenAction(TConnectorObject &AConnector) : TFileCommandAction(AConnector)
{
    ID = 1104;
}

// FLoaded dies with the action, so a context still pointing at it would dangle. The comparison
// spares a pointer that has moved on to another bitmap.
TFileOpenAction::~TFileOpenAction()
{
    // The loaded picture was handed to the new document through the context.
    if (FLoaded && Connector->LayerBitmap == FLoaded.get())
        Connector->LayerBitmap = nullptr;
}

QString TFileOpenAction::ClassName() const
{
    return QStringLiteral("TFileOpenAction");
}

QString TFileOpenAction::GetCaption() const
{
    return Term("sOpenFile", "File Open");
}

bool TFileOpenAction::Execute()
{
    TConnectorObject &C = *Connector;
    // Cleared first, so that a cancelled or failed open asks for no refresh.
    C.Changes = 0;
    // The chosen name stays in the action's own FileName, so running the same action again does
    // not ask again.
    if (FileName.isEmpty() && !ChoosePicture(FileName))
        return false;
    FLoaded = std::make_unique<LBitmap>();
    LInitBitmap(*FLoaded, 0, 0, 32);
    LBitmap *Previous = C.LayerBitmap;
    C.LayerBitmap = FLoaded.get();
    if (LoadImageFile(C, FileName) != LSuccess) {   // the status says why
        // The context gets its old bitmap back before the new one is freed; the other order would
        // leave it pointing at freed memory for a moment.
        C.LayerBitmap = Previous;
        FLoaded.reset();
        return false;
    }
    C.Cursor = 0;
    C.Changes = chLayerList | chNewDocument;
    if (C.Documents)
        C.Documents->OpenDocumentWindow(C, FileName, isOpenForm == 1);
    // Reset after use, so that the flag applies to one run only.
    isOpenForm = 0;
    return true;
}

// Layer open ------------------------------------------------------------------------------------

TLayerOpenAction::TLayerOpenAction(TConnectorObject &AConnector) : TFileCommandAction(AConnector) {}

QString TLayerOpenAction::ClassName() const
{
    return QStringLiteral("TLayerOpenAction");
}

QString TLayerOpenAction::GetCaption() const
{
    return Term("sLoadLayer", "Layer Load");
}

bool TLayerOpenAction::Execute()
{
    TConnectorObject &C = *Connector;
    C.Changes = 0;
    // Checked before the dialog: without a layer list there is nowhere to put the picture, and the
    // user should not be asked.
    if (!C.Layers)
        return false;
    if (FileName.isEmpty() && !ChoosePicture(FileName))
        return false;
    LBitmap Loaded;
    LInitBitmap(Loaded, 0, 0, 32);
    LBitmap *Previous = C.LayerBitmap;
    C.LayerBitmap = &Loaded;
    // Loading can put another name into the context, so the document's name is kept here for the
    // success path.
    const QString DocumentFile = C.FileName;
    if (LoadImageFile(C, FileName) != LSuccess) {
        // The status text names the file that could not be read.
        C.LayerBitmap = Previous;
        C.Modified = SavedModified;
        return false;
    }
    C.FileName = DocumentFile; // the document keeps its own name
    C.LayerBitmap = &Loaded;
    // The layer is built from the context's bitmap and rectangle, so both must be set before the
    // call below. The rectangle takes the picture's own size.
    C.LayerRect = BitmapRect(Loaded.Width, Loaded.Height);
    InsertLoaded(LayerOfConnectorBitmap(C, UndoRec.LayerID));
    return true;
}

// Shared by Execute and Redo. The layer goes directly above the current one: with LayerIndex 2 it
// is inserted at 3.
void TLayerOpenAction::InsertLoaded(std::unique_ptr<TDrawObject> Layer)
{
    TConnectorObject &C = *Connector;
    InsertLayerAt(C, std::move(Layer), C.LayerIndex + 1);
    C.Changes = chLayerList | chRepaint;
    C.Modified = true;
    isOpenForm = 0;
}

void TLayerOpenAction::Undo()
{
    TConnectorObject &C = *Connector;
    // The layer is taken out whole and kept, so that Redo can put it back without reading the
    // file, which may have changed or gone by then.
    Undone = TakeCreatedLayer(C, UndoRec.LayerID);
    C.Changes = chLayerList | chRepaint;
}

void TLayerOpenAction::Redo()
{
    TConnectorObject &C = *Connector;
    if (Undone && C.Layers) {
        InsertLoaded(std::move(Undone));
    } else if (Execute()) {
        // No kept layer, so the file was loaded again. The new layer must carry the recorded ID,
        // in the layer and in the context alike, or a later Undo would look for an ID that no
        // layer has.
        if (TDrawObject *Layer = C.CurrentLayer()) {
            Layer->ID = UndoRec.LayerID;
            C.LayerID = UndoRec.LayerID;
        }
    }
}

// File save -------------------------------------------------------------------------------------

TFileSaveAction::TFileSaveAction(TConnectorObject &AConnector) : TFileCommandAction(AConnector)
{
    CanUndo = false;
}

QString TFileSaveAction::ClassName() const
{
    return QStringLiteral("TFileSaveAction");
}

QString TFileSaveAction::GetCaption() const
{
    return Term("sSaveFileCaption", "File Save");
}

bool TFileSaveAction::Execute()
{
    TConnectorObject &C = *Connector;
    C.StrokeBufferInUse = false;
    C.Changes = 0;
    if (FileName.isEmpty()) {
        QString &Last = CoreGlobals().LastSaveFileName;
        // Proposes the name last chosen for saving, or the document's file name without its folder
        // when there is none yet.
        const QString Proposed = Last.isEmpty() ? ExtractFileName(C.FileName) : Last;
        QString Chosen;
        if (!ChooseSaveName(Proposed, QString(), Chosen))
            return false;
        FileName = Chosen;
        // Remembered before writing, so the name is proposed again even if the save fails. A name
        // set beforehand, as a script does, skips this block and leaves the remembered one alone.
        Last = Chosen;
    }
    const bool Saved = SaveComposite(FileName, C) == LSuccess;
    // Set whether or not the file was written; only a cancelled dialog leaves Changes at 0.
    C.Changes = chResetStroke;
    if (!Saved)
        NameFailedFile(C, FileName);
    return Saved;
}

TFileSaveCloseAction::TFileSaveCloseAction(TConnectorObject &AConnector) : TFileSaveAction(AConnector) {}

QString TFileSaveCloseAction::ClassName() const
{
    return QStringLiteral("TFileSaveCloseAction");
}

bool TFileSaveCloseAction::Execute()
{
    // A cancelled or failed save ends here, so the document stays open and keeps its Modified
    // mark.
    if (!TFileSaveAction::Execute())
        return false;
    Connector->Modified = false;
    // Added with |= to keep the chResetStroke that the save has just set.
    Connector->Changes |= chCloseDocument;
    return true;
}

// Layer save ------------------------------------------------------------------------------------

TLayerSaveAction::TLayerSaveAction(TConnectorObject &AConnector) : TFileCommandAction(AConnector)
{
    CanUndo = false;
}

QString TLayerSaveAction::ClassName() const
{
    return QStringLiteral("TLayerSaveAction");
}

QString TLayerSaveAction::GetCaption() const
{
    return Term("sSaveLayer", "Layer Save");
}

// Picks the way of writing from the extension alone and returns the writer's result code, LSuccess
// when it worked. Metafile names go to the EMF writer, ".wmf" included.
int SaveLayerBitmap(const QString &FileName, const LBitmap &Bitmap)
{
    const int Format = LeadFormatOfExt(FileName);
    if (Format == LFormatWmf || Format == LFormatEmf)
        return SaveBitmapAsEmf(FileName, Bitmap);
    // TGA, BMP and PNG are written with 32 bits per pixel, the rest with 24, so "a.png" gets 32
    // and "a.jpg" 24.
    const int Bits = Format == LFormatTga || Format == LFormatBmp || Format == LFormatPng ? 32 : 24;
    return SaveBitmapSafely(FileName, Bitmap, Format, Bits, Format == LFormatJpeg ? 2 : 0);
}

bool TLayerSaveAction::Execute()
{
    TConnectorObject &C = *Connector;
    C.Changes = 0;
    if (FileName.isEmpty()) {
        QString &Last = CoreGlobals().LastSaveFileName;
        QString Chosen;
        if (!ChooseSaveName(Last.isEmpty() ? ExtractFileName(C.FileName) : Last, QStringLiteral("jpg"), Chosen))
            return false;
        FileName = Chosen;
    }
    TDrawObject *Layer = C.CurrentLayer();
    if (!Layer)
        return false;
    // Refused before any rendering or floating selection is made, so this exit has nothing to
    // undo.
    if (IsReadOnlyFile(FileName)) {
        C.Status = scWriteReadOnly;
        NameFailedFile(C, FileName);
        return false;
    }
    // Declared outside the branches because Source may point to it until the file is written.
    LBitmap Rendering;
    const LBitmap *Source = nullptr;
    bool Floating = false;
    if (Layer->Kind == 1) {
        // The renderer is a replaceable service and may be unset. Source then stays null and the
        // save ends with LErrorNoBitmap.
        const auto &Render = TextLayerServices().RenderToBitmap;
        if (Render && Render(*Layer, Rendering))
            Source = &Rendering;
    } else {
        // With a selection only the selected part is saved. If no part can be cut out, for
        // instance because the layer is hidden, Floating stays false and the whole layer is
        // written.
        if (C.Selection && !C.Selection->IsEmpty)
            Floating = MakeFloatingSelection(C);
        // CurrentLayer() is asked again because the floating part is now the current layer, while
        // Layer still means the one it was cut from. The cast holds, since that part is created as
        // a TBitmapObject.
        if (Floating)
            Source = &static_cast<TBitmapObject *>(C.CurrentLayer())->LeadBitmap;
        else if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer))
            Source = &Bitmap->LeadBitmap;
    }
    const int Result = Source ? SaveLayerBitmap(FileName, *Source) : LErrorNoBitmap;
    if (Result != LSuccess) {
        // The read-only test is repeated to choose between the two messages after the write has
        // failed.
        C.Status = IsReadOnlyFile(FileName) ? scWriteReadOnly : scWriteFileError;
        NameFailedFile(C, FileName);
    }
    // Must come after the write, because Source points into the floating layer, and must run on
    // failure too, or the temporary layer would stay in the document.
    if (Floating)
        DeleteFloatingSelection(C);
    return Result == LSuccess;
}

// Floating selection ----------------------------------------------------------------------------

bool MakeFloatingSelection(TConnectorObject &C)
{
    // Needs a visible bitmap layer and an allocated mask. Every refusal comes before the context
    // or the layer list is changed, so a caller has nothing to clean up after false.
    auto *Layer = dynamic_cast<TBitmapObject *>(C.CurrentLayer());
    if (!Layer || !Layer->Visible || !C.Selection || !C.Selection->Mask.IsAllocated())
        return false;
    // Goes in as the layer's rectangle and is used after the copy as the rectangle of the part.
    QRect R = Layer->Rect;
    auto Part = std::make_unique<TBitmapObject>();
    if (!CopySelectedPart(Layer->LeadBitmap, C.View.ImageRect, R, C.Selection->Mask, Part->LeadBitmap,
                          C.Selection->Bounds))
        return false;
    Part->ID = FloatingSelectionID;
    Part->ParentID = Layer->ID;
    Part->Rect = R;
    Part->Opacity = Layer->Opacity;
    Part->Name = Term("sFloaterName", "Floating Selection");
    // Taken before the move below, which leaves Part null. The layer object itself does not move
    // when the list grows, so the pointer stays good.
    TBitmapObject *Added = Part.get();
    C.Layers->insert(C.Layers->begin() + C.LayerIndex + 1, std::move(Part));
    // ID, rectangle, bitmap and index must change together, or the context would describe two
    // different layers. LayerKind can stay, as both are bitmap layers.
    C.LayerID = FloatingSelectionID;
    C.LayerRect = R;
    C.LayerBitmap = &Added->LeadBitmap;
    C.LayerIndex += 1;
    C.RotateCentreX = 0;
    C.RotateCentreY = 0;
    return true;
}

void DeleteFloatingSelection(TConnectorObject &C)
{
    // Found by its reserved ID and not by LayerIndex, so the call does nothing when there is no
    // floating selection.
    const int Index = FindLayerByID(C.Layers, FloatingSelectionID);
    if (Index < 0)
        return;
    DeleteLayerAt(C, Index);
    // The old pointer may refer to the bitmap just deleted. It is set again below only if the
    // layer beneath has a bitmap.
    C.LayerBitmap = nullptr;
    // The part was inserted directly above its source, so the index below is the source again: a
    // part at 3 gives 2. An empty list gives -1.
    C.LayerIndex = C.Layers->empty() ? -1 : Index - 1;
    if (TDrawObject *Below = C.CurrentLayer()) {
        C.LayerID = Below->ID;
        C.LayerKind = Below->Kind;
        C.LayerRect = Below->Rect;
        if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Below))
            C.LayerBitmap = &Bitmap->LeadBitmap;
    }
}

// Ties class names to the classes that actions are created from. The five file commands are
// registered under the same strings their ClassName() returns, so a renamed class needs both
// changed. The other families register themselves through their own functions, and a new family
// has to be added here.
void RegisterCoreActionClasses()
{
    RegisterActionClass<TFileOpenAction>(QStringLiteral("TFileOpenAction"));
    RegisterActionClass<TLayerOpenAction>(QStringLiteral("TLayerOpenAction"));
    RegisterActionClass<TFileSaveAction>(QStringLiteral("TFileSaveAction"));
    RegisterActionClass<TFileSaveCloseAction>(QStringLiteral("TFileSaveCloseAction"));
    RegisterActionClass<TLayerSaveAction>(QStringLiteral("TLayerSaveAction"));
    RegisterActionClass<TSelectionObject>(QStringLiteral("TSelectionObject"));
    RegisterActionClass<TBrushParentObject>(QStringLiteral("TBrushParentObject"));
    RegisterTextLayerClasses();
    RegisterToolClasses();
    RegisterFilterActionClasses();
    RegisterLayerCommandClasses();
    RegisterLayerTransformClasses();
    RegisterMergeFlattenClasses();
    RegisterColorationClasses();
    RegisterImageSizeClasses();
}
