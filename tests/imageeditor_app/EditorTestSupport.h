#pragma once
// What the end-to-end tests of the image editor share: a command of their own for the editor to
// run, and mouse events sent to a document window's picture view.
#include "imageeditor/core/ActionObject.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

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
