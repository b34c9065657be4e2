#pragma once
// What the end-to-end tests of the image editor share: a command of their own for the editor to
// run, and mouse events sent to a document window's picture view.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/core/ActionObject.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

// A command of the test: inverts the colours of the current layer. Register it under its class
// name before the editor runs it.
class TTestInvertAction : public TNonMouseAction {
public:
    using TNonMouseAction::TNonMouseAction;
    QString ClassName() const override { return QStringLiteral("TTestInvertAction"); }
    bool Execute() override
    {
        TConnectorObject &C = *Connector;
        if (!C.LayerBitmap)
            return false;
        QImage Pixels = C.LayerBitmap->WrapImage();
        for (int Y = 0; Y < Pixels.height(); ++Y) {
            auto *Row = reinterpret_cast<quint32 *>(Pixels.scanLine(Y));
            for (int X = 0; X < Pixels.width(); ++X)
                Row[X] ^= 0x00FFFFFFu;
        }
        C.Modified = true;
        C.Changes = chRepaint;
        return true;
    }
};

// A mouse event sent to the view at P of the picture, whose top left the view shows at Origin.
inline void SendViewMouse(QWidget *View, QPoint Origin, QEvent::Type Type, QPoint P, Qt::MouseButton Button,
                          Qt::MouseButtons Buttons)
{
    QMouseEvent E(Type, QPointF(Origin + P), View->mapToGlobal(QPointF(Origin + P)), Button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(View, &E);
}

// The pointer as a user moves it: events at P of W sent to W's top-level window, which Qt routes
// as it routes a user's (grabs, enter and leave, the widget under the pointer).
inline QPoint InTopWindow(QWidget *W, QPoint P) { return W->mapTo(W->window(), P); }
inline void UserMove(QWidget *W, QPoint P) { QTest::mouseMove(W->window()->windowHandle(), InTopWindow(W, P)); }
inline void UserPress(QWidget *W, QPoint P)
{
    QTest::mousePress(W->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InTopWindow(W, P));
}
inline void UserRelease(QWidget *W, QPoint P)
{
    QTest::mouseRelease(W->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InTopWindow(W, P));
}
// Moves onto W's centre (or P) and clicks there.
inline void UserClick(QWidget *W, QPoint P = QPoint(-1, -1))
{
    if (P == QPoint(-1, -1))
        P = W->rect().center();
    UserMove(W, P);
    QTest::mouseClick(W->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InTopWindow(W, P));
}

// Picture saved as card.png in Temp and opened in Main as the host hands a picture over, the
// window at a size that shows the panels and exposed. Call it under ASSERT_NO_FATAL_FAILURE.
inline void OpenForEditingShown(TFormMain &Main, const TTempFolder &Temp, const QImage &Picture)
{
    ASSERT_TRUE(Picture.save(Temp.File("card.png")));
    Main.resize(1000, 700);
    ASSERT_TRUE(Main.OpenForEditing(Temp.File("card.png"), nullptr));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    ASSERT_NE(dynamic_cast<TImageDocument *>(Main.Document()), nullptr);
}

// The document window of the picture Main has open.
inline TFormImage &DocumentFormOf(TFormMain &Main) { return *dynamic_cast<TImageDocument *>(Main.Document())->Form(); }
