/*
 * Moves the current layer by changing only its rectangle, from a mouse drag, an arrow key or a
 * replay through Execute. A press records the old rectangle and saves the undo data, each move
 * adds the distance since the last point, and the release fixes the final rectangle in
 * NewPosition. That rectangle is what Execute applies and what the ini methods store. The undo
 * data has to be saved before the first shift, because it is read from the live context. A
 * selection is moved by the same distances and is restored on undo from a temporary region file.
 */
#include "imageeditor/core/tools/MoverObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/tools/ToolSupport.h"

#include <QFile>

TMoverObject::TMoverObject(TConnectorObject &AConnector) : TMouseAction(AConnector) {}

QString TMoverObject::ClassName() const
{
    return QStringLiteral("TMoverObject");
}

const TActionProperties &TMoverObject::ClassProperties()
{
    // Built once, on the first call, and chained to the base class's table, so the inherited
    // properties stay reachable through this one.
    static const TActionProperties Table = [] {
        TActionProperties T(&TMouseAction::ClassProperties());
        T.Field(QStringLiteral("FlagMoveSelection"), &TMoverObject::FlagMoveSelection)
            .Field(QStringLiteral("CutBack"), &TMoverObject::CutBack);
        return T;
    }();
    return Table;
}

const TActionProperties &TMoverObject::Properties() const
{
    return ClassProperties();
}

QString TMoverObject::GetCaption() const
{
    return CoreTexts().Term(QStringLiteral("sMover"));
}

// The layer rectangle and a selection move together; Preview moves the selection's region
// alone, else its mask is rebuilt too.
void TMoverObject::MoveBy(int Dx, int Dy, bool Preview)
{
    TConnectorObject &C = *Connector;
    C.LayerRect.translate(Dx, Dy);
    if (C.Selection && !C.Selection->IsEmpty)
        C.Selection->MoveOutline(Dx, Dy, Preview);
}

void TMoverObject::MouseDown(TMouseButton, TShiftState Shift, int ImageX, int ImageY, int, int)
{
    if (!(Shift & ssLeft))
        return;
    TConnectorObject &C = *Connector;
    FlagMoveSelection = false;
    // Has to come before SaveUndoState, which copies FOldPosition into the undo record.
    FOldPosition = C.LayerRect;
    CutBack = false;
    FPress = FLast = QPoint(ImageX, ImageY);
    FDragging = true;
    SaveUndoState();
    C.Changes = chRepaint;
}

void TMoverObject::MouseMove(TShiftState Shift, int ImageX, int ImageY, int, int)
{
    TConnectorObject &C = *Connector;
    C.Cursor = 0;
    if (!(Shift & ssLeft) || !FDragging)
        return;
    const QPoint P(ImageX, ImageY);
    // The distance is taken from the previous point, not from the press, because the rectangle has
    // already moved by the earlier steps. With a press at x 100 and moves to 103 and 107, the
    // shifts are 3 and 4, together 7.
    const QPoint D = P - FLast;
    FLast = P;
    MoveBy(D.x(), D.y(), true);
    C.Changes = chRepaint | chLayerRect;
    C.Modified = true;
}

void TMoverObject::MouseUp(TMouseButton Button, TShiftState, int ImageX, int ImageY, int, int)
{
    if (Button != mbLeft || !FDragging)
        return;
    FDragging = false;
    TConnectorObject &C = *Connector;
    const QPoint P(ImageX, ImageY);
    // The release can lie beyond the last move event, so the remaining distance is applied here.
    // It may be zero, and the selection call below is still needed then, to end the preview.
    const QPoint D = P - FLast;
    FLast = P;
    C.LayerRect.translate(D.x(), D.y());
    // Taken after the last shift, since Execute and WriteToIni work from this rectangle.
    NewPosition = C.LayerRect;
    // The preview moved the region alone: the mask follows the whole move now.
    if (C.Selection && !C.Selection->IsEmpty)
        C.Selection->MoveOutline(D.x(), D.y(), false);
    C.Changes = chPushTool | chRepaint | chLayerRect;
}

// A nudge is a move of its own: undo data first, a history entry and the modified flag after.
void TMoverObject::KeyDown(quint16 &Key, TShiftState Shift)
{
    const int Step = (Shift & ssCtrl) ? 10 : 1;
    QPoint D;
    switch (Key) {
    case VK_LEFT: D = QPoint(-Step, 0); break;
    case VK_UP: D = QPoint(0, -Step); break;
    case VK_RIGHT: D = QPoint(Step, 0); break;
    case VK_DOWN: D = QPoint(0, Step); break;
    // Other keys leave before any state, undo data or change flag is touched.
    default: return;
    }
    TConnectorObject &C = *Connector;
    FlagMoveSelection = false;
    CutBack = false;
    FOldPosition = C.LayerRect;
    SaveUndoState();
    // No release follows a key press, so the mask is rebuilt at once instead of previewed.
    MoveBy(D.x(), D.y(), false);
    NewPosition = C.LayerRect;
    C.Modified = true;
    C.Changes = chRepaint | chLayerRect | chPushTool;
}

void TMoverObject::SaveUndoState()
{
    TConnectorObject &C = *Connector;
    // An empty name tells Undo that there is no region to load, so a name left from an earlier
    // step must not survive here.
    RegionFile.clear();
    if (C.Selection && !C.Selection->IsEmpty && C.Selection->Region) {
        MakeTempName(CoreGlobals().TempFolder, QStringLiteral(".tmp"), RegionFile);
        // If the file can't be written, the name is dropped, and Undo then leaves the selection as
        // it is.
        if (!WriteRegionFile(*C.Selection->Region, RegionFile))
            RegionFile.clear();
    }
    if (FlagMoveSelection) {
        TMouseAction::SaveUndoState();
        return;
    }
    // A move changes no pixels, so the old rectangle and the layer's identifier are enough to
    // reverse it.
    UndoRec.Rect = FOldPosition;
    UndoRec.LayerID = C.LayerID;
}

void TMoverObject::Undo()
{
    TConnectorObject &C = *Connector;
    if (!RegionFile.isEmpty() && C.Selection)
        C.Selection->LoadRegionFile(RegionFile);
    if (FlagMoveSelection) {
        TMouseAction::Undo();
    } else if (const int Index = FindLayerByID(C.Layers, UndoRec.LayerID); Index >= 0) {
        (*C.Layers)[size_t(Index)]->Rect = UndoRec.Rect;
        // The context holds its own copy of the current layer's rectangle. It follows only when
        // the restored layer is the current one, as another layer may have been chosen since.
        if (Index == C.LayerIndex)
            C.LayerRect = UndoRec.Rect;
    }
    C.Changes = chRepaint;
}

bool TMoverObject::Execute()
{
    TConnectorObject &C = *Connector;
    C.Modified = true;
    if (C.Selection && !C.Selection->IsEmpty && C.Selection->Region) {
        const QRect Box = C.Selection->Region->Bounds();
        C.Selection->MoveOutline(NewPosition.left() - Box.left(), NewPosition.top() - Box.top(), false);
    }
    // The stored rectangle is set whole rather than added as a distance, so a repeated run leaves
    // the layer in the same place.
    C.LayerRect = NewPosition;
    C.Changes = chRepaint | chLayerRect;
    return true;
}

void TMoverObject::Assign(TMouseAction &Source)
{
    // The cast is unchecked: the caller must pass a TMoverObject.
    auto &From = static_cast<TMoverObject &>(Source);
    FlagMoveSelection = From.FlagMoveSelection;
    From.FlagMoveSelection = false;
    TakeUndoRecord(From);
    CutBack = From.CutBack;
    NewPosition = From.NewPosition;
    RegionFile = From.RegionFile;
    // The file name passes to this object alone, so two objects never refer to the same region
    // file after the transfer.
    From.RegionFile.clear();
}

void TMoverObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    TMouseAction::WriteToIni(IniFile, Section);
    WritePackedPoint(IniFile, Section, QStringLiteral("NLTopLeft"), NewPosition.topLeft());
    WritePackedPoint(IniFile, Section, QStringLiteral("NLBottomRight"), NewPosition.bottomRight());
}

void TMoverObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    QPoint TopLeft, BottomRight;
    if (!ReadPackedPoint(Strings, QStringLiteral("NLTopLeft"), TopLeft))
        return;
    // setTopLeft moves only that corner, so the size is right once the other corner is set too.
    // QRect's bottom right is inclusive: a 100 by 50 layer at (10, 20) is stored with (109, 69).
    NewPosition.setTopLeft(TopLeft);
    if (ReadPackedPoint(Strings, QStringLiteral("NLBottomRight"), BottomRight))
        NewPosition.setBottomRight(BottomRight);
}
