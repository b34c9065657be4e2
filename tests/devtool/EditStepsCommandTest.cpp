// tessaro-devtool edit-steps IN OUT STEPS [LAYERS_FOLDER], run as a developer runs it: the
// steps played on the windowless editor's document, the report, and what it writes.
#include "tests/devtool/EditStepsRun.h"

#include <QFileInfo>
#include <gtest/gtest.h>

// Plays scripts of edit steps on small generated pictures and checks the report, the saved picture
// and the layer file. A test makes the picture, hands the steps over as ini text in which a
// section is a step, and then reads the result. Sections run in order on one document, so tool,
// colour and undo history carry over from one to the next. In the report, a STEP line gives the
// section name, a status that is 1 for a step that worked, and a number that grows with painting
// and falls with undo.
TEST(DevtoolEditSteps, BrushStrokeUndoAndRedoAreStepsOfTheirOwn)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 32, 24, 0xFF0000FF);
    // The Action section is a header and not a step: the first report line below already belongs
    // to stroke.
    const TEditStepsRun R = RunEditSteps(Folder, In, QStringLiteral("[Action]\nActionName=Test\n\n"
                                                                    "[stroke]\nTool=ActionBrush\nNvSpinEditBrushSize=5\n"
                                                                    "Events=down 5 5;move 20 5;up 20 5\n\n"
                                                                    "[undo]\nRun=ActionUndoStep\n\n"
                                                                    "[redo]\nRun=ActionRedoStep\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    const QStringList Lines = R.Lines();
    // The lines are read by index up to 5, so fewer than six must end the test here.
    ASSERT_GE(Lines.size(), 6);
    EXPECT_EQ(Lines[0], QStringLiteral("STEP stroke 1 1"));
    // Undo takes the last number from 1 back to 0 and redo returns it to 1, while the status stays
    // 1 in both.
    EXPECT_EQ(Lines[1], QStringLiteral("STEP undo 1 0"));
    EXPECT_EQ(Lines[2], QStringLiteral("STEP redo 1 1"));
    EXPECT_EQ(Lines[3], QStringLiteral("SIZE 32 24"));
    EXPECT_EQ(Lines[4], QStringLiteral("VIEW 1 0 0"));
    EXPECT_TRUE(Lines[5].startsWith(QStringLiteral("0 "))) << Lines[5].toStdString();
    // The rectangle is given by its first and last pixels, so a 32 x 24 layer at the origin ends
    // at 31 23.
    EXPECT_TRUE(Lines[5].endsWith(QStringLiteral(" 0 0 0 31 23 1 100 Background"))) << Lines[5].toStdString();
    // The white stroke along row 5, the blue picture elsewhere, in OUT and in the layer file.
    for (const QImage &Image : {R.Picture(), R.Layer(0)}) {
        ASSERT_EQ(Image.size(), QSize(32, 24));
        // Blue has no red in it, so a high red value can come only from the stroke. The bound of
        // 240 leaves room for a pixel that is not fully covered.
        EXPECT_GT(qRed(Image.pixel(12, 5)), 240);
        // Row 15 lies ten rows below a stroke of size 5, so the colour must be exactly that of the
        // input.
        EXPECT_EQ(Image.pixel(12, 15), 0xFF0000FFu);
    }
}

TEST(DevtoolEditSteps, UndoWithoutTheRedoLeavesThePictureAsOpened)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 32, 24, 0xFF0000FF);
    const TEditStepsRun R = RunEditSteps(Folder, In, QStringLiteral("[stroke]\nTool=ActionBrush\n"
                                                                    "Events=down 5 5;move 20 5;up 20 5\n"
                                                                    "[undo]\nRun=ActionUndoStep\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    // This is the pixel that the stroke covers in the test above. It must equal the input exactly,
    // since undo brings back the old pixels and does not paint over them.
    EXPECT_EQ(R.Picture().pixel(12, 5), 0xFF0000FFu);
}

// A point is stored as one 64-bit number with y in the upper 32 bits and x in the lower. (4, 10)
// becomes 10 * 4294967296 + 4 = 42949672964. The cast to qint64 has to come before the shift,
// because shifting a 32-bit int by 32 is undefined.
TEST(DevtoolEditSteps, AScriptStepPlaysAsTheScriptPlayerPlaysIt)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 32, 24, 0xFF0000FF);
    // The brush's own keys, as WriteToIni writes a stroke from (4, 10) to (28, 10).
    const TEditStepsRun R = RunEditSteps(
        Folder, In,
        QStringLiteral("[step0]\nActionType=0\nActionName=TBrushParentObject\nBrushType=0\nColor=4294901760\n"
                       "Diameter=5\nLength=2\nStep0=%1\nStep1=%2\n[undo]\nRun=ActionUndoStep\n[redo]\nRun=ActionRedoStep\n")
            .arg((qint64(10) << 32) | 4)
            .arg((qint64(10) << 32) | 28));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    EXPECT_EQ(R.Line(QStringLiteral("STEP step0")), QStringLiteral("STEP step0 1 1"));
    EXPECT_EQ(R.Line(QStringLiteral("STEP undo")), QStringLiteral("STEP undo 1 0"));
    const QImage Out = R.Picture();
    // x = 16 is halfway between the ends 4 and 28, so the pixel is covered only if the two points
    // were joined by a line.
    EXPECT_GT(qRed(Out.pixel(16, 10)), 240);
    EXPECT_EQ(Out.pixel(16, 20), 0xFF0000FFu);
}

TEST(DevtoolEditSteps, AStepThatCannotRunStopsWithItsSectionAndWritesNothing)
{
    // Each row pairs a broken section with a part of the message it must give. A number out of
    // range, as in Diameter=5000, is reported like text that is no number. Redo is disabled
    // because nothing has been undone, and a step that opens a dialog is refused unless the script
    // holds its answer.
    const struct {
        const char *Steps;
        const char *Reason;
    } Cases[] = {
        {"[bad]\nTool=ActionBrush\nNoSuchKey=1\n", "unknown name"},
        {"[bad]\nRun=ActionNoSuchThing\n", "unknown action"},
        {"[bad]\nRun=ActionRedoStep\n", "disabled"},
        {"[bad]\nTool=ActionBrush\nNvSpinEditBrushSize=big\n", "bad number"},
        {"[bad]\nTool=ActionBrush\nDiameter=5000\n", "bad number"},
        {"[bad]\nTool=ActionBrush\nEvents=down 1 1;jump 1 2\n", "bad event"},
        {"[bad]\nTool=ActionBrush\nEvents=down 1\n", "bad event"},
        {"[bad]\nTool=ActionBrush\nEvents=key Space\n", "bad event"},
        {"[bad]\nRun=FileOpen1\n", "has no answer"},
        {"[bad]\nRun=FileOpen1\nAnswer=maybe\n", "bad answer"},
        {"[bad]\nActionType=1\nActionName=TNoSuchAction\n", "not an action"},
        {"[bad]\nTool=ActionSelectAll\n", "unknown tool action"},
        {"[bad]\nNothing=\n", "bad number"},
    };
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 8, 8, 0xFF00FF00);
    for (const auto &C : Cases) {
        // The trace adds the steps to a failure message, which would otherwise not tell which row
        // failed.
        SCOPED_TRACE(C.Steps);
        // A valid step goes first, so the error has to name the section that failed and not simply
        // the first one.
        const TEditStepsRun R = RunEditSteps(Folder, In, QStringLiteral("[fine]\nTool=ActionPen\n") + QLatin1String(C.Steps));
        EXPECT_EQ(R.Run.Status, 1);
        EXPECT_TRUE(R.Run.Err.contains("bad: ")) << R.Run.Err.toStdString();
        EXPECT_TRUE(R.Run.Err.contains(C.Reason)) << R.Run.Err.toStdString();
        // The report of the valid first step is held back too: a run that fails prints nothing on
        // standard output.
        EXPECT_TRUE(R.Run.Out.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(R.Out));
    }
}

TEST(DevtoolEditSteps, AnAnsweredDialogLetsTheStepRun)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 8, 8, 0xFF00FF00);
    const TEditStepsRun R = RunEditSteps(Folder, In, QStringLiteral("[open]\nRun=FileOpen1\nAnswer=cancel\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    // Cancelling the dialog still counts as a step that worked, with status 1, but it adds nothing
    // to undo, so the last number stays 0.
    EXPECT_EQ(R.Line(QStringLiteral("STEP")), QStringLiteral("STEP open 1 0"));
}

TEST(DevtoolEditSteps, BadArgumentsAndUnreadableFiles)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 8, 8, 0xFF00FF00);
    // The steps file is valid, so a failure below comes from the one argument that the call
    // changes.
    Folder.Write(QStringLiteral("steps.ini"), "[s]\nTool=ActionPen\n");
    const QString Steps = Folder.File(QStringLiteral("steps.ini"));
    const QString Out = Folder.File(QStringLiteral("out.png"));
    // Status 2 is for a wrong number of arguments: here STEPS is left out, and the next call has
    // one more than the optional LAYERS_FOLDER allows. Files that cannot be read or written give
    // 1.
    EXPECT_EQ(RunDevtool({QStringLiteral("edit-steps"), In, Out}).Status, 2);
    EXPECT_EQ(RunDevtool({QStringLiteral("edit-steps"), In, Out, Steps, Folder.Path(), QStringLiteral("x")}).Status, 2);
    Folder.Write(QStringLiteral("damaged.png"), "not a picture");
    EXPECT_EQ(RunDevtool({QStringLiteral("edit-steps"), Folder.File(QStringLiteral("damaged.png")), Out, Steps}).Status, 1);
    EXPECT_EQ(RunDevtool({QStringLiteral("edit-steps"), In, Out, Folder.File(QStringLiteral("missing.ini"))}).Status, 1);
    EXPECT_EQ(RunDevtool({QStringLiteral("edit-steps"), In, Folder.File(QStringLiteral("no/such/folder/out.png")), Steps}).Status, 1);
    // One check at the end is enough, because no run above may create this file.
    EXPECT_FALSE(QFileInfo::exists(Out));
}

// A layer file that cannot be written ends the run with 1 before OUT is touched; an OUT that
// cannot be written takes back the layer files the run wrote.
TEST(DevtoolEditSteps, AFailedWriteLeavesOutAndTheLayerFilesUntouched)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 8, 8, 0xFF00FF00);
    Folder.Write(QStringLiteral("steps.ini"), "[s]\nTool=ActionPen\nEvents=down 2 2;up 2 2\n");
    // A folder cannot be created below a plain file, so plain.txt/layers is sure to fail as the
    // layers folder.
    Folder.Write(QStringLiteral("plain.txt"), "a file where the layers folder would be");
    const QString Steps = Folder.File(QStringLiteral("steps.ini"));
    const QString Out = Folder.File(QStringLiteral("out.png"));
    // OUT exists beforehand with known text, so the test can tell an untouched file from one that
    // was emptied or replaced.
    Folder.Write(QStringLiteral("out.png"), "the old OUT");
    const auto NoFolder = RunDevtool({QStringLiteral("edit-steps"), In, Out, Steps, Folder.File(QStringLiteral("plain.txt/layers"))});
    EXPECT_EQ(NoFolder.Status, 1);
    EXPECT_TRUE(NoFolder.Err.contains("LAYERS_FOLDER")) << NoFolder.Err.toStdString();
    QFile Old(Out);
    ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
    EXPECT_EQ(Old.readAll(), QByteArray("the old OUT"));
    const QString Layers = Folder.File(QStringLiteral("layers"));
    // Here the layers folder is usable and OUT is not, which is the reverse of the first run.
    EXPECT_EQ(RunDevtool({QStringLiteral("edit-steps"), In, Folder.File(QStringLiteral("no/such/out.png")), Steps, Layers}).Status, 1);
    EXPECT_FALSE(QFileInfo::exists(Layers + QStringLiteral("/layer0.png")));
}

TEST(DevtoolEditSteps, APsdKeepsTheLayers)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 16, 12, 0xFF808080);
    const TEditStepsRun R = RunEditSteps(Folder, In, QStringLiteral("[pen]\nTool=ActionPen\nEvents=down 2 2;up 2 2\n"),
                                         QStringLiteral("out.psd"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    QFile Psd(R.Out);
    ASSERT_TRUE(Psd.open(QIODevice::ReadOnly));
    // These four bytes open every PSD file, so they show that the ending of the OUT name chose the
    // format and that this is not a PNG under another name.
    EXPECT_EQ(Psd.read(4), QByteArray("8BPS"));
}

TEST(DevtoolEditSteps, ZoomCommandsClicksAndTheHandMoveTheView)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 2000, 1500, 0xFF336699);
    // At zoom 1 the 1280 x 1024 view is centred on the picture.
    const TEditStepsRun R = RunEditSteps(Folder, In,
                                         QStringLiteral("[start]\nTool=ActionHand\n"
                                                        "[drag]\nEvents=down 100 100;move 150 140;up 150 140\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    // The view starts centred, at (2000 - 1280) / 2 = 360 and (1500 - 1024) / 2 = 238. The drag
    // from (100, 100) to (150, 140) adds 50 and 40, giving 410 and 278. The drag section names no
    // tool, so it relies on the hand chosen in start.
    EXPECT_EQ(R.Line(QStringLiteral("VIEW")), QStringLiteral("VIEW 1 410 278"));

    const TEditStepsRun Z = RunEditSteps(Folder, In,
                                         QStringLiteral("[in]\nRun=ActionZoomIn\n[click]\nTool=ActionZoom\n"
                                                        "Events=down 10 10;up 10 10\n[out]\nEvents=down 10 10 right;up 10 10 right\n"
                                                        "[alt]\nEvents=down 10 10 alt;up 10 10 alt\n[actual]\nRun=ActionActualPixels\n"));
    ASSERT_EQ(Z.Run.Status, 0) << Z.Run.Err.toStdString();
    // Only the zoom is compared, because the clicks in between may leave the view at another
    // position. ActionActualPixels comes last and must bring the zoom to 1 from wherever the steps
    // left it.
    EXPECT_TRUE(Z.Line(QStringLiteral("VIEW")).startsWith(QStringLiteral("VIEW 1 "))) << Z.Run.Out.toStdString();
    // Zooming changes the view and not the picture, so it leaves nothing to undo and the last
    // number is 0.
    EXPECT_EQ(Z.Line(QStringLiteral("STEP in")), QStringLiteral("STEP in 1 0"));
    const TEditStepsRun Fit = RunEditSteps(Folder, MakeStepsPicture(Folder, 32, 24, 0xFF336699, QStringLiteral("tiny.png")),
                                           QStringLiteral("[fit]\nRun=ActionFitOnScreen\n[out]\nRun=ActionZoomOut\n"));
    ASSERT_EQ(Fit.Run.Status, 0) << Fit.Run.Err.toStdString();
    // At zoom 16 the picture measures 512 x 384, which is smaller than the 1280 x 1024 view in
    // both directions, so the position is 0 0.
    EXPECT_EQ(Fit.Line(QStringLiteral("VIEW")), QStringLiteral("VIEW 16 0 0"));
}

TEST(DevtoolEditSteps, LineAndPipette)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 32, 24, 0xFF0000FF);
    // A green line, its colour picked up with the pipette and painted with the pen; the pen
    // stroke undone and redone.
    const TEditStepsRun R = RunEditSteps(
        Folder, In,
        QStringLiteral("[line]\nTool=ActionLine\nNvSpinEditLineWeight=3\nColor=4278255360\nEvents=down 2 10;move 20 10;up 28 10\n"
                       "[pick]\nTool=ActionPipette\nEvents=down 15 10;up 15 10\n"
                       "[pen]\nTool=ActionPen\nNvSpinEditBrushSize=3\nEvents=down 5 20;up 5 20\n[undo]\nRun=ActionUndoStep\n[redo]\nRun=ActionRedoStep\n"));
    ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
    EXPECT_EQ(R.Line(QStringLiteral("STEP line")), QStringLiteral("STEP line 1 1"));
    // Picking a colour changes no pixels, so the number stays at the 1 that the line left.
    EXPECT_EQ(R.Line(QStringLiteral("STEP pick")), QStringLiteral("STEP pick 1 1"));
    // The pen stroke raises the number to 2, undo lowers it to 1 and redo restores 2.
    EXPECT_EQ(R.Line(QStringLiteral("STEP redo")), QStringLiteral("STEP redo 1 2"));
    for (const QImage &Image : {R.Picture(), R.Layer(0)}) {
        EXPECT_EQ(Image.pixel(15, 9), 0xFF00FF00u);
        // A line of weight 3 on row 10 covers rows 9 to 11 in full colour, and row 12 must still
        // be blue.
        EXPECT_EQ(Image.pixel(15, 11), 0xFF00FF00u);
        EXPECT_EQ(Image.pixel(15, 12), 0xFF0000FFu);
        // No colour is set in the pen section, so green here shows that the pen took the one
        // picked from the line.
        EXPECT_EQ(qGreen(Image.pixel(5, 20)), 255);
        EXPECT_EQ(qBlue(Image.pixel(5, 20)), 0);
    }
}

TEST(DevtoolEditSteps, MoverFillEraserGooWandAndShape)
{
    TTempFolder Folder;
    const QString In = MakeStepsPicture(Folder, 40, 30, 0xFF0000FF);
    // Most rows undo and redo the tool's work, so the pixel shows what redo restored. The eraser
    // row ends with the undo and must be blue again. Goo shifts pixels within one colour, so blue
    // is expected there whatever moved. The wand row proves its selection by a fill that has to
    // reach (20, 20).
    const struct {
        const char *Name;
        const char *Steps;
        QPoint At;
        QRgb Out;             // OUT's pixel at At after the steps
        const char *Layer;    // the layer line's rectangle and the rest, or null
    } Cases[] = {
        // The mover puts the layer at (10, 5); undone and redone, it is there again.
        {"mover", "[m]\nTool=ActionMover\nEvents=down 5 5;move 10 8;up 15 10\n[u]\nRun=ActionUndoStep\n[r]\nRun=ActionRedoStep\n",
         {20, 20}, 0xFF0000FFu, " 0 10 5 49 34 1 100 Background"},
        {"fill", "[f]\nTool=ActionMagicFill\nColor=4278255360\nEvents=down 3 3;up 3 3\n[u]\nRun=ActionUndoStep\n[r]\nRun=ActionRedoStep\n",
         {20, 20}, 0xFF00FF00u, nullptr},
        {"eraser", "[e]\nTool=ActionMagicEraser\nNvSpinEditFillOpacity=100\nEvents=down 3 3;up 3 3\n[u]\nRun=ActionUndoStep\n",
         {20, 20}, 0xFF0000FFu, nullptr},
        {"goo", "[g]\nTool=ActionGoo\nNvSpinEditGooRadius=5\nEvents=down 10 10;move 14 10;up 14 10\n[u]\nRun=ActionUndoStep\n[r]\nRun=ActionRedoStep\n",
         {12, 10}, 0xFF0000FFu, nullptr},
        {"wand", "[w]\nTool=ActionMagicLasso\nEvents=down 3 3;up 3 3\n[u]\nRun=ActionUndoStep\n[r]\nRun=ActionRedoStep\n"
                 "[f]\nTool=ActionMagicFill\nColor=4294901760\nEvents=down 3 3;up 3 3\n",
         {20, 20}, 0xFFFF0000u, nullptr},
        {"shape", "[s]\nTool=ActionGeomObject\nFillColor=4294901760\nEvents=down 4 4;move 8 8;up 20 18\n[u]\nRun=ActionUndoStep\n[r]\nRun=ActionRedoStep\n",
         {12, 12}, 0xFFFF0000u, nullptr},
    };
    for (const auto &C : Cases) {
        SCOPED_TRACE(C.Name);
        const TEditStepsRun R = RunEditSteps(Folder, In, QLatin1String(C.Steps));
        ASSERT_EQ(R.Run.Status, 0) << R.Run.Err.toStdString();
        const QImage Out = R.Picture();
        const QImage Layer = R.Layer(0);
        // The pixel reads below need images that loaded, so a missing or unreadable file must end
        // the test first.
        ASSERT_FALSE(Out.isNull());
        ASSERT_FALSE(Layer.isNull());
        EXPECT_EQ(Out.pixel(C.At), C.Out);
        // The mover row compares the layer line: a drag from (5, 5) to (15, 10) moves the 40 x 30
        // layer by 10 and 5, so it spans 10 to 49 and 5 to 34.
        if (C.Layer) {
            EXPECT_TRUE(R.Line(QStringLiteral("0 ")).endsWith(QLatin1String(C.Layer))) << R.Run.Out.toStdString();
        } else {
            EXPECT_EQ(Layer.pixel(C.At), C.Out);
        }
        for (const QString &L : R.Lines()) {
            if (L.startsWith(QStringLiteral("STEP "))) {
                // Splitting "STEP u 1 0" at spaces puts the status at index 2. value returns an
                // empty string for a line that is too short, so such a line fails the comparison
                // and is printed.
                EXPECT_EQ(L.split(u' ').value(2), QStringLiteral("1")) << L.toStdString();
            }
        }
    }
}
