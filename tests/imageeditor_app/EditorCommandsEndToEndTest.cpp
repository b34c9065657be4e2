// The editor opened on a picture through the built plug-in's entry points, as the host's
// bridge opens it, and used through its own controls: the menus hold every entry
// of the action table, the brush is chosen with its tool button, sized in its option bar and
// coloured with the swatch; a stroke dragged with the pointer on the document window paints the
// layer, the shortcut of Undo takes it back, Redo from the Edit menu brings it again, and the
// Exit button's save question saves it into the handed file.
#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/LayerBar.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/ToolOptionBars.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/ShortCutText.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"
#include "plugin_api/CommonInfo.h"
#include "plugin_api/PluginLibrary.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QToolButton>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr QRgb Green = 0xFF20A040u;

std::vector<int> Reported;
void RecordCallBack(int32_t Changed) { Reported.push_back(Changed & 0xFF); }

const QString ProgramFolder = QStringLiteral(TESSARO_PROGRAM_FOLDER);

// The built plug-in, loaded from the program folder as the host loads it.
TPluginLibrary &Gravelin()
{
    static TPluginLibrary Library;
    if (!Library.IsLoaded())
        Library.Load(ResolvePluginLibrary(QStringLiteral("Plugins\\PluginEditImage\\GravelinDLL.dll"), ProgramFolder));
    return Library;
}

// Init, SendImageInfo and ShowPlugin with one picture; the editor's main window, or null.
TFormMain *OpenInPlugin(const QString &File)
{
    const TGlobInfoBuffer Info(ProgramFolder + "Plugins/PluginEditImage/", ProgramFolder, 0);
    Gravelin().Function<TPluginInitProc>("Init")(ApplicationHandle(), Info.Record());
    TPluginImageList List;
    List.Add(File);
    if (!Gravelin().Function<TPluginSendImageInfoProc>("SendImageInfo")(List.List()) ||
        !Gravelin().Function<TPluginShowPluginProc>("ShowPlugin")(&RecordCallBack))
        return nullptr;
    for (QWidget *W : QApplication::topLevelWidgets())
        if (auto *Main = qobject_cast<TFormMain *>(W))
            return Main;
    return nullptr;
}

int CountEntries(const QMenu *Menu)
{
    int N = 0;
    for (const QAction *A : Menu->actions())
        N += 1 + (A->menu() ? CountEntries(A->menu()) : 0);
    return N;
}

} // namespace

TEST(EditorEndToEnd, BrushStrokeThroughTheWindowIsUndoneRedoneAndSaved)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TTempFolder Temp;
    QImage Picture(60, 40, QImage::Format_RGB32);
    Picture.fill(Green);
    ASSERT_TRUE(Picture.save(Temp.File("card.png")));
    Reported.clear();

    ASSERT_TRUE(Gravelin().IsLoaded()) << Gravelin().ErrorText().toStdString();
    TFormMain *Editor = OpenInPlugin(Temp.File("card.png"));
    ASSERT_NE(Editor, nullptr);
    TFormMain &Main = *Editor;
    Main.resize(1000, 700);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    EXPECT_EQ(Main.PluginFolder(), ProgramFolder + "Plugins/PluginEditImage/");
    auto *Document = dynamic_cast<TImageDocument *>(Main.Document());
    ASSERT_NE(Document, nullptr);
    TFormImage &Form = *Document->Form();
    TEditorCommands &Commands = Main.Commands();

    // Every entry of the table is in the menus; the Layer menu ends with the one layer, checked.
    for (const TEditorMenuDef &M : EditorMenus()) {
        QMenu *Menu = Main.findChild<QMenu *>(QLatin1String(M.Name));
        ASSERT_NE(Menu, nullptr) << M.Name;
        const int Layers = QLatin1String(M.Name) == QLatin1String("PopupMenuLayer") ? 1 : 0;
        EXPECT_EQ(CountEntries(Menu), int(M.Items.size()) + Layers) << M.Name;
    }
    const QAction *LayerItem = Main.findChild<QMenu *>("PopupMenuLayer")->actions().last();
    EXPECT_EQ(LayerItem->objectName(), "LayerList0");
    EXPECT_TRUE(LayerItem->isChecked());
    EXPECT_TRUE(Main.Action("ActionBrush")->isEnabled());
    EXPECT_TRUE(Main.Action("ActionSelectAll")->isEnabled());
    EXPECT_FALSE(Main.Action("ActionUndoStep")->isEnabled());
    // The context menu: "Select All" for the item of Select All, Deselect hidden with an
    // empty selection, Crop hidden without a crop frame.
    QMenu *Popup = Commands.ContextMenu();
    Commands.PrepareContextMenu();
    const auto Item = [&](const char *Name) { return Popup->findChild<QAction *>(QLatin1String(Name)); };
    ASSERT_NE(Item("ActionSelectAllPopUp"), nullptr);
    EXPECT_EQ(Item("ActionSelectAllPopUp")->text(), "Select All");
    EXPECT_TRUE(Item("ActionSelectAllPopUp")->isVisible());
    EXPECT_FALSE(Item("ActionDeselectPopUp")->isVisible());
    EXPECT_FALSE(Item("CropPopUp")->isVisible());
    EXPECT_EQ(Main.Action("ActionSelectAll")->text(), "All"); // the menu keeps its caption

    // The layer bar hides and shows the layer (no history step); the selection bar's combine
    // buttons reach the document's selection.
    TLayerBar *LayerBar = Commands.LayerBar();
    ASSERT_EQ(LayerBar->Combo()->count(), 1);
    EXPECT_EQ(LayerBar->Combo()->isEnabled(), ActionClasses().IsRegistered("TLayerChangeAction"));
    LayerBar->Visible()->click();
    EXPECT_FALSE(Form.Layers[0]->Visible);
    const QPoint Centre = Form.View.ScreenRect.topLeft() + QPoint(30, 20);
    QApplication::processEvents();
    EXPECT_NE(Form.viewport()->grab().toImage().pixel(Centre) & 0xFFFFFFu, Green & 0xFFFFFFu);
    LayerBar->Visible()->click();
    EXPECT_TRUE(Form.Layers[0]->Visible);
    QApplication::processEvents();
    EXPECT_EQ(Form.viewport()->grab().toImage().pixel(Centre) & 0xFFFFFFu, Green & 0xFFFFFFu);
    EXPECT_EQ(Form.History().Count(), 1);
    Main.Action("ActionLasso")->trigger();
    EXPECT_EQ(Commands.OptionBars()->Shown(), 6);
    qobject_cast<QToolButton *>(Commands.OptionBars()->Control("ButtonSelAddLasso"))->click();
    EXPECT_EQ(Form.Selection->CombineMode, 1);

    // The foreground swatch shows the colour the brush paints with from the start: white.
    TToolPanel *Panel = Commands.ToolPanel();
    const auto SwatchShows = [](QWidget *Swatch) { return Swatch->grab().toImage().pixel(8, 8) & 0xFFFFFFu; };
    EXPECT_EQ(SwatchShows(Panel->Foreground()), 0xFFFFFFu);
    EXPECT_EQ(SwatchShows(Panel->Background()), 0u);

    // The brush from its tool button, 5 pixels from its option bar, red from the swatch, all
    // with the pointer as a user moves it.
    TGraphicButton *BrushButton = Panel->Button(1);
    ASSERT_EQ(Panel->ButtonAction(1), Main.Action("ActionBrush"));
    UserClick(BrushButton);
    auto *Brush = dynamic_cast<TBrushParentObject *>(Main.Runner().CurrentTool());
    ASSERT_NE(Brush, nullptr);
    EXPECT_EQ(Brush->BrushType, btBrush);
    EXPECT_TRUE(BrushButton->Pressed());
    EXPECT_EQ(Commands.OptionBars()->Shown(), 1);
    Commands.OptionBars()->Spin("NvSpinEditBrushSize")->SetValue(5);
    EXPECT_EQ(Brush->Diameter, 5);
    Dialogs.QueueColor(QColor(255, 0, 0));
    UserClick(Panel->Foreground(), QPoint(3, 3));
    EXPECT_EQ(Main.Context().ForeColor & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(SwatchShows(Panel->Foreground()), 0xFF0000u);
    // The swap picture swaps the two colours; twice brings red back.
    for (int I = 0; I < 2; ++I) {
        UserClick(Panel->SwapPicture(), QPoint(3, 3));
        EXPECT_EQ(Main.Context().ForeColor & 0xFFFFFFu, I == 0 ? 0u : 0xFF0000u);
    }

    // A stroke along row 10 from x 10 to x 40, dragged on the picture.
    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    UserMove(V, Origin + QPoint(10, 10));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);   // no tool button kept the mouse
    UserPress(V, Origin + QPoint(10, 10));
    UserMove(V, Origin + QPoint(25, 10));
    UserMove(V, Origin + QPoint(40, 10));
    UserRelease(V, Origin + QPoint(40, 10));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // Undo is offered as soon as the stroke ends, before the pointer moves again.
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());
    const auto PixelAt = [&](int X, int Y) {
        const auto &Layer = static_cast<TBitmapObject &>(*Form.Layers[0]).LeadBitmap;
        return reinterpret_cast<const TColor32 *>(Layer.Row(Y))[X] & 0xFFFFFFu;
    };
    // Full strength along the line (hardness 100: the red laid at the brush's alpha 254 over
    // the green leaves at most one step of the green), untouched beyond the dab's radius.
    const auto IsRed = [](TColor32 C) {
        return ((C >> 16) & 0xFF) >= 0xFE && ((C >> 8) & 0xFF) <= 1 && (C & 0xFF) <= 1;
    };
    for (int X : {10, 20, 30, 40})
        EXPECT_TRUE(IsRed(PixelAt(X, 10))) << X << ": " << std::hex << PixelAt(X, 10);
    for (const QPoint P : {QPoint(25, 14), QPoint(25, 6), QPoint(5, 10), QPoint(45, 10), QPoint(25, 30)})
        EXPECT_EQ(PixelAt(P.x(), P.y()), Green & 0xFFFFFFu) << P.x() << "," << P.y();
    QApplication::processEvents();
    EXPECT_TRUE(IsRed(V->grab().toImage().pixel(Origin + QPoint(25, 10))));

    // Ctrl+Z on the document window undoes it; Redo from the Edit menu brings it back.
    Form.setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : V, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(PixelAt(25, 10), Green & 0xFFFFFFu);
    EXPECT_TRUE(Main.Action("ActionRedoStep")->isEnabled());
    Main.Action("ActionRedoStep")->trigger();
    EXPECT_TRUE(IsRed(PixelAt(25, 10)));

    // The Exit button asks to save: Yes writes the stroke into the handed file.
    Dialogs.QueueAnswer(IDYES);
    QWidget *Exit = Main.findChild<QWidget *>("ToolButton49");
    ASSERT_NE(Exit, nullptr);
    UserClick(Exit);
    ASSERT_FALSE(Dialogs.Questions().empty());
    EXPECT_EQ(Dialogs.Questions().back().Text, "Save changes to the file before closing?");
    EXPECT_FALSE(Main.isVisible());
    EXPECT_EQ(Reported, std::vector<int>{1});
    EXPECT_EQ(Commands.OptionBars()->Shown(), -1); // the hidden window took its bars back
    const QImage Saved(Temp.File("card.png"));
    ASSERT_FALSE(Saved.isNull());
    EXPECT_TRUE(IsRed(Saved.pixel(25, 10)));
    EXPECT_EQ(Saved.pixel(25, 30) & 0xFFFFFFu, Green & 0xFFFFFFu);
    Gravelin().Function<TPluginClosePluginProc>("ClosePlugin")();
}
