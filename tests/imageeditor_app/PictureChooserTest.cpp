// The image editor's picture chooser over the shared picture-open dialog.
#include "imageeditor/app/ZelvoPictureChooser.h"

#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

// Runs the chooser's modal dialog twice, once accepted and once cancelled, with a timer queued
// before each call because Execute does not return until the dialog is closed.
TEST(OpenPictDialog, ChooserReturnsTheChosenFile)
{
    TTempFolder Temp;
    QImage Picture(4, 4, QImage::Format_RGB32);
    Picture.fill(Qt::blue);
    ASSERT_TRUE(Picture.save(Temp.File("blue.png")));
    TZelvoPictureChooser Chooser(nullptr);
    // Answer the modal dialog from the event loop: choose the file.
    QTimer::singleShot(0, [&] {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *D = qobject_cast<TZelvoOpenPictureDialog *>(W)) {
                D->selectFile(Temp.File("blue.png"));
                // Called by name through the meta-object system, which reaches the slot even where
                // it is not public.
                QMetaObject::invokeMethod(D, "accept");
            }
    });
    QString Chosen;
    EXPECT_TRUE(Chooser.Execute("Pictures|*.png|", Chosen));
    EXPECT_EQ(Chosen, Temp.File("blue.png"));

    QTimer::singleShot(0, [&] {
        for (QWidget *W : QApplication::topLevelWidgets())
            if (auto *D = qobject_cast<TZelvoOpenPictureDialog *>(W))
                D->reject();
    });
    // Emptied first, so the last check shows that cancelling writes no file name.
    Chosen.clear();
    EXPECT_FALSE(Chooser.Execute("Pictures|*.png|", Chosen));
    EXPECT_TRUE(Chosen.isEmpty());
}
