/*
 * Builds ten rows of tool controls, gives each control an object name, and wires the controls to
 * the tools by those names. The constructor runs in a fixed order: empty bars, then their
 * controls, then the field-table connections, then the grid's own ones, since each step looks up
 * what the step before made. From then on a changed control goes through ApplyField to the current
 * runner and selection. Showing a tool moves its bar from the owner window into the tool panel.
 * The texts, shape icons and grid limits set later reach their controls by the same names.
 */
#include "imageeditor/app/ToolOptionBars.h"

#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/core/CommandRunner.h"
#include "imageeditor/core/CoreServices.h"
#include "imageeditor/core/EditorSettings.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/ToolFields.h"
#include "imageeditor/core/tools/BrushParentObject.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// Lower bound only: AddSpin takes the larger of this and the edit's own MinHeight, so a big font
// is not cut off.
constexpr int SpinHeight = 26;

// The brush controls by name, the labels that go with them.
const char *const BrushLabels[][2] = {{"NvSpinEditBrushHardness", "Label4"},
                                      {"NvSpinEditBrushOpacity", "Label5"},
                                      {"NvSpinEditBrushDensity", "Label2"}};

} // namespace

// Start values are set while the bars are being built, before a control is connected, so building
// the bars sends nothing to the tools.
TToolOptionBars::TToolOptionBars(QWidget *Owner, QWidget *PanelTools, TCommandRunner &Runner,
                                 std::function<TSelectionObject *()> Selection)
    : QObject(Owner), FOwner(Owner), FPanelTools(PanelTools), FRunner(Runner), FSelection(std::move(Selection))
{
    // The order must match TBar, because the build methods and ShowToolBar index FBars by it; a
    // name inserted here without its enum entry would shift the later bars.
    for (const char *Name : {"ToolBarBase", "ToolBarBrush", "ToolBarLine", "ToolBarSelection", "ToolBarGeom",
                             "ToolBarGoo", "ToolBarSelectionLasso", "ToolBarMagicGrid", "ToolBarMagicFill",
                             "ToolBarMagicLasso"})
        FBars.append(MakeBar(Name));
    BuildBrushBar();
    BuildLineBar();
    BuildSelectionBar();
    BuildGeomBar();
    BuildGooBar();
    BuildLassoBar();
    BuildGridBar();
    BuildFillBar();
    BuildMagicLassoBar();
    // The stretch goes in after the bar's last control and packs the row to the left. A control
    // added to the layout later would land to the right of the gap. The cast relies on MakeBar
    // giving each bar a QHBoxLayout.
    for (QWidget *Bar : FBars)
        qobject_cast<QHBoxLayout *>(Bar->layout())->addStretch(1);
    ConnectToolFields();
    ConnectGridRefresh();
    SetShapePickerAvailable(false);
    ShowToolBar(-1);
}

QWidget *TToolOptionBars::MakeBar(const char *Name)
{
    auto *Bar = new QWidget(FOwner);
    Bar->setObjectName(QLatin1String(Name));
    auto *Layout = new QHBoxLayout(Bar);
    Layout->setContentsMargins(4, 2, 4, 2);
    Layout->setSpacing(4);
    Bar->hide();
    return Bar;
}

// The object name is the key for both Control and the text lookup in ApplyTexts, so renaming a
// label here also changes which settings entry it takes.
QLabel *TToolOptionBars::AddLabel(QWidget *Bar, const char *Name, const char *Text)
{
    auto *L = new QLabel(QLatin1String(Text), Bar);
    L->setObjectName(QLatin1String(Name));
    Bar->layout()->addWidget(L);
    return L;
}

// Makes a number field at the end of the bar's row, preceded by its label; a null Label leaves the
// label out, and LabelText is then ignored.
TNvSpinEdit *TToolOptionBars::AddSpin(QWidget *Bar, const char *Label, const char *LabelText, const char *Name,
                                      int Min, int Max, int Value)
{
    if (Label)
        AddLabel(Bar, Label, LabelText);
    auto *S = new TNvSpinEdit(Bar);
    S->setObjectName(QLatin1String(Name));
    S->setFont(QFont(QStringLiteral("Arial"), 9));
    // The range goes in before the value, so the start value is not set against the control's
    // default limits.
    S->SetMinValue(Min);
    S->SetMaxValue(Max);
    S->SetValue(Value);
    S->setFixedWidth(64);
    S->setFixedHeight(std::max(SpinHeight, S->MinHeight()));
    Bar->layout()->addWidget(S);
    return S;
}

// The selection is asked for on each change and not stored, because it belongs to whichever
// document is open at that moment; it can be null.
void TToolOptionBars::ApplyField(const QString &Control, int Value)
{
    ApplyToolField(TToolFieldTarget{FRunner, FSelection()}, Control, Value);
}

// Every field of the core's field table passes its changes to its tool: a number field its
// value as it clamps it, a check box its state, a style box its item, a combine button its press.
void TToolOptionBars::ConnectToolFields()
{
    for (const TToolField &Field : ToolFields()) {
        const QString Name = QLatin1String(Field.Control);
        // A field without a control on the bars gives null here; the casts below then all fail and
        // the field is left unconnected.
        QWidget *W = Control(Name);
        // The lambdas copy Name, as they outlive this loop. The check and combo box signals also
        // fire when code changes the control, so setting one of them from the program reaches the
        // tool too; a tool button's clicked signal does not fire on setChecked.
        if (auto *Spin = qobject_cast<TNvSpinEdit *>(W))
            connect(Spin, &TNvSpinEditBase::Changed, this,
                    [this, Spin, Name] { ApplyField(Name, Spin->CheckValue(Spin->Value())); });
        else if (auto *Check = qobject_cast<QCheckBox *>(W))
            connect(Check, &QCheckBox::toggled, this, [this, Name](bool On) { ApplyField(Name, On ? 1 : 0); });
        else if (auto *Box = qobject_cast<QComboBox *>(W))
            connect(Box, &QComboBox::currentIndexChanged, this, [this, Name](int Index) { ApplyField(Name, Index); });
        else if (auto *Button = qobject_cast<QToolButton *>(W))
            connect(Button, &QToolButton::clicked, this, [this, Name] { ApplyField(Name, 1); });
    }
}

void TToolOptionBars::BuildBrushBar()
{
    QWidget *Bar = FBars[tbBrush];
    AddSpin(Bar, "Label3", "Size: ", "NvSpinEditBrushSize", 1, MaxBrushDiameter, 100);
    AddSpin(Bar, "Label4", "Hardness: ", "NvSpinEditBrushHardness", 0, 100, 100);
    AddSpin(Bar, "Label5", "Opacity: ", "NvSpinEditBrushOpacity", 1, 100, 100);
    AddSpin(Bar, "Label2", "Density: ", "NvSpinEditBrushDensity", 1, 100, 100);
    TNvSpinEdit *Step = AddSpin(Bar, "Label6", "Step: ", "NvSpinEditBrushStep", 1, 100, 20);
    // Hidden explicitly, so showing the bar does not bring it up, and ShowForChoice does not touch
    // it. It stays reachable by name, and its label has to be hidden separately.
    Step->hide();
    Control(QStringLiteral("Label6"))->hide();
}

void TToolOptionBars::BuildLineBar()
{
    QWidget *Bar = FBars[tbLine];
    AddSpin(Bar, "Label7", "Weight: ", "NvSpinEditLineWeight", 1, 255, 30);
    AddSpin(Bar, "Label8", "Opacity: ", "NvSpinEditLineOpacity", 1, 100, 100);
}

// Suffix keeps the names apart on the three bars that have these buttons, e.g. "ButtonSelAdd",
// "ButtonSelAddLasso" and "ButtonSelAddMagic". Control returns the first match, so equal names
// would leave the later bars' buttons unreachable.
void TToolOptionBars::AddCombineButtons(QWidget *Bar, const QString &Suffix)
{
    auto *Group = new QButtonGroup(Bar);
    Group->setExclusive(true);
    const struct {
        const char *Name;
        const char *Hint;
        const char *Text;
        int Mode;
    } Buttons[] = {{"ButtonSelNew", "New selection", "N", cmNew},
                   {"ButtonSelAdd", "Add to selection", "+", cmAdd},
                   {"ButtonSelSub", "Substract from selection", "-", cmSubtract},
                   {"ButtonSelIntersect", "Intersect with selection", "x", cmIntersect}};
    for (const auto &B : Buttons) {
        auto *Button = new QToolButton(Bar);
        Button->setObjectName(QLatin1String(B.Name) + Suffix);
        Button->setCheckable(true);
        Button->setText(QLatin1String(B.Text));
        Button->setToolTip(QLatin1String(B.Hint));
        // Mode only picks the button that starts pressed. A click later passes the value 1 under
        // the button's name, so the name alone tells the field table which mode is meant.
        Button->setChecked(B.Mode == cmNew);
        Group->addButton(Button);
        Bar->layout()->addWidget(Button);
    }
}

// The item order matters: index 1 is the fixed size, and ApplyTexts renames the items by position.
// The index is also the value handed to the tool.
QComboBox *TToolOptionBars::AddStyleBox(QWidget *Bar, const char *Label, const char *Name, const char *Width,
                                         const char *Height, const char *WidthLabel, const char *HeightLabel)
{
    AddLabel(Bar, Label, "Style: ");
    auto *Box = new QComboBox(Bar);
    Box->setObjectName(QLatin1String(Name));
    Box->addItems({QStringLiteral("Normal"), QStringLiteral("Fixed Size")});
    Box->setCurrentIndex(0);
    Bar->layout()->addWidget(Box);
    TNvSpinEdit *W = AddSpin(Bar, WidthLabel, "Width: ", Width, 1, 3000, 100);
    TNvSpinEdit *H = AddSpin(Bar, HeightLabel, "Height: ", Height, 1, 3000, 100);
    // Matches the starting index 0, since the connection below acts only on a later change of
    // index.
    W->setEnabled(false);
    H->setEnabled(false);
    connect(Box, &QComboBox::currentIndexChanged, this, [W, H](int Index) {
        W->setEnabled(Index == 1);
        H->setEnabled(Index == 1);
    });
    return Box;
}

void TToolOptionBars::BuildSelectionBar()
{
    QWidget *Bar = FBars[tbSelection];
    AddCombineButtons(Bar, QString());
    AddLabel(Bar, "Label1", "  Shape : ");
    auto *Shapes = new QToolButton(Bar);
    Shapes->setObjectName(QStringLiteral("ButtonSelShapes"));
    Shapes->setText(QStringLiteral("..."));
    Bar->layout()->addWidget(Shapes);
    FShapeButtons.append(Shapes);
    // Reacts to the press and not the click, so the picker opens as the mouse goes down. The
    // callback is tested at that moment because it is assigned after the constructor has run.
    connect(Shapes, &QToolButton::pressed, this, [this, Shapes] {
        if (OnShapeButton)
            OnShapeButton(Shapes, 0);
    });
    auto *Centre = new QCheckBox(QStringLiteral("From Center "), Bar);
    Centre->setObjectName(QStringLiteral("CheckBoxSelFromCenter"));
    Bar->layout()->addWidget(Centre);
    AddStyleBox(Bar, "Label11", "ComboBoxSelStyle", "NvSpinEditSelWidth", "NvSpinEditSelHeight", "LabelSelWidth",
                "LabelSelHeight");
}

void TToolOptionBars::BuildGeomBar()
{
    QWidget *Bar = FBars[tbGeom];
    AddLabel(Bar, "Label9", "Shape : ");
    auto *Shapes = new QToolButton(Bar);
    Shapes->setObjectName(QStringLiteral("ButtonGeomShapes"));
    Shapes->setText(QStringLiteral("..."));
    Bar->layout()->addWidget(Shapes);
    FShapeButtons.append(Shapes);
    // Same as on the selection bar, but mode 1 asks the picker for the geometric shapes.
    connect(Shapes, &QToolButton::pressed, this, [this, Shapes] {
        if (OnShapeButton)
            OnShapeButton(Shapes, 1);
    });
    auto *Centre = new QCheckBox(QStringLiteral("From Center "), Bar);
    Centre->setObjectName(QStringLiteral("CheckBoxGeomFromCenter"));
    Bar->layout()->addWidget(Centre);
    AddSpin(Bar, "Label20", "Opacity: ", "NvSpinEditGeomOpacity", 1, 100, 100);
    AddStyleBox(Bar, "Label10", "ComboBoxGeomStyle", "NvSpinEditGeomWidth", "NvSpinEditGeomHeight", "LabelGeomWidth",
                "LabelGeomHeight");
}

void TToolOptionBars::BuildGooBar()
{
    QWidget *Bar = FBars[tbGoo];
    AddSpin(Bar, "Label12", "Radius: ", "NvSpinEditGooRadius", 1, 255, 30);
    AddSpin(Bar, "Label13", "Power: ", "NvSpinEditGooPower", 1, 100, 100);
}

void TToolOptionBars::BuildLassoBar()
{
    AddCombineButtons(FBars[tbSelectionLasso], QStringLiteral("Lasso"));
}

// The upper limit of 40 is only the start; LimitGrid lowers it for small documents.
void TToolOptionBars::BuildGridBar()
{
    QWidget *Bar = FBars[tbMagicGrid];
    AddSpin(Bar, "Label15", "Grid Rows: ", "NvSpinEditMagicGridRows", 2, 40, 5);
    AddSpin(Bar, "Label17", "Grig Cols :", "NvSpinEditMagicGridCols", 2, 40, 5);
    AddSpin(Bar, "Label16", "Color Tolerance :", "NvSpinEditMagicGridTolerance", 0, 200, 32);
}

// The tool takes the grid's values through the field table; the grid is masked again after
// them, so these connections follow the field table's.
void TToolOptionBars::ConnectGridRefresh()
{
    // The three lookups are used without a null check, so these names must stay equal to those
    // given in BuildGridBar.
    TNvSpinEdit *Tolerance = Spin(QStringLiteral("NvSpinEditMagicGridTolerance"));
    for (TNvSpinEdit *E : {Spin(QStringLiteral("NvSpinEditMagicGridRows")), Spin(QStringLiteral("NvSpinEditMagicGridCols"))})
        connect(E, &TNvSpinEditBase::Changed, this, [this] {
            if (OnGridChanged)
                OnGridChanged();
        });
    connect(Tolerance, &TNvSpinEditBase::Changed, this, [this] {
        // Masked again only while the value is dragged on the bar with Shift held.
        if ((FGridMouse & Qt::LeftButton) && (FGridMouse & Qt::ShiftModifier) && OnGridToleranceDragged)
            OnGridToleranceDragged();
    });
    // A filter sees an event before the watched object does, so FGridMouse already holds the
    // current buttons and keys when the bar handles the move and its value changes.
    Tolerance->Bar()->installEventFilter(this);
}

void TToolOptionBars::BuildFillBar()
{
    QWidget *Bar = FBars[tbMagicFill];
    AddSpin(Bar, "Label18", "Tolerance : ", "NvSpinEditMagicFill", 0, 200, 32);
    AddSpin(Bar, "LabelFillOpacity", "Opacity: ", "NvSpinEditFillOpacity", 0, 100, 100);
}

void TToolOptionBars::BuildMagicLassoBar()
{
    QWidget *Bar = FBars[tbMagicLasso];
    AddCombineButtons(Bar, QStringLiteral("Magic"));
    AddSpin(Bar, "Label19", "Tolerance : ", "NvSpinEditMagicLasso", 0, 200, 32);
}

// Keeps the mouse state of a drag on the tolerance bar for the Changed handler, which gets no
// event of its own. Buttons and modifiers share one int: a left drag with Shift stores 0x1 |
// 0x02000000 = 0x02000001, which passes both tests there. Moves without the left button leave the
// stored state alone.
bool TToolOptionBars::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::MouseMove) {
        const auto *M = static_cast<QMouseEvent *>(Event);
        if (M->buttons() & Qt::LeftButton)
            FGridMouse = int(M->buttons()) | int(M->modifiers());
    } else if (Event->type() == QEvent::MouseButtonRelease &&
               static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        // Drops the Shift bit once the drag ends, so a value typed afterwards does not match the
        // last cell again.
        FGridMouse = Qt::LeftButton;
    }
    (void)Watched;
    // Only listens; the bar must still get the event to move its value.
    return false;
}

void TToolOptionBars::ShowToolBar(int Index)
{
    if (Index < 0) {
        for (QWidget *Bar : FBars)
            if (Bar->parentWidget() != FOwner) {
                // Read before setParent, because changing the parent hides a widget and the answer
                // would then be false.
                const bool Visible = Bar->isVisibleTo(Bar->parentWidget());
                Bar->setParent(FOwner);
                Bar->setVisible(false);
                Bar->setProperty("TessaroWasVisible", Visible);
            }
        FShown = -1;
        return;
    }
    // A bar joins the panel's layout the first time it is shown and stays there hidden when
    // another takes its place, until a call with -1 takes it back. FPanelTools must therefore have
    // a layout.
    for (int I = 0; I < FBars.size(); ++I) {
        QWidget *Bar = FBars[I];
        if (I == Index) {
            if (Bar->parentWidget() != FPanelTools) {
                Bar->setParent(FPanelTools);
                FPanelTools->layout()->addWidget(Bar);
            }
            // Needed even for a bar that was visible before, as setParent leaves it hidden.
            Bar->show();
        } else {
            Bar->hide();
        }
    }
    FShown = Index;
}

void TToolOptionBars::ShowForChoice(const TToolChoice &Choice)
{
    if (Choice.OptionBar == tbBrush) {
        // Same order as BrushLabels, which pairs each flag with an edit and its label. With
        // ShowHardness false, for example, "NvSpinEditBrushHardness" and "Label4" both go. This
        // can be done while the bar is still hidden: the flags take effect when it is shown.
        const bool Shown[] = {Choice.ShowHardness, Choice.ShowOpacity, Choice.ShowDensity};
        for (int I = 0; I < 3; ++I) {
            Control(QLatin1String(BrushLabels[I][0]))->setVisible(Shown[I]);
            Control(QLatin1String(BrushLabels[I][1]))->setVisible(Shown[I]);
        }
    }
    ShowToolBar(Choice.OptionBar);
}

// Rows are bounded by the height and columns by the width, so there are no more cells than pixels
// along a side. A document 800 wide and 25 high allows 40 columns and 25 rows.
void TToolOptionBars::LimitGrid(int DocWidth, int DocHeight)
{
    Spin(QStringLiteral("NvSpinEditMagicGridRows"))->SetMaxValue(std::min(40, DocHeight));
    Spin(QStringLiteral("NvSpinEditMagicGridCols"))->SetMaxValue(std::min(40, DocWidth));
}

// PluginFolder must end with a separator, as the relative paths are appended to it directly.
void TToolOptionBars::LoadShapeLists(const QString &PluginFolder)
{
    CoreGlobals().SelShapes.clear();
    CoreGlobals().GeomShapes.clear();
    LoadShpImageList(&FSelImages, CoreGlobals().SelShapes, PluginFolder + QStringLiteral("Selections/sel.shp"));
    LoadShpImageList(&FGeomImages, CoreGlobals().GeomShapes, PluginFolder + QStringLiteral("GeomObjects/geom.shp"));
    const struct {
        const char *Button;
        const QVector<QImage> *Images;
    } Buttons[] = {{"ButtonSelShapes", &FSelImages}, {"ButtonGeomShapes", &FGeomImages}};
    for (const auto &B : Buttons) {
        auto *Button = qobject_cast<QToolButton *>(Control(QLatin1String(B.Button)));
        Button->setProperty("ImageIndex", 0);
        // With no images loaded the button keeps its "..." text.
        if (!B.Images->isEmpty()) {
            Button->setIcon(QIcon(QPixmap::fromImage(B.Images->first())));
            Button->setIconSize(QSize(26, 26));
        }
    }
    // Puts the tool on the same first shape that its button now shows. The step is skipped when
    // the runner has no such tool, or the tool has no settable Index.
    if (TMouseAction *Geom = FRunner.Tool(QStringLiteral("TGeometricalParentObject")))
        if (const auto *P = Geom->Properties().Find(QStringLiteral("Index")); P && P->Set)
            P->Set(*Geom, 0);
}

void TToolOptionBars::SetShapePickerAvailable(bool Available)
{
    for (QToolButton *B : FShapeButtons)
        B->setEnabled(Available);
}

// Goes through FBars and not through a parent widget, so a control is found whether its bar sits
// on the owner or in the panel, shown or hidden. Null when no bar has the name.
QWidget *TToolOptionBars::Control(const QString &Name) const
{
    for (QWidget *Bar : FBars)
        if (auto *W = Bar->findChild<QWidget *>(Name))
            return W;
    return nullptr;
}

// Null also when the name belongs to a control of another type.
TNvSpinEdit *TToolOptionBars::Spin(const QString &Name) const
{
    return qobject_cast<TNvSpinEdit *>(Control(Name));
}

// Each lookup passes the text now on the control along with its name, so a second call starts from
// the texts of the first.
void TToolOptionBars::ApplyTexts(const TEditorSettings &S)
{
    for (QWidget *Bar : FBars) {
        for (QLabel *L : Bar->findChildren<QLabel *>())
            L->setText(S.Term(L->text(), L->objectName()));
        for (QCheckBox *C : Bar->findChildren<QCheckBox *>())
            C->setText(S.Term(C->text(), C->objectName()));
    }
    // The shape style box gives its items to the selection's.
    auto *Geom = qobject_cast<QComboBox *>(Control(QStringLiteral("ComboBoxGeomStyle")));
    auto *Sel = qobject_cast<QComboBox *>(Control(QStringLiteral("ComboBoxSelStyle")));
    // Looked up as "ComboBoxGeomStyle0" and "ComboBoxGeomStyle1". Renaming an item leaves the
    // current index alone, so no change is sent to the tools.
    for (int I = 0; I < 2; ++I) {
        const QString Item = S.Term(Geom->itemText(I), QStringLiteral("ComboBoxGeomStyle%1").arg(I));
        Geom->setItemText(I, Item);
        Sel->setItemText(I, Item);
    }
    // Must follow the label loop above: it copies the finished geometric texts over whatever that
    // loop gave the selection bar's labels.
    for (const char *Pair : {"Width", "Height"}) {
        auto *From = qobject_cast<QLabel *>(Control(QStringLiteral("LabelGeom") + QLatin1String(Pair)));
        auto *To = qobject_cast<QLabel *>(Control(QStringLiteral("LabelSel") + QLatin1String(Pair)));
        To->setText(From->text());
    }
    // The combine buttons of the three selection bars take the hints of the first bar's.
    for (const char *Name : {"ButtonSelNew", "ButtonSelAdd", "ButtonSelSub", "ButtonSelIntersect"}) {
        const QString Hint = S.Term(Control(QLatin1String(Name))->toolTip(), QLatin1String(Name));
        for (const QString &Suffix : {QString(), QStringLiteral("Lasso"), QStringLiteral("Magic")})
            Control(QLatin1String(Name) + Suffix)->setToolTip(Hint);
    }
}
