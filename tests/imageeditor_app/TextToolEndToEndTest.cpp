// The text tool through the editor's window: its tool button, a click on the picture that opens
// the text parameters dialog, text typed into it and OK, which the document window then shows;
// Cancel (Escape) shows nothing; a placed text saved as .psd. The dialog's own rules are checked
// on the dialog itself.
#include "EditorTestSupport.h"

#include "imageeditor/app/EditorCommands.h"
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/NvSpinEdit.h"
#include "imageeditor/app/TextFormParam.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/TextToBitmap.h"
#include "imageeditor/core/tools/TextObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/ModalDialogWatch.h"
#include "tests/common/TestSupport.h"
#include "widgets/GraphicButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The picture the texts are placed on.
QImage WhitePicture()
{
    QImage Picture(240, 160, QImage::Format_RGB32);
    Picture.fill(Qt::white);
    return Picture;
}

void Type(QWidget *W, const QString &Text)
{
    for (const QChar C : Text)
        QTest::keyClick(W->window()->windowHandle(), C.toLatin1());
}

// With the text tool chosen: a click at (30, 40) of the picture, "Bold" typed into the dialog and
// OK; Text is the layer it placed over the picture.
void PlaceBoldText(TFormImage &Form, TTextDrawObject *&Text)
{
    WhenModalShows<TFormTextParam>([&](TFormTextParam &Dialog) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog.m_memoText->hasFocus(); }, 5000));
        Type(Dialog.m_memoText, "Bold");
        UserClick(Dialog.ButtonOK);
    });
    UserClick(Form.viewport(), Form.View.ScreenRect.topLeft() + QPoint(30, 40));
    ASSERT_EQ(Form.Layers.size(), 2u);
    Text = dynamic_cast<TTextDrawObject *>(Form.Layers[1].get());
    ASSERT_NE(Text, nullptr);
}

int DarkPixels(const QImage &Image, const QRect &R)
{
    int N = 0;
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X)
            N += qGray(Image.pixel(X, Y)) < 100 ? 1 : 0;
    return N;
}

} // namespace

TEST(TextToolEndToEnd, AClickOpensTheDialogAndTheTypedTextShowsAfterOk)
{
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(Session.Open(WhitePicture()));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    TToolPanel *Panel = Main.Commands().ToolPanel();
    ASSERT_EQ(Panel->ButtonAction(17), Main.Action("ActionText"));
    ASSERT_TRUE(Main.Action("ActionText")->isEnabled());
    // The panel shows its lower buttons once scrolled down.
    ASSERT_NO_FATAL_FAILURE(UserClickToolButton(*Panel, 17));
    ASSERT_NE(dynamic_cast<TTextObject *>(Main.Runner().CurrentTool()), nullptr);

    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    bool Shown = false;
    WhenModalShows<TFormTextParam>([&](TFormTextParam &Dialog) {
        Shown = true;
        EXPECT_FALSE(Dialog.m_checkResizeRegion->isVisible());
        // The focus arrives once the window system activates the dialog, which on a loaded
        // machine can come after the dialog is first shown.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Dialog.m_memoText->hasFocus(); }, 5000));
        // Letters that are shortcuts of the editor's tools go into the memo only.
        Type(Dialog.m_memoText, "Bold");
        UserClick(Dialog.ButtonOK);
    });
    UserClick(V, Origin + QPoint(20, 20));
    ASSERT_TRUE(Shown);
    ASSERT_EQ(Form.Layers.size(), 2u);
    auto *Text = dynamic_cast<TTextDrawObject *>(Form.Layers[1].get());
    ASSERT_NE(Text, nullptr);
    EXPECT_EQ(Text->Text, "Bold");
    EXPECT_EQ(Text->Name, "Bold");
    EXPECT_NE(dynamic_cast<TTextObject *>(Main.Runner().CurrentTool()), nullptr);
    QApplication::processEvents();
    const QImage After = V->grab().toImage();
    const QRect Where = Text->Rect.translated(Origin) & After.rect();
    EXPECT_GT(DarkPixels(After, Where), 30);
    EXPECT_TRUE(Main.Action("ActionUndoStep")->isEnabled());

    // Cancel: nothing new is drawn and no layer is made.
    WhenModalShows<TFormTextParam>([&](TFormTextParam &Dialog) {
        Type(Dialog.m_memoText, "Gone");
        QTest::keyClick(Dialog.windowHandle(), Qt::Key_Escape);
    });
    UserClick(V, Origin + QPoint(40, 110));
    EXPECT_EQ(Form.Layers.size(), 2u);
    QApplication::processEvents();
    const QImage Cancelled = V->grab().toImage();
    EXPECT_EQ(DarkPixels(Cancelled, QRect(Origin + QPoint(30, 100), QSize(120, 40))), 0);

    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

TEST(TextToolEndToEnd, TheDialogsRules)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TFormTextParam Dialog;
    TTextParamRecord R;
    R.ResizeVisible = true;
    R.ResizeChecked = false;
    R.TextColor = 0xFFFFFF;
    R.Text = "a\r\nb";
    Dialog.LoadRecord(R);
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    EXPECT_TRUE(Dialog.m_checkResizeRegion->isVisible());
    EXPECT_FALSE(Dialog.m_checkResizeRegion->isChecked());
    // White text on a black memo.
    EXPECT_EQ(Dialog.m_memoText->palette().color(QPalette::Base), QColor(Qt::black));
    // Visibility by region type.
    EXPECT_TRUE(Dialog.m_groupAlignMent->isVisible());
    Dialog.m_listRegionType->setCurrentRow(1);
    EXPECT_FALSE(Dialog.m_groupAlignMent->isVisible());
    EXPECT_TRUE(Dialog.m_groupTextOut->isVisible());
    Dialog.m_listRegionType->setCurrentRow(2);
    EXPECT_FALSE(Dialog.m_groupAlignMent->isVisible());
    EXPECT_FALSE(Dialog.m_groupTextOut->isVisible());

    // The angle field: 400 becomes 360, "x" becomes "0" on leaving, "-" does nothing.
    Dialog.m_pageTextControl->setCurrentIndex(1);
    TNvSpinEdit *Angle = Dialog.m_editAngleShadow;
    UserClick(Angle, QPoint(4, Angle->height() / 2));
    Angle->selectAll();
    Type(Angle, "400");
    EXPECT_EQ(Angle->text(), "360");
    Angle->selectAll();
    Type(Angle, "-x");
    EXPECT_EQ(Angle->text(), "x");
    UserClick(Dialog.m_editDistShadow, QPoint(4, 4));
    EXPECT_EQ(Angle->text(), "0");

    // The preview's shadow at 90 degrees and distance 5 lies 5 pixels right of the text.
    Dialog.m_checkShadow->setChecked(true);
    Dialog.m_editAngleShadow->SetValue(90);
    Dialog.m_editDistShadow->SetValue(5);
    TTextParamRecord Back;
    Dialog.SaveRecord(Back);
    EXPECT_EQ(Back.Text, "a\r\nb");
    EXPECT_EQ(Back.ShadowAngle, 90);
    EXPECT_EQ(Back.ShadowDist, 5);
    EXPECT_TRUE(Back.ShadowShown);
    const QImage Preview = Dialog.PreviewImage();
    int TextRight = -1, ShadowRight = -1;
    for (int Y = 0; Y < Preview.height(); ++Y)
        for (int X = 0; X < Preview.width(); ++X) {
            const QRgb P = Preview.pixel(X, Y);
            if (qRed(P) > 200 && qGreen(P) > 200)
                TextRight = std::max(TextRight, X);
            else if (std::abs(qRed(P) - 0x80) < 20 && std::abs(qGreen(P) - 0x80) < 20)
                ShadowRight = std::max(ShadowRight, X);
        }
    ASSERT_GE(TextRight, 0);
    EXPECT_NEAR(ShadowRight, TextRight + 5, 1);
}

// A text placed through the window and saved as .psd: the file holds the text as a pixel layer
// named after it at the layer's place, and its composite shows what the window showed.
TEST(TextToolEndToEnd, APlacedTextSavedAsPsdKeepsItsLookAsAPixelLayer)
{
    if (QStandardPaths::findExecutable("convert").isEmpty() || QStandardPaths::findExecutable("identify").isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(Session.Open(WhitePicture()));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    TToolPanel *Panel = Main.Commands().ToolPanel();
    ASSERT_NO_FATAL_FAILURE(UserClickToolButton(*Panel, 17));
    QWidget *V = Form.viewport();
    const QPoint Origin = Form.View.ScreenRect.topLeft();
    TTextDrawObject *Text = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceBoldText(Form, Text));
    const QRect Place = Text->Rect;
    QApplication::processEvents();
    const QImage Shown = V->grab().toImage();

    Session.Dialogs.QueueSaveFile(Session.Temp.File("card.psd"));
    Main.Action("FileSaveAs1")->trigger();
    ASSERT_TRUE(QFile::exists(Session.Temp.File("card.psd")));
    QProcess P;
    P.start("identify", {"-format", "%[label]|%w|%h|%X|%Y\n", Session.Temp.File("card.psd")});
    ASSERT_TRUE(P.waitForFinished(60000));
    const QStringList Frames = QString::fromUtf8(P.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(Frames.size(), 3);   // the composite, the picture, the text's pixels
    EXPECT_EQ(
        Frames[2],
        QStringLiteral("Bold|%1|%2|+%3|+%4").arg(Place.width()).arg(Place.height()).arg(Place.left()).arg(Place.top()));
    P.start("convert", {Session.Temp.File("card.psd") + "[0]", Session.Temp.File("composite.png")});
    ASSERT_TRUE(P.waitForFinished(60000));
    const QImage Composite(Session.Temp.File("composite.png"));
    ASSERT_EQ(Composite.size(), QSize(240, 160));
    int Dark = 0, Differing = 0, Pixels = 0;
    for (int Y = Place.top(); Y <= Place.bottom(); ++Y)
        for (int X = Place.left(); X <= Place.right(); ++X) {
            const int Saved = qGray(Composite.pixel(X, Y)), OnScreen = qGray(Shown.pixel(Origin + QPoint(X, Y)));
            Dark += Saved < 100 ? 1 : 0;
            Differing += std::abs(Saved - OnScreen) > 64 ? 1 : 0;
            ++Pixels;
        }
    EXPECT_GT(Dark, 30);
    EXPECT_LT(Differing, Pixels / 50);
    EXPECT_EQ(Composite.pixel(Place.right() + 5, Place.bottom() + 5) & 0xFFFFFFu, 0xFFFFFFu);
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

// The free transform of a text layer through the window (Ctrl+T, Yes when another tool is
// chosen): untouched, the layer keeps its rectangle and its pixels; a corner dragged out, the
// rectangle is the new region's box with the layer's margin once around it.
TEST(TextToolEndToEnd, AFreeTransformKeepsTheTextLayersMarginOnce)
{
    TEditorSession Session;
    ASSERT_NO_FATAL_FAILURE(Session.Open(WhitePicture()));
    TFormMain &Main = Session.Main();
    TFormImage &Form = Session.Form();
    Main.Action("ActionText")->trigger();
    QWidget *V = Form.viewport();
    TTextDrawObject *Text = nullptr;
    ASSERT_NO_FATAL_FAILURE(PlaceBoldText(Form, Text));
    ASSERT_GT(Text->Margin, 0);
    auto Pixels = [&Text] {
        const std::unique_ptr<TBitmapObject> B = TextToBitmap(*Text);
        return B ? B->LeadBitmap.WrapImage().copy() : QImage();
    };
    const QRect Placed = Text->Rect;
    const QImage Before = Pixels();
    ASSERT_FALSE(Before.isNull());
    auto Transform = [&](const std::function<void()> &Between) {
        Main.activateWindow();
        (void)QTest::qWaitForWindowActive(&Main);
        Form.setFocus();
        QTest::keyClick(Main.windowHandle(), Qt::Key_T, Qt::ControlModifier);
        ASSERT_TRUE(Main.Runner().FreeTransformPending);
        Between();
        Session.Dialogs.QueueAnswer(IDYES);
        Main.Action("ActionMover")->trigger();
        EXPECT_FALSE(Main.Runner().FreeTransformPending);
    };

    Transform([] {});
    EXPECT_EQ(Text->Rect, Placed);
    EXPECT_EQ(Pixels(), Before);

    const QRect Box = Placed.adjusted(Text->Margin, Text->Margin, -Text->Margin, -Text->Margin);
    auto At = [&Form](QPoint P) {
        QPoint Out;
        ImageToView(P, Form.View, Out);
        return Out;
    };
    Transform([&] {
        const QPoint From = At(Box.bottomRight() + QPoint(1, 1)), To = At(Box.bottomRight() + QPoint(31, 21));
        UserDrag(V, From, To);
    });
    const QRect Grown = Text->Shape.Bounds();
    EXPECT_GT(Grown.width(), Box.width() + 20);
    EXPECT_EQ(Text->Rect, Grown.adjusted(-Text->Margin, -Text->Margin, Text->Margin, Text->Margin));
    Session.Dialogs.QueueAnswer(IDNO);
    Main.close();
}

// The Effects page as a user opens it: each field, label and colour swatch whole, none over
// another, the outline group's width field as tall as the shadow's.
TEST(TextToolEndToEnd, TheEffectsPageShowsEveryFieldWhole)
{
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope(Dialogs);
    TFormTextParam Dialog;
    TTextParamRecord R;
    Dialog.LoadRecord(R);
    Dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog));
    QTabBar *Tabs = Dialog.m_pageTextControl->tabBar();
    UserClick(Tabs, Tabs->tabRect(1).center());
    ASSERT_EQ(Dialog.m_pageTextControl->currentIndex(), 1);
    QApplication::processEvents();

    auto Overlaps = [](QWidget *Container) {
        QStringList Found;
        QList<QWidget *> Shown;
        for (QWidget *W : Container->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (W->isVisible() && !W->objectName().startsWith(QLatin1String("qt_")))
                Shown.append(W);
        for (int I = 0; I < Shown.size(); ++I) {
            if (!Container->rect().contains(Shown[I]->geometry()))
                Found << Shown[I]->objectName() + " outside";
            for (int J = I + 1; J < Shown.size(); ++J)
                if (Shown[I]->geometry().intersects(Shown[J]->geometry()))
                    Found << Shown[I]->objectName() + " over " + Shown[J]->objectName();
        }
        return Found;
    };
    QWidget *Page = Dialog.m_pageTextControl->widget(1);
    EXPECT_EQ(Overlaps(Page).join(", ").toStdString(), "");
    EXPECT_EQ(Overlaps(Dialog.m_groupTextOuter).join(", ").toStdString(), "");
    EXPECT_GE(Dialog.m_editTextOuter->height(), Dialog.m_editDistShadow->height());
}
