// The document window: a picture file opened into it and shown, zoom and scrolling, the change
// bits carried out in their order, mouse steps routed to the tools, a stroke previewed and
// undone, the close query, and the context after the window goes.
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/tools/BrushParentObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QScrollBar>
#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

// A main window stand-in that logs what the document window asks of it.
class TTestHost : public TImageFormHost {
public:
    TConnectorObject Context;
    std::vector<TMouseAction *> Tools;
    TMouseAction *Current = nullptr;
    QStringList Log;
    std::vector<float> NavigatorScales;

    TConnectorObject &Connector() override { return Context; }
    std::vector<TMouseAction *> MouseTools() override { return Tools; }
    TMouseAction *CurrentTool() override
    {
        Log << "CurrentTool";
        return Current;
    }
    void FillLayerCombo() override { Log << "FillLayerCombo"; }
    void SetColorSwatches(const QColor &Fore, const QColor &) override { Log << "Swatches " + Fore.name(); }
    void NavigatorUpdateScale(float Scale) override { NavigatorScales.push_back(Scale); }
    void AskClearHistory() override
    {
        Log << "AskClearHistory";
        TImageFormHost::AskClearHistory();
    }
    void DocumentClosed(TFormImage *) override { Log << "Closed"; }
    bool IsRecordingScript() const override { return Recording; }
    void AddRecordedStep(std::unique_ptr<TActionObject> Step) override { Recorded.push_back(std::move(Step)); }
    bool Recording = false;
    std::vector<std::unique_ptr<TActionObject>> Recorded;
};

class TTestDocumentHost : public TDocumentHost {
public:
    TTestDocumentHost(TTestHost &Host, QWidget &Parent) : FHost(Host), FParent(Parent) {}
    void OpenDocumentWindow(TConnectorObject &, const QString &FileName, bool Show) override
    {
        Form = OpenImageForm(FHost, &FParent, FileName, Show);
    }
    TFormImage *Form = nullptr;

private:
    TTestHost &FHost;
    QWidget &FParent;
};

// A tool that logs the steps it is handed.
class TProbeTool : public TMouseAction {
public:
    TProbeTool(TConnectorObject &C, QStringList &Log) : TMouseAction(C), FLog(Log) {}
    void MouseDown(TMouseButton, TShiftState, int IX, int IY, int X, int Y) override
    {
        FLog << QStringLiteral("down %1,%2 at %3,%4").arg(IX).arg(IY).arg(X).arg(Y);
    }
    void MouseMove(TShiftState, int IX, int IY, int, int) override { FLog << QStringLiteral("move %1,%2").arg(IX).arg(IY); }
    void MouseUp(TMouseButton, TShiftState, int IX, int IY, int, int) override
    {
        FLog << QStringLiteral("up %1,%2").arg(IX).arg(IY);
    }
    void KeyDown(quint16 &Key, TShiftState) override { FLog << QStringLiteral("key %1").arg(Key); }

private:
    QStringList &FLog;
};

// Pixels whose colour names their own image coordinates.
QRgb CoordinateColour(int X, int Y)
{
    return qRgb(X & 0xFF, Y & 0xFF, ((X >> 8) << 4) | (Y >> 8));
}

QPoint CoordinateOf(QRgb C)
{
    return QPoint(qRed(C) | ((qBlue(C) >> 4) << 8), qGreen(C) | ((qBlue(C) & 0xF) << 8));
}

void SendMouse(QWidget *W, QEvent::Type Type, const QPoint &P, Qt::MouseButton Button, Qt::MouseButtons Buttons)
{
    QMouseEvent E(Type, QPointF(P), W->mapToGlobal(QPointF(P)), Button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &E);
}

class ImageFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreGlobals().TempFolder = Temp.Path();
        CoreTexts().Reset();
        RegisterCoreActionClasses();
        Host.Context.Documents = &Documents;
        Host.Context.ForeColor = 0x00FFFFFFu; // the checkerboard, as the main window starts
        Parent.resize(400, 300);
        Parent.show();
    }
    void TearDown() override
    {
        delete Documents.Form;
        CoreGlobals().Reset();
    }

    // Writes a picture and opens it the way the editor does: the file-open command, the new
    // window, and the command as entry 0 of the history.
    TFormImage *Open(const QImage &Picture, const QString &Name = "picture.png")
    {
        const QString File = Temp.File(Name);
        EXPECT_TRUE(Picture.save(File));
        auto Action = std::make_unique<TFileOpenAction>(Host.Context);
        Action->FileName = File;
        Host.Context.Status = scOk;
        EXPECT_TRUE(Action->Execute());
        TFormImage *Form = Documents.Form;
        EXPECT_NE(Form, nullptr);
        std::unique_ptr<TActionObject> Entry = std::move(Action);
        Form->PushHistory(Entry);
        QApplication::processEvents();
        return Form;
    }
    QImage Grab(TFormImage *Form)
    {
        QApplication::processEvents();
        return Form->viewport()->grab().toImage();
    }
    static QImage Filled(int W, int H, QRgb Colour)
    {
        QImage I(W, H, QImage::Format_ARGB32);
        I.fill(Colour);
        return I;
    }

    TTempFolder Temp;
    TScriptedDialogService Dialogs;
    TDialogServiceScope DialogScope{Dialogs};
    TTestHost Host;
    QWidget Parent;
    TTestDocumentHost Documents{Host, Parent};
};

constexpr QRgb Blue = 0xFF2040C0u;

} // namespace

TEST_F(ImageFormTest, OpenedPictureIsShownCentredOverTheButtonFace)
{
    TFormImage *Form = Open(Filled(100, 60, Blue));
    ASSERT_EQ(Form->Layers.size(), 1u);
    EXPECT_EQ(Form->Layers[0]->Name, "Background");
    EXPECT_EQ(Form->CurrentLayer, 0);
    EXPECT_FALSE(Form->Modified);
    EXPECT_EQ(Form->HistoryIndex(), 0);
    EXPECT_FALSE(Form->CanUndo());
    EXPECT_TRUE(Host.Log.contains("FillLayerCombo"));
    EXPECT_EQ(Host.CurrentDocument(), Form);
    EXPECT_EQ(Host.Context.Layers, &Form->Layers);

    const QSize Client = Form->ClientSize();
    ASSERT_EQ(Client, QSize(400, 300));
    const QImage Shown = Grab(Form);
    const QPoint Origin((400 - 100) / 2, (300 - 60) / 2);
    EXPECT_EQ(Form->View.ScreenRect, QRect(Origin, QSize(100, 60)));
    for (const QPoint &P : {Origin, Origin + QPoint(99, 59), Origin + QPoint(50, 30)})
        EXPECT_EQ(Shown.pixel(P) & 0xFFFFFFu, Blue & 0xFFFFFFu) << P.x() << "," << P.y();
    const QRgb Face = Form->palette().color(QPalette::Button).rgb() & 0xFFFFFFu;
    for (const QPoint &P : {QPoint(0, 0), Origin - QPoint(1, 1), Origin + QPoint(100, 60), QPoint(399, 299)})
        EXPECT_EQ(Shown.pixel(P) & 0xFFFFFFu, Face) << P.x() << "," << P.y();
}

TEST_F(ImageFormTest, LargePictureScrollsAndZoomsAroundItsPoint)
{
    QImage Picture(1000, 800, QImage::Format_ARGB32);
    for (int Y = 0; Y < 800; ++Y)
        for (int X = 0; X < 1000; ++X)
            Picture.setPixel(X, Y, CoordinateColour(X, Y));
    TFormImage *Form = Open(Picture);
    QScrollBar *H = Form->horizontalScrollBar();
    QScrollBar *V = Form->verticalScrollBar();
    // Opening centres the scroll positions.
    EXPECT_GT(H->value(), 0);
    EXPECT_GT(V->value(), 0);
    EXPECT_EQ(Host.Context.ScrollX, H->value());
    EXPECT_EQ(Host.Context.ScrollY, V->value());
    QImage Shown = Grab(Form);
    EXPECT_EQ(CoordinateOf(Shown.pixel(0, 0)), QPoint(H->value(), V->value()));
    EXPECT_EQ(CoordinateOf(Shown.pixel(10, 20)), QPoint(H->value() + 10, V->value() + 20));

    // Scrolling moves the picture; the context learns the position.
    H->setValue(H->value() - 37);
    Shown = Grab(Form);
    EXPECT_EQ(Host.Context.ScrollX, H->value());
    EXPECT_EQ(CoordinateOf(Shown.pixel(0, 0)), QPoint(H->value(), V->value()));

    // Zoom 2 around a point keeps that point at its relative place in the range.
    Form->SetZoom(QPoint(500, 400), 2.0f);
    EXPECT_FLOAT_EQ(Form->Zoom, 2.0f);
    EXPECT_EQ(Form->ZoomPoint, QPoint(500, 400));
    EXPECT_EQ(H->maximum(), 2000 - Form->ClientSize().width());
    Shown = Grab(Form);
    // Layers are stretched with rounded pixel edges, the mouse maps by truncation: they agree
    // within a pixel.
    const auto Near = [](const QPoint &A, const QPoint &B) { return (A - B).manhattanLength() <= 2; };
    EXPECT_PRED2(Near, CoordinateOf(Shown.pixel(0, 0)), QPoint(H->value() / 2, V->value() / 2));
    EXPECT_PRED2(Near, CoordinateOf(Shown.pixel(41, 3)), QPoint((H->value() + 41) / 2, (V->value() + 3) / 2));
    // Mouse points map to the picture through the same view.
    QPoint Image;
    ViewToImage(41, 3, Host.Context.View, Image);
    EXPECT_EQ(Image, QPoint((H->value() + 41) / 2, (V->value() + 3) / 2));

    // 0.05 is raised to 0.1, which the navigator is still told as asked; the picture is then
    // small enough to be centred without scroll bars.
    Form->SetZoom(QPoint(0, 0), 0.05f);
    EXPECT_FLOAT_EQ(Form->Zoom, 0.1f);
    EXPECT_FLOAT_EQ(Form->View.ScaleX, 0.1f);
    EXPECT_FLOAT_EQ(Host.NavigatorScales.back(), 0.05f);
    EXPECT_EQ(H->maximum(), 0);
    Shown = Grab(Form);
    EXPECT_EQ(Form->ClientSize(), QSize(400, 300));
    // 1000 x 0.1 in single precision is a hair above 100: the origin truncates to 149.
    const QPoint Origin = PlaceView(400, 300, 1000, 800, 0.1f, 0.1f, 0, 0).PictureRect().topLeft();
    EXPECT_EQ(Form->View.ScreenRect.topLeft(), Origin);
    EXPECT_PRED2(Near, CoordinateOf(Shown.pixel(Origin + QPoint(5, 7))), QPoint(50, 70));
}

TEST_F(ImageFormTest, ChangeBitsAreCarriedOutInTheirOrderAfterASuccess)
{
    TFormImage *Form = Open(Filled(100, 60, Blue));
    TBrushParentObject Brush(Host.Context);
    Host.Current = &Brush;
    Host.Log.clear();
    TConnectorObject &C = Host.Context;
    C.ForeColor = 0xFFFF0000u;
    C.ScrollX = 30;
    C.ScrollY = 20;
    C.View.ScaleX = 3.0f;
    C.Changes = chLayerList | chZoomAtPoint | chScroll | chPushTool | chColorSwatches;
    C.Status = scOk;
    Form->ApplyChanges();
    EXPECT_EQ(Host.Log, (QStringList{"Swatches #ff0000", "CurrentTool", "FillLayerCombo"}));
    EXPECT_EQ(Form->History().Count(), 2); // the tool's copy
    EXPECT_EQ(Form->History().Entry(1)->ClassName(), "TBrushParentObject");
    // The zoom came after the scroll and took its point from the context.
    EXPECT_EQ(Form->ZoomPoint, QPoint(30, 20));
    EXPECT_FLOAT_EQ(Form->Zoom, 3.0f);
    EXPECT_EQ(C.Changes, 0u);
    EXPECT_EQ(C.Status, scOk);

    // The re-fit (0x1000) comes after the zoom (0x100): the picture ends centred at the scale.
    C.View.ScaleX = 2.0f;
    C.ScrollX = 90;
    C.ScrollY = 50;
    C.Changes = chRecentre | chZoomAtPoint;
    Form->ApplyChanges();
    EXPECT_EQ(Form->ZoomPoint, QPoint(50, 30));
    EXPECT_FLOAT_EQ(Form->Zoom, 2.0f);
}

TEST_F(ImageFormTest, FailedStepShowsItsStatusAndDropsItsChanges)
{
    TFormImage *Form = Open(Filled(40, 30, Blue));
    TConnectorObject &C = Host.Context;
    Host.Log.clear();
    C.Status = scNoIntersect;
    C.Changes = chLayerList | chColorSwatches;
    Dialogs.QueueAnswer(IDOK);
    Form->ApplyChanges();
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "Could not perform operation because selected area is empty.");
    EXPECT_TRUE(Host.Log.isEmpty());
    EXPECT_EQ(C.Changes, 0u);
    EXPECT_EQ(C.Status, scOk);

    // Status 11 offers to clear the history; OK clears it and says so.
    TBrushParentObject Brush(C);
    Host.Current = &Brush;
    C.Changes = chPushTool;
    Form->ApplyChanges();
    ASSERT_EQ(Form->History().Count(), 2);
    Host.Log.clear();
    C.Status = scToolUndoFailed;
    C.Changes = chLayerList;
    Dialogs.QueueAnswer(IDOK);
    Dialogs.QueueAnswer(IDOK);
    Form->ApplyChanges();
    EXPECT_EQ(Host.Log, QStringList{"AskClearHistory"});
    ASSERT_EQ(Dialogs.Questions().size(), 3u);
    EXPECT_EQ(Dialogs.Questions()[1].Buttons, MB_OKCANCEL);
    EXPECT_EQ(Dialogs.Questions()[2].Text, "Undo list is empty. Try to continue with image editing.");
    EXPECT_EQ(Form->History().Count(), 1);
    EXPECT_FALSE(Form->CanUndo());
    EXPECT_FALSE(Form->CanRedo());
}

TEST_F(ImageFormTest, MouseAndKeysReachTheActiveToolsOnlyOverAValidLayer)
{
    TFormImage *Form = Open(Filled(100, 60, Blue));
    QStringList ToolLog;
    TProbeTool Active(Host.Context, ToolLog), Idle(Host.Context, ToolLog);
    Active.Active = true;
    Host.Tools = {&Idle, &Active};
    QWidget *V = Form->viewport();
    // The picture lies at (150, 120): the client point (160, 125) is image point (10, 5).
    SendMouse(V, QEvent::MouseButtonPress, QPoint(160, 125), Qt::LeftButton, Qt::LeftButton);
    SendMouse(V, QEvent::MouseMove, QPoint(170, 127), Qt::NoButton, Qt::LeftButton);
    SendMouse(V, QEvent::MouseButtonRelease, QPoint(171, 128), Qt::LeftButton, Qt::NoButton);
    QKeyEvent Key(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(Form, &Key);
    EXPECT_EQ(ToolLog, (QStringList{"down 10,5 at 160,125", "move 20,7", "up 21,8", "key 37"}));
    EXPECT_TRUE(CoreGlobals().PointerInside);

    // An invalid current layer: nothing reaches the tools.
    ToolLog.clear();
    for (int Invalid : {-1, 1}) {
        Form->CurrentLayer = Invalid;
        SendMouse(V, QEvent::MouseButtonPress, QPoint(160, 125), Qt::LeftButton, Qt::LeftButton);
        SendMouse(V, QEvent::MouseMove, QPoint(170, 127), Qt::NoButton, Qt::LeftButton);
        SendMouse(V, QEvent::MouseButtonRelease, QPoint(171, 128), Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendEvent(Form, &Key);
    }
    EXPECT_TRUE(ToolLog.isEmpty());

    // Leaving the window hides the tools' pointer outlines.
    QEvent Leave(QEvent::Leave);
    QCoreApplication::sendEvent(V, &Leave);
    EXPECT_FALSE(CoreGlobals().PointerInside);
}

// A press and a release may run long work (a fill, a stamp, a wand click): the tools see the
// hourglass while they run, moves do not, and it is gone afterwards.
TEST_F(ImageFormTest, PressAndReleaseRunUnderTheHourglass)
{
    class TCursorProbe : public TMouseAction {
    public:
        TCursorProbe(TConnectorObject &C, QStringList &Log) : TMouseAction(C), FLog(Log) {}
        void MouseDown(TMouseButton, TShiftState, int, int, int, int) override { FLog << "down " + Shape(); }
        void MouseMove(TShiftState, int, int, int, int) override { FLog << "move " + Shape(); }
        void MouseUp(TMouseButton, TShiftState, int, int, int, int) override { FLog << "up " + Shape(); }

    private:
        static QString Shape()
        {
            const QCursor *C = QGuiApplication::overrideCursor();
            return C && C->shape() == Qt::WaitCursor ? QStringLiteral("wait") : QStringLiteral("none");
        }
        QStringList &FLog;
    };
    TFormImage *Form = Open(Filled(100, 60, Blue));
    QStringList Log;
    TCursorProbe Probe(Host.Context, Log);
    Probe.Active = true;
    Host.Tools = {&Probe};
    QWidget *V = Form->viewport();
    SendMouse(V, QEvent::MouseButtonPress, QPoint(160, 125), Qt::LeftButton, Qt::LeftButton);
    SendMouse(V, QEvent::MouseMove, QPoint(170, 127), Qt::NoButton, Qt::LeftButton);
    SendMouse(V, QEvent::MouseButtonRelease, QPoint(171, 128), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Log, (QStringList{"down wait", "move none", "up wait"}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(ImageFormTest, StrokeIsPreviewedRectangleByRectangleThenUndoneAndRedone)
{
    TFormImage *Form = Open(Filled(100, 60, Blue));
    TBrushParentObject Pen(Host.Context);
    Pen.SetBrushType(btPen);
    Pen.SetDiameter(5);
    Pen.Active = true;
    Host.Tools = {&Pen};
    Host.Current = &Pen;
    Host.Context.ForeColor = 0xFFFF0000u;
    Host.Recording = true;
    Pen.CanAction = true; // the painting tool is not recorded by itself; here it stands for one that is
    QWidget *V = Form->viewport();
    const QPoint Origin = Form->View.ScreenRect.topLeft();
    const auto Shows = [&](const QImage &I, const QPoint &ImagePoint) { return I.pixel(Origin + ImagePoint) & 0xFFFFFFu; };

    // The press comes before the window was ever painted: the kept composite is rendered first.
    SendMouse(V, QEvent::MouseButtonPress, Origin + QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(Host.Context.StrokeBufferInUse);
    ASSERT_NE(Form->CompositeCopy, nullptr);
    SendMouse(V, QEvent::MouseMove, Origin + QPoint(40, 20), Qt::NoButton, Qt::LeftButton);
    QImage Shown = Grab(Form);
    EXPECT_EQ(Shows(Shown, QPoint(30, 20)), 0xFF0000u);
    // A paint while the stroke goes on re-renders nothing: a change of the layer stays unseen.
    auto *Layer = static_cast<TBitmapObject *>(Form->Layers[0].get());
    reinterpret_cast<TColor32 *>(Layer->LeadBitmap.Row(50))[80] = 0xFF00FF00u;
    Form->viewport()->update();
    Shown = Grab(Form);

    EXPECT_EQ(Shows(Shown, QPoint(80, 50)), Blue & 0xFFFFFFu);
    EXPECT_EQ(Shows(Shown, QPoint(30, 20)), 0xFF0000u);

    SendMouse(V, QEvent::MouseButtonRelease, Origin + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Host.Context.StrokeBufferInUse);
    EXPECT_EQ(Form->CompositeCopy, nullptr);
    EXPECT_TRUE(Form->Modified);
    ASSERT_EQ(Form->History().Count(), 2);
    Shown = Grab(Form);
    EXPECT_EQ(Shows(Shown, QPoint(30, 20)), 0xFF0000u);
    EXPECT_EQ(Shows(Shown, QPoint(80, 50)), 0x00FF00u); // the full render after the release
    // Recorded into the script as a copy with the parameters; the undo data stays in the history.
    ASSERT_EQ(Host.Recorded.size(), 1u);
    auto *Step = dynamic_cast<TBrushParentObject *>(Host.Recorded[0].get());
    ASSERT_NE(Step, nullptr);
    EXPECT_EQ(Step->Diameter, 5);
    EXPECT_EQ(Step->UndoRec.Bitmap, nullptr);
    EXPECT_NE(Form->History().Entry(1)->UndoRec.Bitmap, nullptr);

    Form->UndoStep();
    EXPECT_TRUE(Form->CanRedo());
    EXPECT_FALSE(Form->CanUndo());
    Shown = Grab(Form);
    EXPECT_EQ(Shows(Shown, QPoint(30, 20)), Blue & 0xFFFFFFu);
    Form->RedoStep();
    EXPECT_EQ(Form->History().Count(), 2); // a redone tool step is not pushed again
    EXPECT_EQ(Form->HistoryIndex(), 1);
    EXPECT_FALSE(Form->CanRedo());
    Shown = Grab(Form);
    EXPECT_EQ(Shows(Shown, QPoint(30, 20)), 0xFF0000u);
}

TEST_F(ImageFormTest, CloseQueryAsksOnlyAboutChangesAndHonoursEachAnswer)
{
    TFormImage *Form = Open(Filled(40, 30, Blue));
    const QString File = Temp.File("picture.png");
    const QByteArray Original = Temp.Read("picture.png");
    // Without changes nothing is asked.
    EXPECT_TRUE(Form->CloseQuery());
    EXPECT_TRUE(Dialogs.Questions().empty());

    auto *Layer = static_cast<TBitmapObject *>(Form->Layers[0].get());
    reinterpret_cast<TColor32 *>(Layer->LeadBitmap.Row(3))[4] = 0xFFFF0000u;
    Form->Modified = true;

    Dialogs.QueueAnswer(IDCANCEL);
    EXPECT_FALSE(Form->CloseQuery());
    EXPECT_FALSE(TFormImage::LastCloseQueryResult());
    ASSERT_EQ(Dialogs.Questions().size(), 1u);
    EXPECT_EQ(Dialogs.Questions()[0].Text, "Save changes to the file before closing?");
    EXPECT_EQ(Dialogs.Questions()[0].Buttons, MB_YESNOCANCEL);
    EXPECT_EQ(Dialogs.Questions()[0].Icon, MB_ICONEXCLAMATION);
    EXPECT_TRUE(Form->Modified);

    // A save that fails keeps the window open, shows why, and leaves the file as it was.
    QFile::setPermissions(File, QFile::ReadOwner);
    Dialogs.QueueAnswer(IDYES);
    Dialogs.QueueAnswer(IDOK);
    EXPECT_FALSE(Form->CloseQuery());
    ASSERT_EQ(Dialogs.Questions().size(), 3u);
    EXPECT_TRUE(Dialogs.Questions()[2].Text.contains("because the file is locked"));
    QFile::setPermissions(File, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Temp.Read("picture.png"), Original);

    Dialogs.QueueAnswer(IDYES);
    EXPECT_TRUE(Form->CloseQuery());
    EXPECT_TRUE(TFormImage::LastCloseQueryResult());
    EXPECT_TRUE(Form->Modified); // the host is told that the picture changed
    QImage Saved(File);
    ASSERT_FALSE(Saved.isNull());
    EXPECT_EQ(Saved.pixel(4, 3) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Saved.pixel(5, 3) & 0xFFFFFFu, Blue & 0xFFFFFFu);

    // No closes without saving and clears the flag; closing by the change bit goes the same way.
    const QByteArray AfterSave = Temp.Read("picture.png");
    Dialogs.QueueAnswer(IDNO);
    Host.Context.Changes = chCloseDocument;
    Form->ApplyChanges();
    EXPECT_FALSE(Form->Modified);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(Host.Log.contains("Closed"));
    EXPECT_EQ(Temp.Read("picture.png"), AfterSave);
}

TEST_F(ImageFormTest, DestroyingTheCurrentDocumentLeavesTheContextWithoutLayers)
{
    TFormImage *Form = Open(Filled(40, 30, Blue));
    ASSERT_EQ(Host.Context.LayerWidth, 40);
    delete Form;
    Documents.Form = nullptr;
    EXPECT_EQ(Host.CurrentDocument(), nullptr);
    EXPECT_EQ(Host.Context.Layers, nullptr);
    EXPECT_EQ(Host.Context.LayerIndex, -1);
    EXPECT_EQ(Host.Context.LayerBitmap, nullptr);
    EXPECT_EQ(Host.Context.Selection, nullptr);
    EXPECT_EQ(Host.Context.LayerWidth, 0);
    EXPECT_EQ(Host.Context.LayerHeight, 0);
}
