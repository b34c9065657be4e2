/*
 * Creates and edits text layers by mouse and keeps what is needed to undo, redo and replay each
 * step. A press on a curve point of the current text starts a drag; any other click is settled on
 * release, which opens the text properties for the layer under the pointer or for a new one.
 * Operation is 0 for an added layer and 1 for a changed one, and decides how Undo reverses the
 * step. UndoRec holds a clone of the layer and its identifier, while FRedoCopy holds the layer
 * that Execute puts back. After each change of layer the context's copies of its data must be
 * synchronised.
 */
#include "imageeditor/core/tools/TextObject.h"

#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/gdi/Dc.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"

#include <QImage>

namespace {

constexpr quint64 chNewOrChangedText = chLayerList | chRepaint | chPushTool;   // 0x2006
// Lacks chPushTool, so undoing or replaying a step does not ask for another history entry.
constexpr quint64 chTextUndone = chLayerList | chRepaint;                      // 0x2004

std::unique_ptr<TTextDrawObject> CopyOf(const TTextDrawObject &Layer)
{
    auto Copy = std::make_unique<TTextDrawObject>();
    Copy->Assign(Layer, false);
    return Copy;
}

// After a layer came or went: the context's picture of the current layer follows.
void SyncCurrentLayer(TConnectorObject &C)
{
    const TDrawObject *Layer = C.CurrentLayer();
    // With no current layer the context keeps its former values.
    if (!Layer)
        return;
    C.LayerID = Layer->ID;
    C.LayerKind = Layer->Kind;
    C.LayerRect = Layer->Rect;
    C.LayerVisible = Layer->Visible;
}

} // namespace

TTextObject::TTextObject(TConnectorObject &AConnector) : TMouseAction(AConnector)
{
    CanUndo = true;
    CanAction = true;
}

TTextObject::~TTextObject() = default;

QString TTextObject::ClassName() const
{
    return QStringLiteral("TTextObject");
}

QString TTextObject::GetCaption() const
{
    return CoreTexts().Term(Operation == 1 ? QStringLiteral("sChangeText") : QStringLiteral("sNewText"));
}

// Null when there is no current layer or when it is not a text, so callers have to test the
// result.
TTextDrawObject *TTextObject::CurrentText() const
{
    return dynamic_cast<TTextDrawObject *>(Connector->CurrentLayer());
}

// Tests each text layer against a 3 by 3 picture instead of the whole canvas. The draw offset
// brings the point to the centre: for X = 200 it is -199, and 200 - 199 = 1. Where texts overlap,
// the lowest index wins; -1 means no text was hit.
int TTextObject::TextLayerAt(int X, int Y) const
{
    const TConnectorObject &C = *Connector;
    if (!C.Layers)
        return -1;
    QImage Probe(3, 3, QImage::Format_RGB32);
    for (int I = 0; I < int(C.Layers->size()); ++I) {
        auto *Text = dynamic_cast<TTextDrawObject *>((*C.Layers)[size_t(I)].get());
        if (!Text)
            continue;
        // The picture is shared by all the layers tested, so it is wiped before each test.
        Probe.fill(Qt::white);
        TDc Dc(&Probe);
        // The point falls on the probe's centre pixel.
        Text->SetDrawOffset(1 - X, 1 - Y);
        const bool Hit = Text->HitTest(Dc, C.View, 1, 1);
        // The offset is set on the document's own layer, so it must be reset before the loop
        // returns or goes on.
        Text->SetDrawOffset(0, 0);
        if (Hit)
            return I;
    }
    return -1;
}

void TTextObject::MouseDown(TMouseButton Button, TShiftState, int, int, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (!C.CurrentLayer() || Button != mbLeft)
        return;
    FPressed = true;
    TTextDrawObject *Text = CurrentText();
    if (Text && Text->PickCurvePoint(X, Y, C.View) >= 0) {
        FPointIndex = Text->PickedPoint;
        Operation = 1;
        // Saved at the press, while the curve still has its old shape; the drag changes the layer
        // directly.
        SaveUndoState();
        C.Changes |= chPushTool;
    }
}

void TTextObject::MouseMove(TShiftState, int, int, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (!C.CurrentLayer())
        return;
    int Over = -1;
    // The third argument is true only during a drag of a picked point. Otherwise the call just
    // tells whether a curve point lies under the pointer.
    if (TTextDrawObject *Text = CurrentText())
        Over = Text->DragCurvePoint(X, Y, FPressed && FPointIndex >= 0, C.View);
    else
        FPointIndex = -1;
    if (FPressed && FPointIndex >= 0) {
        C.Changes |= chRepaint;
        // Dragging a point can change the layer's rectangle, which the context keeps a copy of.
        SyncCurrentLayer(C);
    } else if (!FPressed) {
        // A curve point takes precedence over a text, and the costlier search through the layers
        // runs only when no point is under the pointer.
        C.Cursor = Over >= 0 ? crCurvePoint : TextLayerAt(X, Y) < 0 ? crAddText : crSelectText;
    }
}

void TTextObject::MouseUp(TMouseButton Button, TShiftState, int ImageX, int ImageY, int X, int Y)
{
    TConnectorObject &C = *Connector;
    if (!C.CurrentLayer() || !FPressed || Button != mbLeft)
        return;
    FPressed = false;
    // A press that picked a curve point ends here, so finishing a drag never opens the text
    // properties.
    if (FPointIndex >= 0) {
        if (TTextDrawObject *Text = CurrentText())
            Text->ReleaseCurvePoint();
        FPointIndex = -1;
        C.Changes |= chRepaint;
        return;
    }
    // The hit test uses the canvas coordinates of the release, while the image coordinates go on
    // to the text properties.
    const int Hit = TextLayerAt(X, Y);
    if (Hit < 0)
        NewText(ImageX, ImageY);
    else
        EditText(Hit, ImageX, ImageY);
}

void TTextObject::NewText(int ImageX, int ImageY)
{
    TConnectorObject &C = *Connector;
    auto Layer = std::make_unique<TTextDrawObject>();
    // Until the insertion below, the layer belongs to this method alone. Leaving early discards it
    // and the document stays unchanged.
    if (Layer->EditProperties(ImageX, ImageY) != mrOk)
        return;
    if (!TextLayerFitsImaging(Layer->Rect)) {
        C.Status = scCantCreateImage;
        return;
    }
    const QString Plain = Layer->GetPlainText();
    // The new layer goes directly after the current one. With an index of -1 and no layers this
    // gives 0; with index 2 of three layers it gives 3, the end of the list.
    const int Index = std::clamp(C.LayerIndex + 1, 0, int(C.Layers->size()));
    TTextDrawObject *Added = Layer.get();
    C.Layers->insert(C.Layers->begin() + Index, std::move(Layer));
    // Blank text gets a numbered name. The count already includes the new layer, so the third
    // layer gets the number 3; other text lends its first ten characters.
    Added->Name = Plain.trimmed().isEmpty()
                      ? CoreTexts().Term(QStringLiteral("sLayerName")) + u' ' + QString::number(C.Layers->size())
                      : Plain.left(10);
    C.LayerIndex = Index;
    SyncCurrentLayer(C);
    Operation = 0;
    C.Changes |= chNewOrChangedText;
    // Comes after the insertion, because it clones the current layer. Undo needs only the
    // identifier from this record to find the layer and delete it.
    SaveUndoState();
}

void TTextObject::EditText(int Index, int ImageX, int ImageY)
{
    TConnectorObject &C = *Connector;
    // The clicked layer is made current first, since SaveUndoState works on the current layer.
    C.LayerIndex = Index;
    SyncCurrentLayer(C);
    auto *Layer = dynamic_cast<TTextDrawObject *>((*C.Layers)[size_t(Index)].get());
    if (!Layer)
        return;
    // The properties are edited on a copy, so a cancelled or oversized edit leaves the document's
    // layer untouched.
    std::unique_ptr<TTextDrawObject> Edited = CopyOf(*Layer);
    if (Edited->EditProperties(ImageX, ImageY) != mrOk) {
        // The click still made the layer current.
        C.Changes |= chLayerList;
        return;
    }
    if (!TextLayerFitsImaging(Edited->Rect)) {
        C.Status = scCantCreateImage;
        return;
    }
    Operation = 1;
    C.Changes |= chNewOrChangedText;
    // Must precede the assignment below, or the undo clone would hold the new text.
    SaveUndoState();
    Layer->Assign(*Edited, true);
    SyncCurrentLayer(C);
}

void TTextObject::Draw2(TDc &Canvas)
{
    if (const TTextDrawObject *Text = CurrentText())
        Text->DrawOutline(Canvas, Connector->View);
}

void TTextObject::SaveUndoState()
{
    TConnectorObject &C = *Connector;
    const TTextDrawObject *Text = CurrentText();
    if (!Text)
        return;
    FreeUndoRecord(UndoRec);
    UndoRec.TextClone = CopyOf(*Text);
    UndoRec.LayerID = Text->ID;
    UndoRec.LayerName = Text->Name;
    C.Modified = true;
}

void TTextObject::KeepRedoCopyOf(const TTextDrawObject &Layer)
{
    FRedoCopy = CopyOf(Layer);
}

void TTextObject::Undo()
{
    TConnectorObject &C = *Connector;
    const int Index = FindLayerByID(C.Layers, UndoRec.LayerID);
    if (Index < 0)
        return;
    auto *Layer = dynamic_cast<TTextDrawObject *>((*C.Layers)[size_t(Index)].get());
    if (!Layer)
        return;
    // The redo copy is the step's own layer as it stands, whichever layer is current.
    KeepRedoCopyOf(*Layer);
    if (Operation == 1) {
        if (const auto *Before = dynamic_cast<const TTextDrawObject *>(UndoRec.TextClone.get()))
            Layer->Assign(*Before, true);
    } else {
        DeleteLayerAt(C, Index);
        // The index steps back to the layer before the deleted one: 3 becomes 2. It stays at 0
        // while layers remain, and -1 stands for an empty list.
        C.LayerIndex = C.Layers->empty() ? -1 : std::max(0, C.LayerIndex - 1);
    }
    SyncCurrentLayer(C);
    C.Changes = chTextUndone;
}

void TTextObject::Redo()
{
    // The layer Execute re-makes or changes keeps the step's identifier; no other layer's
    // identifier is touched.
    Execute();
}

bool TTextObject::Execute()
{
    TConnectorObject &C = *Connector;
    // The redo copy comes from Assign, Undo or LoadFromStrings; without one there is nothing to
    // apply.
    if (!FRedoCopy || !C.Layers)
        return false;
    try {
        if (!TextLayerFitsImaging(FRedoCopy->Rect)) {
            C.Status = scCantCreateImage;
            return false;
        }
        // The document decides between adding and changing: a layer with the copy's identifier is
        // overwritten, otherwise a new one is inserted. Operation is set to match, so that a later
        // Undo reverses what was really done. The copy itself is kept and can be applied again.
        const int Index = FindLayerByID(C.Layers, FRedoCopy->ID);
        if (Index < 0) {
            auto Layer = std::make_unique<TTextDrawObject>();
            Layer->Assign(*FRedoCopy, true);
            const int At = std::clamp(C.LayerIndex + 1, 0, int(C.Layers->size()));
            C.Layers->insert(C.Layers->begin() + At, std::move(Layer));
            C.LayerIndex = At;
            Operation = 0;
        } else if (auto *Layer = dynamic_cast<TTextDrawObject *>((*C.Layers)[size_t(Index)].get())) {
            Layer->Assign(*FRedoCopy, true);
            Operation = 1;
        }
        SyncCurrentLayer(C);
    } catch (const std::bad_alloc &) {
    }
    C.Changes = chTextUndone;
    return true;
}

void TTextObject::Assign(TMouseAction &Source)
{
    auto *From = dynamic_cast<TTextObject *>(&Source);
    if (!From)
        return;
    Operation = From->Operation;
    // The record has to be taken first, since its LayerID is what finds the layer below.
    TakeUndoRecord(*From);
    // The step keeps its layer as the step left it: redo and the script take it from here.
    const int Index = FindLayerByID(Connector->Layers, UndoRec.LayerID);
    if (Index >= 0)
        if (const auto *Layer = dynamic_cast<const TTextDrawObject *>((*Connector->Layers)[size_t(Index)].get()))
            KeepRedoCopyOf(*Layer);
}

void TTextObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    const bool AutoFlush = IniFile.AutoFlush();
    // Flushing is held back while the many keys are written; the file is then updated once, and
    // only if flushing was on before.
    IniFile.SetAutoFlush(false);
    TMouseAction::WriteToIni(IniFile, Section);
    IniFile.WriteInteger(Section, QStringLiteral("m_operation"), Operation);
    // The keys of the step's own layer: its redo copy, else the layer it names.
    const TTextDrawObject *Own = FRedoCopy.get();
    // A step without a redo copy falls back to the live layer. If that is gone too, only the base
    // keys and the operation are written.
    if (!Own) {
        const int Index = FindLayerByID(Connector->Layers, UndoRec.LayerID);
        if (Index >= 0)
            Own = dynamic_cast<const TTextDrawObject *>((*Connector->Layers)[size_t(Index)].get());
    }
    if (Own)
        Own->WriteKeys(IniFile, Section);
    IniFile.SetAutoFlush(AutoFlush);
    if (AutoFlush)
        IniFile.UpdateFile();
}

void TTextObject::LoadFromStrings(const QStringList &Strings)
{
    TMouseAction::LoadFromStrings(Strings);
    QString Value;
    bool Present = false;
    for (const QString &Line : Strings) {
        const qsizetype Eq = Line.indexOf(u'=');
        // The key is matched without regard to case or surrounding blanks, and the first match
        // wins.
        if ((Eq < 0 ? Line : Line.left(Eq)).trimmed().compare(QLatin1String("m_operation"), Qt::CaseInsensitive) == 0) {
            Value = Eq < 0 ? QString() : Line.mid(Eq + 1);
            Present = true;
            break;
        }
    }
    // Without the key, Operation and the redo copy stay as they were.
    if (!Present)
        return;
    int Op = 0;
    if (!TryStrToInt(Value, Op) || Op < 0 || Op > 1)
        throw EConvertError(QStringLiteral("'%1' is not a valid value for m_operation").arg(Value));
    // The keys are read into a separate layer, and the members are set only after everything
    // succeeded, so an exception leaves Operation and FRedoCopy unchanged.
    auto Layer = std::make_unique<TTextDrawObject>();
    QString Error;
    if (!Layer->ReadKeys(Strings, &Error))
        throw EConvertError(Error);
    Operation = Op;
    FRedoCopy = std::move(Layer);
}

void RegisterTextLayerClasses()
{
    // This is the same name that ClassName returns; the two have to be kept in step.
    RegisterActionClass<TTextObject>(QStringLiteral("TTextObject"));
}
