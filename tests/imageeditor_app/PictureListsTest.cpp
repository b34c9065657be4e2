// The picture lists shipped in the plug-in folder: the underlay textures and gradient maps the
// main window reads at start, and the frame masks the Transform Bound dialog reads; every entry
// names a picture its command can load.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/DrawObject.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/filters/EffectFilters.h"
#include "platform/imaging/ImageCodecs.h"
#include "platform/imaging/LBitmap.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(PictureLists, EveryShippedListHasEntriesWhosePicturesLoad)
{
    TFormMain Form(TFormMain::PluginMode);
    ASSERT_EQ(CoreGlobals().PluginFolder, Form.PluginFolder());
    ReloadTransformBoundList();
    const struct {
        const char *Name;
        const TASelInfo &List;
    } Lists[] = {{"Underlays", CoreGlobals().UnderlayList},
                 {"GradientMaps", CoreGlobals().GradientMapList},
                 {"TransformBound", CoreGlobals().TransformBoundList}};
    for (const auto &L : Lists) {
        EXPECT_GE(L.List.size(), 3) << L.Name;
        for (const TSelInfo &Entry : L.List) {
            EXPECT_FALSE(Entry.Caption.isEmpty()) << L.Name;
            LBitmap Picture;
            ASSERT_EQ(LLoadBitmap(Entry.FileName, Picture, 24), LSuccess) << qPrintable(Entry.FileName);
            EXPECT_GT(Picture.Height, 0);
            // A gradient map's first row holds the whole map.
            if (L.Name == std::string("GradientMaps")) {
                EXPECT_GE(Picture.Width, 256) << qPrintable(Entry.FileName);
            }
            LFreeBitmap(Picture);
        }
    }
    // The Sepia command takes the first map whose file name contains "sepia".
    EXPECT_TRUE(std::any_of(CoreGlobals().GradientMapList.begin(), CoreGlobals().GradientMapList.end(),
                            [](const TSelInfo &E) { return QFileInfo(E.FileName).fileName().contains("sepia"); }));
    CoreGlobals().UnderlayList.clear();
    CoreGlobals().GradientMapList.clear();
    CoreGlobals().TransformBoundList.clear();
}

// Filter > Underlay, chosen with the pointer: the dialog lists the shipped textures, and the one
// clicked is laid under the picture's pixels when OK is pressed.
TEST(PictureLists, TheUnderlayDialogOffersTheShippedTexturesAndLaysTheOneChosen)
{
    TTempFolder Temp;
    QImage Picture(80, 60, QImage::Format_RGB32);
    Picture.fill(QColor(128, 128, 128));
    ASSERT_TRUE(Picture.save(Temp.File("picture.png")));
    TFormMain Form(TFormMain::PluginMode);
    Form.resize(900, 600);
    ASSERT_TRUE(Form.OpenForEditing(Temp.File("picture.png"), nullptr));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));
    QMenu *Filter = Form.Menu("Filter");
    ASSERT_NE(Filter, nullptr);
    int Stage = 0, Listed = -1, Waited = 0;
    QTimer User;
    User.setInterval(10);
    int Ticks = 0;
    QObject::connect(&User, &QTimer::timeout, [&] {
        if (++Ticks > 500) {
            // Something never came: close what is open, so that the test ends and fails.
            User.stop();
            if (auto *Open = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                Open->reject();
            Filter->close();
            return;
        }
        if (Stage == 0 && Filter->isVisible() && Filter->windowHandle() && Filter->windowHandle()->isExposed()) {
            Stage = 1;
            // From a call of its own: the dialog's loop runs inside the click, and a timer does
            // not fire again while its own handler runs.
            QTimer::singleShot(0, Filter, [&] { UserClick(Filter, Filter->actionGeometry(Form.Action("ActionUnderlay")).center()); });
            return;
        }
        auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!Dialog || !Dialog->windowHandle() || !Dialog->windowHandle()->isExposed())
            return;
        auto *List = Dialog->findChild<QListWidget *>("ListView");
        if (Stage == 1 && List) {
            Stage = 2;
            Listed = List->count();
            if (Listed > 0)
                UserClick(List->viewport(), List->visualItemRect(List->item(0)).center());
        } else if (Stage == 2 && ++Waited > 5) {
            Stage = 3;
            User.stop();
            UserClick(Dialog->findChild<QPushButton *>("BitBtn1"));
        }
    });
    User.start();
    UserClick(Form.findChild<QToolButton *>("FilterButton"));
    QTRY_COMPARE_WITH_TIMEOUT(Stage, 3, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 5000);
    EXPECT_GE(Listed, 5);
    const LBitmap &Layer = static_cast<TBitmapObject &>(*Form.DocumentWindow()->Layers[0]).LeadBitmap;
    int Changed = 0;
    for (int Y = 0; Y < Layer.Height; ++Y)
        for (int X = 0; X < Layer.Width; ++X)
            Changed += (reinterpret_cast<const quint32 *>(Layer.Row(Y))[X] & 0xFFFFFFu) != 0x808080u;
    EXPECT_GT(Changed, Layer.Width * Layer.Height / 2);
    EXPECT_EQ(Form.DocumentWindow()->HistoryIndex(), 1);
}
