#pragma once
// The action protocol: every tool and every command of the image editor is an action. The
// command runner and the document window create actions by class name, let them snapshot what
// they will change, run them, keep the undoable ones in the document's history, undo and redo
// them, and record them into action scripts as one ini section per step.
//
// Tools (TMouseAction) live as long as the main window and put copies of themselves into the
// history; commands (TNonMouseAction) are made afresh for every run and go into the history
// themselves.
#include "imageeditor/core/ConnectorObject.h"
#include "platform/imaging/LBitmap.h"
#include "platform/rt/ClassRegistry.h"

#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TDc;
class TDrawObject;
class TIniFile;

// Mouse buttons and shift state as the document window hands them over.
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TShiftState = int;
constexpr TShiftState ssShift = 0x01;
constexpr TShiftState ssAlt = 0x02;
constexpr TShiftState ssCtrl = 0x04;
constexpr TShiftState ssLeft = 0x08;
constexpr TShiftState ssRight = 0x10;
constexpr TShiftState ssMiddle = 0x20;
constexpr TShiftState ssDouble = 0x40;

// Virtual-key codes the actions look at.
constexpr quint16 VK_LEFT = 0x25;
constexpr quint16 VK_UP = 0x26;
constexpr quint16 VK_RIGHT = 0x27;
constexpr quint16 VK_DOWN = 0x28;


// The snapshot an action takes before it changes a layer. Move-only: the pixel copy and the
// text-layer clone have exactly one owner.
struct TUndoRec {
    std::unique_ptr<LBitmap> Bitmap;        // 32-bit copy of the layer's pixels; null when none
    QString TempFile;                       // reserved name; deleted when the record is freed
    std::unique_ptr<TDrawObject> TextClone; // full copy of a text layer
    QRect Rect;                             // the layer's rectangle at snapshot time
    int Width = 0;                          // size of the layer's bitmap
    int Height = 0;
    QRect Part;                             // when set: Bitmap holds only pixels of these rows of
                                            // the layer's bitmap (its own coordinates)
    std::vector<std::pair<int, int>> Spans; // per row of Part: its first and last column kept,
                                            // stored from column 0 of the row in Bitmap
    int LayerID = 0;
    int LayerIndex = 0;                     // position in the list (multi-layer snapshots)
    QString LayerName;

    TUndoRec();
    ~TUndoRec();
    TUndoRec(TUndoRec &&) noexcept;
    TUndoRec &operator=(TUndoRec &&) noexcept;
    TUndoRec(const TUndoRec &) = delete;
    TUndoRec &operator=(const TUndoRec &) = delete;
};
using TaUndoRec = std::vector<TUndoRec>;

// What the core needs of the text layer, which lives in its own unit: a full copy, copying one
// into another, and its rendering as a 32-bit bitmap. The image editor's wiring point
// (TEditorServices) installs the text layer unit's (TextDrawObjectServices()) for its life;
// tests and tools install theirs through a scope. Without one, text layers are neither cloned
// nor rendered.
struct TTextLayerServices {
    std::function<std::unique_ptr<TDrawObject>(const TDrawObject &)> Clone;
    std::function<void(TDrawObject &, const TDrawObject &)> AssignFrom; // also rebuilds the outline
    std::function<bool(const TDrawObject &, LBitmap &)> RenderToBitmap;
};
const TTextLayerServices &TextLayerServices();

// Installs Services for its life and puts back the ones before.
class TTextLayerServicesScope {
public:
    explicit TTextLayerServicesScope(TTextLayerServices Services);
    ~TTextLayerServicesScope();
    TTextLayerServicesScope(const TTextLayerServicesScope &) = delete;
    TTextLayerServicesScope &operator=(const TTextLayerServicesScope &) = delete;

private:
    TTextLayerServices FPrevious;
};

// A script value that is not a decimal integer (or does not fit its property).
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &Message);
};

class TActionObject;
using TActionProperties = TPropertyTable<TActionObject>;
using TActionRegistry = TClassRegistry<TActionObject, TConnectorObject &>;

class TActionObject {
public:
    explicit TActionObject(TConnectorObject &Connector);
    virtual ~TActionObject();
    TActionObject(const TActionObject &) = delete;
    TActionObject &operator=(const TActionObject &) = delete;

    // Published.
    bool CanAction = true;   // may be recorded into a script
    bool CanUndo = true;     // enters the history
    int ID = 0;              // numeric identifier of the command kind
    int State = 0;
    bool isActionRun = false; // run with the parameters held, without asking
    int Tag = 0;             // 0 tools, 1 commands ("ActionType" in scripts)

    TConnectorObject *Connector;
    TUndoRec UndoRec;
    bool SavedModified = false;

    // The class name written into scripts and used to create the class again.
    virtual QString ClassName() const;
    // The published properties of the class, its own and inherited ones.
    virtual const TActionProperties &Properties() const;
    static const TActionProperties &ClassProperties();

    virtual void SaveUndoState();
    virtual void Undo();
    virtual void Redo() = 0;
    virtual bool Execute();
    virtual void WriteToIni(TIniFile &IniFile, const QString &Section);
    virtual void KeyDown(quint16 &Key, TShiftState Shift);
    // Throws EConvertError for a value that is not a decimal integer.
    virtual void LoadFromStrings(const QStringList &Strings);
    virtual QString GetCaption() const;

protected:
    // Copies the ordinal published properties of Source (an instance of the same class).
    void CopyPublished(const TActionObject &Source);
    // Takes Source's undo record: plain fields copied, owned objects and the reserved name moved.
    void TakeUndoRecord(TActionObject &Source);
};

class TMouseAction : public TActionObject {
public:
    explicit TMouseAction(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    bool Active = false;

    void Redo() override;
    virtual void PrepareUndo() {}
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int ImageX, int ImageY, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int ImageX, int ImageY, int X, int Y);
    virtual void DblClick(void *Sender);
    virtual void Draw2(TDc &Canvas);
    // Makes this new instance a history copy of the long-lived tool Source.
    virtual void Assign(TMouseAction &Source);
};

class TNonMouseAction : public TActionObject {
public:
    explicit TNonMouseAction(TConnectorObject &Connector);
    QString ClassName() const override;
    const TActionProperties &Properties() const override;
    static const TActionProperties &ClassProperties();

    void Redo() override;
    bool Execute() override;
    // Makes all undo data before Execute; a failure leaves status 10.
    virtual void PrepareUndo();
    virtual void ReadParams() {}
    // Takes Source's parameters and undo record; Source is left without pixels to free.
    virtual void AssignParams(TNonMouseAction &Source);
};

// Undo records.
// Fills Rec from a layer bitmap; 1 on success. Rec must hold no bitmap.
int MakeUndoRecord(TUndoRec &Rec, const QRect &Rect, const LBitmap *Bitmap, int LayerID);
// A snapshot of some pixels of a 32-bit layer bitmap only, for a step that changes no pixel
// outside them and keeps the layer's size: per row from Top, the columns First..Last of
// Spans (a row with First > Last keeps nothing). The restore puts them back in place. With
// CopyPixels false a part record is made with room for the pixels alone, which the caller fills
// (row K from column 0: span K); a record of the whole layer, where the spans do not allow a
// part one, is always filled.
int MakePartUndoRecord(TUndoRec &Rec, const QRect &Rect, const LBitmap &Bitmap, int LayerID, int Top,
                       const std::vector<std::pair<int, int>> &Spans, bool CopyPixels = true);
// The snapshot of the context's current layer; a failure sets status 10.
void MakeContextUndoRecord(TUndoRec &Rec, TConnectorObject &Context);
// Puts Rec's pixels and rectangle back into the bitmap layer it was taken of; Rec keeps them.
void RestoreUndoRecord(const TUndoRec &Rec, TConnectorObject &Context);
// A record of the layer's present pixels where Shape would restore them (the same spans, or the
// whole layer and its rectangle), so that restoring it after Shape brings the present back.
int MakeRecordLike(TUndoRec &Rec, const TUndoRec &Shape, TConnectorObject &Context);
// Deletes the reserved file when it exists and frees the pixels and the clone.
void FreeUndoRecord(TUndoRec &Rec);
void SnapshotLayers(TConnectorObject &Context, TaUndoRec &Recs, const QVector<int> &Indexes);
void RestoreLayers(TConnectorObject &Context, const TaUndoRec &Recs);
void FreeUndoRecords(TaUndoRec &Recs);

// The index of the layer with that identifier, -1 when none (searching down from the top, and
// up from the bottom).
int FindLayerByID(const TLayerList *Layers, int ID);
int FindLayerByIDFromBottom(const TLayerList *Layers, int ID);
void DeleteLayerAt(TConnectorObject &Context, int Index);
// Takes the layer at Index out of the list (null when there is none there), letting go of the
// context's pointer to its pixels.
std::unique_ptr<TDrawObject> TakeLayerAt(TConnectorObject &Context, int Index);

// The declarations every command class of its own repeats: its class name, its properties table
// and TParent for it. With ACTION_CLASS the class defines its table; ACTION_CLASS_INHERITS is for
// a class that publishes nothing of its own, whose table is its parent's.
#define ACTION_CLASS(Class, Parent)                                                                                    \
public:                                                                                                                \
    QString ClassName() const override { return QStringLiteral(#Class); }                                              \
    const TActionProperties &Properties() const override { return ClassProperties(); }                                 \
    static const TActionProperties &ClassProperties();                                                                 \
    using TParent = Parent;

#define ACTION_CLASS_INHERITS(Class, Parent)                                                                           \
public:                                                                                                                \
    QString ClassName() const override { return QStringLiteral(#Class); }                                              \
    const TActionProperties &Properties() const override { return ClassProperties(); }                                 \
    static const TActionProperties &ClassProperties() { return Parent::ClassProperties(); }                            \
    using TParent = Parent;

// The registry of action classes by name. Only classes derived from TActionObject can be put
// into it, and it creates nothing for a name it does not hold.
TActionRegistry &ActionClasses();

template <typename TAction>
    requires std::derived_from<TAction, TActionObject>
bool RegisterActionClass(const QString &ClassName)
{
    return ActionClasses().template Register<TAction>(ClassName);
}

// Reading one script step.
enum TScriptStepResult {
    ssrOk = 0,
    ssrNoSection,      // the step's section is missing
    ssrNoClassName,    // "ActionName" missing or empty
    ssrUnknownClass,   // no action class of that name
    ssrBadActionType,  // "ActionType" missing, malformed or not the class's kind
    ssrBadValue,       // a parameter that is not a decimal integer or does not fit
};
// The user's text for a step result; Section and Detail fill it in.
QString ScriptStepResultText(TScriptStepResult Result, const QString &Section, const QString &Detail);
// Creates the action of a step and loads its parameters; on failure Action is null and
// Detail names the offending value.
TScriptStepResult LoadScriptStep(const TIniFile &Ini, const QString &Section, TConnectorObject &Context,
                                 std::unique_ptr<TActionObject> &Action, QString *Detail = nullptr);
