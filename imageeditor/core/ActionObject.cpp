/*
 * Carries the base behaviour of the editor's actions: published properties, script sections and
 * undo. SaveUndoState fills the action's record from the current layer; Undo looks that layer up
 * by ID and copies the kept state back. Bitmap layers (Kind 0) are kept as pixels, whole or as row
 * spans, while other layers are cloned and restored through installed services. LoadScriptStep is
 * the reverse of WriteToIni: it creates an action by name and feeds it the section's lines.
 * Records can name a temporary file as well as hold memory, so they are freed explicitly.
 */
#include "imageeditor/core/ActionObject.h"

#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "platform/imaging/BitmapRegion.h"
#include "platform/imaging/BitmapTransforms.h"
#include "platform/imaging/ParallelRows.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"

#include <QFile>
#include <algorithm>
#include <utility>
#include <cstring>

// Defined here, where the types behind the owning pointers are complete. The destructor releases
// memory only; a file named by TempFile is removed by FreeUndoRecord.
TUndoRec::TUndoRec() = default;
TUndoRec::~TUndoRec() = default;
TUndoRec::TUndoRec(TUndoRec &&) noexcept = default;
TUndoRec &TUndoRec::operator=(TUndoRec &&) noexcept = default;

namespace {
TTextLayerServices &InstalledTextLayerServices()
{
    static TTextLayerServices Services;
    return Services;
}
} // namespace

const TTextLayerServices &TextLayerServices()
{
    return InstalledTextLayerServices();
}

// Puts Services in place and keeps what was there before, which the destructor puts back. Nested
// scopes must therefore end in reverse order, or the wrong set stays installed.
TTextLayerServicesScope::TTextLayerServicesScope(TTextLayerServices Services)
    : FPrevious(std::exchange(InstalledTextLayerServices(), std::move(Services)))
{
}

TTextLayerServicesScope::~TTextLayerServicesScope()
{
    InstalledTextLayerServices() = std::move(FPrevious);
}

EConvertError::EConvertError(const QString &Message) : std::runtime_error(Message.toStdString()) {}

// ---------------------------------------------------------------------------------------------
// TActionObject

TActionObject::TActionObject(TConnectorObject &AConnector)
    : Connector(&AConnector), SavedModified(AConnector.Modified)
{
}

TActionObject::~TActionObject()
{
    FreeUndoRecord(UndoRec);
}

QString TActionObject::ClassName() const
{
    return QStringLiteral("TActionObject");
}

const TActionProperties &TActionObject::ClassProperties()
{
    // Built once and shared by all actions of the class. The names are also the keys in script
    // sections, so renaming one makes saved scripts skip that value.
    static const TActionProperties Table = [] {
        TActionProperties T;
        T.Field(QStringLiteral("CanAction"), &TActionObject::CanAction)
            .Field(QStringLiteral("CanUndo"), &TActionObject::CanUndo)
            .Field(QStringLiteral("ID"), &TActionObject::ID)
            .Field(QStringLiteral("State"), &TActionObject::State)
            .Field(QStringLiteral("isActionRun"), &TActionObject::isActionRun)
            .Field(QStringLiteral("Tag"), &TActionObject::Tag);
        return T;
    }();
    return Table;
}

const TActionProperties &TActionObject::Properties() const
{
    return ClassProperties();
}

// Leaves the old record alone when there is no current layer to save. Without a Clone service a
// text layer gives an empty record, from which Undo restores nothing.
void TActionObject::SaveUndoState()
{
    TConnectorObject &C = *Connector;
    if (!C.Layers || C.Layers->empty() || C.LayerIndex == -1)
        return;
    TDrawObject *Layer = C.CurrentLayer();
    if (!Layer)
        return;
    FreeUndoRecord(UndoRec);
    if (C.LayerKind == 1) {
        if (const auto &Clone = TextLayerServices().Clone) {
            UndoRec.TextClone = Clone(*Layer);
            if (UndoRec.TextClone) {
                UndoRec.LayerID = UndoRec.TextClone->ID;
                UndoRec.LayerName = UndoRec.TextClone->Name;
            }
        }
        return;
    }
    MakeContextUndoRecord(UndoRec, C);
}

void TActionObject::Undo()
{
    TConnectorObject &C = *Connector;
    // The ID is used because the layer may have moved in the list since the record was made; if it
    // is gone, nothing changes.
    const int Index = FindLayerByID(C.Layers, UndoRec.LayerID);
    if (Index < 0)
        return;
    TDrawObject *Layer = (*C.Layers)[size_t(Index)].get();
    if (Layer->Kind == 0)
        RestoreUndoRecord(UndoRec, C);
    else if (UndoRec.TextClone && TextLayerServices().AssignFrom)
        TextLayerServices().AssignFrom(*Layer, *UndoRec.TextClone);
    C.Changes = chRepaint;
}

bool TActionObject::Execute()
{
    return false;
}

void TActionObject::WriteToIni(TIniFile &IniFile, const QString &Section)
{
    // One rewrite of the file for the whole step instead of one per key.
    const bool AutoFlush = IniFile.AutoFlush();
    IniFile.SetAutoFlush(false);
    IniFile.WriteInteger(Section, QStringLiteral("ActionType"), Tag);
    IniFile.WriteString(Section, QStringLiteral("ActionName"), ClassName());
    for (const auto *Property : Properties().All())
        if (Property->IsOrdinal() && Property->Get)
            IniFile.WriteInteger(Section, Property->Name, qint32(Property->Get(*this)));
    // The flag goes back to the caller's setting first. If the caller had already turned flushing
    // off, the file is left for the caller to write.
    IniFile.SetAutoFlush(AutoFlush);
    if (AutoFlush)
        IniFile.UpdateFile();
}

void TActionObject::KeyDown(quint16 &Key, TShiftState Shift)
{
    (void)Key, (void)Shift;
}

// Takes lines of the form name=value and sets the ordinal properties they name; other names are
// passed over, so a whole script section can be given. A bad value throws after earlier lines have
// already been set, so the caller should drop the action, as LoadScriptStep does.
void TActionObject::LoadFromStrings(const QStringList &Strings)
{
    const TActionProperties &Table = Properties();
    QStringList Done;
    for (const QString &Line : Strings) {
        const qsizetype Eq = Line.indexOf(u'=');
        const QString Name = Eq < 0 ? Line : Line.left(Eq);
        const auto *Property = Table.Find(Name);
        if (!Property || !Property->IsOrdinal() || !Property->Set)
            continue;
        // The first line for a name counts and later ones are not even checked: Tag=1 followed by
        // Tag=x leaves 1 and does not throw.
        if (Done.contains(Name, Qt::CaseInsensitive))
            continue;
        Done.append(Name);
        const QString Text = Eq < 0 ? QString() : Line.mid(Eq + 1);
        qint64 Value = 0;
        if (!TryStrToInt64(Text, Value) || !Property->Accepts(Value))
            throw EConvertError(QStringLiteral("'%1' is not a valid value for %2").arg(Text, Property->Name));
        Property->Set(*this, Value);
    }
    // Set last, so that an isActionRun line among the strings cannot leave it false.
    isActionRun = true;
}

QString TActionObject::GetCaption() const
{
    return QString();
}

void TActionObject::CopyPublished(const TActionObject &Source)
{
    Properties().CopyOrdinals(Source, *this);
}

// Moves the record out of Source, which keeps no pixels, no clone and no file.
void TActionObject::TakeUndoRecord(TActionObject &Source)
{
    TUndoRec &From = Source.UndoRec;
    UndoRec.Bitmap = std::move(From.Bitmap);
    UndoRec.TextClone = std::move(From.TextClone);
    // If both records named the file, freeing Source's would delete it under this one, so the name
    // is taken away from Source.
    UndoRec.TempFile = std::exchange(From.TempFile, QString());
    UndoRec.Rect = From.Rect;
    UndoRec.Width = From.Width;
    UndoRec.Height = From.Height;
    UndoRec.Part = From.Part;
    UndoRec.Spans = std::move(From.Spans);
    UndoRec.LayerID = From.LayerID;
    UndoRec.LayerIndex = From.LayerIndex;
    UndoRec.LayerName = From.LayerName;
}

// ---------------------------------------------------------------------------------------------
// TMouseAction and TNonMouseAction

TMouseAction::TMouseAction(TConnectorObject &AConnector) : TActionObject(AConnector)
{
    // LoadScriptStep compares Tag with the ActionType of a section: 0 for mouse actions, 1 for
    // those built on TNonMouseAction.
    Tag = 0;
}

QString TMouseAction::ClassName() const
{
    return QStringLiteral("TMouseAction");
}

const TActionProperties &TMouseAction::ClassProperties()
{
    return TActionObject::ClassProperties();
}

const TActionProperties &TMouseAction::Properties() const
{
    return ClassProperties();
}

void TMouseAction::Redo()
{
    Execute();
}

void TMouseAction::MouseDown(TMouseButton, TShiftState, int, int, int, int) {}
void TMouseAction::MouseMove(TShiftState, int, int, int, int) {}
void TMouseAction::MouseUp(TMouseButton, TShiftState, int, int, int, int) {}
void TMouseAction::DblClick(void *) {}
void TMouseAction::Draw2(TDc &) {}
void TMouseAction::Assign(TMouseAction &) {}

TNonMouseAction::TNonMouseAction(TConnectorObject &AConnector) : TActionObject(AConnector)
{
    Tag = 1;
}

QString TNonMouseAction::ClassName() const
{
    return QStringLiteral("TNonMouseAction");
}

const TActionProperties &TNonMouseAction::ClassProperties()
{
    return TActionObject::ClassProperties();
}

const TActionProperties &TNonMouseAction::Properties() const
{
    return ClassProperties();
}

void TNonMouseAction::Redo()
{
    Execute();
}

bool TNonMouseAction::Execute()
{
    return true;
}

void TNonMouseAction::PrepareUndo()
{
    SaveUndoState();
}

void TNonMouseAction::AssignParams(TNonMouseAction &Source)
{
    CopyPublished(Source);
    isActionRun = true;
    TakeUndoRecord(Source);
}

// ---------------------------------------------------------------------------------------------
// Undo records

namespace {

// Gives null for an index out of range, so the -1 of a failed FindLayerByID can be passed straight
// in.
TBitmapObject *BitmapLayerAt(TConnectorObject &Context, int Index)
{
    if (!Context.Layers || Index < 0 || Index >= int(Context.Layers->size()))
        return nullptr;
    TDrawObject *Layer = (*Context.Layers)[size_t(Index)].get();
    return Layer->Kind == 0 ? dynamic_cast<TBitmapObject *>(Layer) : nullptr;
}

// Copies Source into Target, reusing Target's pixel memory when the shape is the same: undo on
// a large layer then costs one pass over its rows.
int CopyPixelsInto(LBitmap &Target, const LBitmap &Source)
{
    // BytesPerLine must match as well, since whole rows are copied in one block with their
    // padding.
    if (Target.IsAllocated() && Source.IsAllocated() && Target.Width == Source.Width
        && Target.Height == Source.Height && Target.BitsPerPixel == Source.BitsPerPixel
        && Target.BytesPerLine == Source.BytesPerLine) {
        // Split over the row pool: one thread's copy of a large layer is bound by its own
        // share of the memory bandwidth.
        const size_t Line = size_t(Source.BytesPerLine);
        LParallelRows(Source.Height, Source.DataSize(), [&](int Begin, int End) {
            std::memcpy(Target.Bits() + Line * size_t(Begin), Source.Bits() + Line * size_t(Begin), Line * size_t(End - Begin));
        });
        Target.Palette = Source.Palette;
        Target.ViewPerspective = Source.ViewPerspective;
        return LSuccess;
    }
    return LCopyBitmap(Target, Source);
}

void TurnTopDown(LBitmap &Bitmap)
{
    if (Bitmap.ViewPerspective != LBottomLeft)
        return;
    Bitmap.ViewPerspective = LTopLeft;
    if (Bitmap.Width > 1)
        LFlipBitmap(Bitmap);
}

} // namespace

// Keeps a full copy of Bitmap. A missing or empty bitmap returns LFailure and leaves Rec as it
// was; a failed copy fills the other fields but leaves no Bitmap, which RestoreUndoRecord takes as
// nothing to restore.
int MakeUndoRecord(TUndoRec &Rec, const QRect &Rect, const LBitmap *Bitmap, int LayerID)
{
    if (!Bitmap || Bitmap->Width == 0 || Bitmap->Height == 0 || !Bitmap->IsAllocated())
        return LFailure;
    Rec.TempFile = MakeFreeTempName(CoreGlobals().TempFolder, QStringLiteral(".bmp"));
    Rec.Bitmap = std::make_unique<LBitmap>();
    LInitBitmap(*Rec.Bitmap, 0, 0, 0);
    const int Result = LCopyBitmap(*Rec.Bitmap, *Bitmap);
    if (Result != LSuccess)
        Rec.Bitmap.reset();
    Rec.Rect = Rect;
    Rec.Width = Bitmap->Width;
    Rec.Height = Bitmap->Height;
    Rec.Part = QRect();
    Rec.Spans.clear();
    Rec.LayerID = LayerID;
    return Result;
}

// Keeps only the changed pixels. Spans[I] holds the first and last column, both included, of row
// Top + I; First > Last marks a row without changes. For Top 10 and spans (5, 9), (1, 0), (20, 22)
// the copy is 5 wide and 3 high, and Part is x 5, y 10, 18 wide, 3 high. Input that does not suit
// this, such as a bitmap that is not 32 bits deep or spans that are all empty, falls back to a
// full copy, even when CopyPixels is false.
int MakePartUndoRecord(TUndoRec &Rec, const QRect &Rect, const LBitmap &Bitmap, int LayerID, int Top,
                       const std::vector<std::pair<int, int>> &Spans, bool CopyPixels)
{
    if (!Bitmap.IsAllocated() || Bitmap.BitsPerPixel != 32 || Top < 0 || Top + qint64(Spans.size()) > Bitmap.Height)
        return MakeUndoRecord(Rec, Rect, &Bitmap, LayerID);
    int Left = Bitmap.Width, Right = -1, Widest = 0;
    for (const auto &[First, Last] : Spans) {
        if (First > Last)
            continue;
        if (First < 0 || Last >= Bitmap.Width)
            return MakeUndoRecord(Rec, Rect, &Bitmap, LayerID);
        Left = std::min(Left, First);
        Right = std::max(Right, Last);
        Widest = std::max(Widest, Last - First + 1);
    }
    if (Right < 0)
        return MakeUndoRecord(Rec, Rect, &Bitmap, LayerID);
    FreeUndoRecord(Rec);
    auto Copy = std::make_unique<LBitmap>();
    // Rows are packed to the left, so the copy needs only the widest span and not the distance
    // from Left to Right.
    int Result = LInitBitmap(*Copy, Widest, int(Spans.size()), 32);
    if (Result == LSuccess)
        Result = LAllocateBitmap(*Copy);
    if (Result != LSuccess)
        return Result;
    // The record's memory is fresh: its page faults are shared out with the copying.
    size_t Bytes = 0;
    for (const auto &[First, Last] : Spans)
        Bytes += First <= Last ? size_t(Last - First + 1) * 4 : 0;
    // Without CopyPixels the record has its shape but no pixels of the bitmap; they must be filled
    // in before it is restored.
    if (CopyPixels)
        LParallelRows(int(Spans.size()), Bytes, [&](int Begin, int End) {
            for (int I = Begin; I < End; ++I)
                if (const auto [First, Last] = Spans[size_t(I)]; First <= Last)
                    std::memcpy(Copy->Row(I), Bitmap.Row(Top + I) + size_t(First) * 4, size_t(Last - First + 1) * 4);
        });
    Rec.Bitmap = std::move(Copy);
    Rec.Rect = Rect;
    Rec.Width = Bitmap.Width;
    Rec.Height = Bitmap.Height;
    Rec.Part = QRect(Left, Top, Right - Left + 1, int(Spans.size()));
    Rec.Spans = Spans;
    Rec.LayerID = LayerID;
    return LSuccess;
}

void MakeContextUndoRecord(TUndoRec &Rec, TConnectorObject &Context)
{
    if (MakeUndoRecord(Rec, Context.LayerRect, Context.LayerBitmap, Context.LayerID) != LSuccess)
        Context.Status = scCommandUndoFailed;
}

void RestoreUndoRecord(const TUndoRec &Rec, TConnectorObject &Context)
{
    if (!Rec.Bitmap)
        return;
    TBitmapObject *Layer = BitmapLayerAt(Context, FindLayerByID(Context.Layers, Rec.LayerID));
    if (!Layer)
        return;
    // The layer's pixels are replaced, as if freed: a region set on them ends here.
    LFreeBitmapRgn(Layer->LeadBitmap);
    LBitmap &Pixels = Layer->LeadBitmap;
    if (!Rec.Part.isNull()) {
        // Only the pixels the step changed were kept; the layer has kept its size since.
        if (!Pixels.IsAllocated() || Pixels.BitsPerPixel != 32 || Pixels.Width != Rec.Width || Pixels.Height != Rec.Height
            || Rec.Bitmap->Height != int(Rec.Spans.size()))
            return;
        // Each packed row goes back to column First of row Part.top() + I: span (20, 22) at I = 2,
        // with top 10, writes columns 20 to 22 of row 12.
        for (size_t I = 0; I < Rec.Spans.size(); ++I)
            if (const auto [First, Last] = Rec.Spans[I]; First <= Last)
                std::memcpy(Pixels.Row(Rec.Part.top() + int(I)) + size_t(First) * 4, Rec.Bitmap->Row(int(I)),
                            size_t(Last - First + 1) * 4);
    } else {
        if (CopyPixelsInto(Pixels, *Rec.Bitmap) != LSuccess)
            return;
        TurnTopDown(Pixels);
    }
    Layer->Rect = Rec.Rect;
    // The context holds its own copy of the current layer's place and size, which would otherwise
    // keep the values from before the restore.
    if (Context.LayerID == Rec.LayerID) {
        Context.LayerRect = Rec.Rect;
        Context.LayerWidth = Layer->LeadBitmap.Width;
        Context.LayerHeight = Layer->LeadBitmap.Height;
    }
}

// Records the layer's present pixels in the extent Shape covers, so that a restore of Shape can
// itself be reversed. Call it before that restore. Rec and Shape must be different records, since
// Rec is freed first.
int MakeRecordLike(TUndoRec &Rec, const TUndoRec &Shape, TConnectorObject &Context)
{
    FreeUndoRecord(Rec);
    const TBitmapObject *Layer = BitmapLayerAt(Context, FindLayerByID(Context.Layers, Shape.LayerID));
    if (!Layer || !Shape.Bitmap)
        return LFailure;
    if (Shape.Part.isNull())
        return MakeUndoRecord(Rec, Layer->Rect, &Layer->LeadBitmap, Shape.LayerID);
    return MakePartUndoRecord(Rec, Layer->Rect, Layer->LeadBitmap, Shape.LayerID, Shape.Part.top(), Shape.Spans, true);
}

// Clears only what the record owns; Part, Spans and LayerID keep their old values, so test Bitmap
// or TextClone to see whether it holds anything. A second call finds nothing to free.
void FreeUndoRecord(TUndoRec &Rec)
{
    if (!Rec.TempFile.isEmpty() && QFile::exists(Rec.TempFile))
        QFile::remove(Rec.TempFile);
    Rec.TempFile.clear();
    Rec.Bitmap.reset();
    Rec.TextClone.reset();
}

// Appends one record per listed layer in list order: Indexes of 4, 1, 4 give records for 1 and
// then 4. If a bitmap cannot be copied, the loop stops with the failure in Status, and the records
// made so far stay in Recs.
void SnapshotLayers(TConnectorObject &Context, TaUndoRec &Recs, const QVector<int> &Indexes)
{
    if (!Context.Layers)
        return;
    for (int I = 0; I < int(Context.Layers->size()); ++I) {
        if (!Indexes.contains(I))
            continue;
        TDrawObject *Layer = (*Context.Layers)[size_t(I)].get();
        TUndoRec Rec;
        Rec.LayerIndex = I;
        if (Layer->Kind == 0) {
            auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer);
            if (!Bitmap || MakeUndoRecord(Rec, Layer->Rect, &Bitmap->LeadBitmap, Layer->ID) != LSuccess) {
                FreeUndoRecord(Rec);
                Context.Status = scCommandUndoFailed;
                return;
            }
            Rec.LayerIndex = I;
        } else {
            if (const auto &Clone = TextLayerServices().Clone)
                Rec.TextClone = Clone(*Layer);
            Rec.LayerID = Layer->ID;
            Rec.LayerName = Layer->Name;
        }
        Recs.push_back(std::move(Rec));
    }
}

void RestoreLayers(TConnectorObject &Context, const TaUndoRec &Recs)
{
    for (const TUndoRec &Rec : Recs) {
        const int Index = FindLayerByID(Context.Layers, Rec.LayerID);
        if (Index < 0)
            return;
        TDrawObject *Layer = (*Context.Layers)[size_t(Index)].get();
        if (Layer->Kind == 0)
            RestoreUndoRecord(Rec, Context);
        else if (Rec.TextClone && TextLayerServices().AssignFrom)
            TextLayerServices().AssignFrom(*Layer, *Rec.TextClone);
    }
}

void FreeUndoRecords(TaUndoRec &Recs)
{
    // Clearing the list alone would leave the temporary files behind.
    for (TUndoRec &Rec : Recs)
        FreeUndoRecord(Rec);
    Recs.clear();
}

int FindLayerByID(const TLayerList *Layers, int ID)
{
    if (!Layers)
        return -1;
    // Searches from the end of the list, so of layers with IDs 7, 3, 7 it finds index 2 for ID 7,
    // where FindLayerByIDFromBottom finds 0.
    for (int I = int(Layers->size()) - 1; I >= 0; --I)
        if ((*Layers)[size_t(I)]->ID == ID)
            return I;
    return -1;
}

int FindLayerByIDFromBottom(const TLayerList *Layers, int ID)
{
    if (!Layers)
        return -1;
    for (int I = 0; I < int(Layers->size()); ++I)
        if ((*Layers)[size_t(I)]->ID == ID)
            return I;
    return -1;
}

void DeleteLayerAt(TConnectorObject &Context, int Index) { TakeLayerAt(Context, Index); }

std::unique_ptr<TDrawObject> TakeLayerAt(TConnectorObject &Context, int Index)
{
    if (!Context.Layers || Index < 0 || Index >= int(Context.Layers->size()))
        return nullptr;
    std::unique_ptr<TDrawObject> Layer = std::move((*Context.Layers)[size_t(Index)]);
    // LayerBitmap points into the layer's own object and would dangle once the layer is destroyed.
    if (auto *Bitmap = dynamic_cast<TBitmapObject *>(Layer.get()); Bitmap && Context.LayerBitmap == &Bitmap->LeadBitmap)
        Context.LayerBitmap = nullptr;
    // LayerIndex, LayerID and the other fields of the context are not adjusted here; choosing the
    // current layer anew is left to the caller.
    Context.Layers->erase(Context.Layers->begin() + Index);
    return Layer;
}

// ---------------------------------------------------------------------------------------------
// Registry and script steps

TActionRegistry &ActionClasses()
{
    static TActionRegistry Registry;
    return Registry;
}

QString ScriptStepResultText(TScriptStepResult Result, const QString &Section, const QString &Detail)
{
    switch (Result) {
    case ssrOk: return QString();
    case ssrNoSection: return QStringLiteral("The action script has no step \"%1\".").arg(Section);
    case ssrNoClassName: return QStringLiteral("Step \"%1\" of the action script names no action.").arg(Section);
    case ssrUnknownClass:
        return QStringLiteral("Step \"%1\" of the action script names \"%2\", which is not an action of this "
                              "program.").arg(Section, Detail);
    case ssrBadActionType:
        return QStringLiteral("Step \"%1\" of the action script has a wrong action type \"%2\".").arg(Section, Detail);
    case ssrBadValue:
        return QStringLiteral("Step \"%1\" of the action script has a wrong value: %2.").arg(Section, Detail);
    }
    return QString();
}

// On any failure Action is null and Detail, if given, holds the text for ScriptStepResultText; on
// success Detail is not touched.
TScriptStepResult LoadScriptStep(const TIniFile &Ini, const QString &Section, TConnectorObject &Context,
                                 std::unique_ptr<TActionObject> &Action, QString *Detail)
{
    Action.reset();
    auto Fail = [&](TScriptStepResult Result, const QString &What) {
        if (Detail)
            *Detail = What;
        Action.reset();
        return Result;
    };
    if (!Ini.SectionExists(Section))
        return Fail(ssrNoSection, QString());
    const QString Name = Ini.ReadString(Section, QStringLiteral("ActionName")).trimmed();
    if (Name.isEmpty())
        return Fail(ssrNoClassName, QString());
    Action = ActionClasses().Create(Name, Context);
    if (!Action)
        return Fail(ssrUnknownClass, Name);
    const QString TypeText = Ini.ReadString(Section, QStringLiteral("ActionType"));
    int Type = 0;
    // Checked before the lines are loaded, because a Tag line among them could change the value
    // compared.
    if (!TryStrToInt(TypeText, Type) || Type != Action->Tag)
        return Fail(ssrBadActionType, TypeText);
    QStringList Lines;
    Ini.ReadSectionValues(Section, Lines);
    try {
        Action->LoadFromStrings(Lines);
    } catch (const EConvertError &Error) {
        return Fail(ssrBadValue, QString::fromStdString(Error.what()));
    }
    return ssrOk;
}
