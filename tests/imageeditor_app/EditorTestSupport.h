#pragma once
// What the end-to-end tests of the image editor share: a command of their own for the editor to
// run, mouse events sent to a document window's picture view, and the editor opened over a
// picture of the test as the host opens it.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/app/ImageDocument.h"
#include "imageeditor/app/ImageForm.h"
#include "imageeditor/app/ToolPanel.h"
#include "imageeditor/core/ActionObject.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"
#include "widgets/GraphicButton.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <optional>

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
// A drag as a user makes it on W: onto From, pressed, through the point halfway to To, released.
inline void UserDrag(QWidget *W, QPoint From, QPoint To)
{
    UserMove(W, From);
    UserPress(W, From);
    UserMove(W, (From + To) / 2);
    UserMove(W, To);
    UserRelease(W, To);
}
// Moves onto W's centre (or P) and clicks there.
inline void UserClick(QWidget *W, QPoint P = QPoint(-1, -1))
{
    if (P == QPoint(-1, -1))
        P = W->rect().center();
    UserMove(W, P);
    QTest::mouseClick(W->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, InTopWindow(W, P));
}

// The place of Action's button in the tool panel, -1 if it has none.
inline int ToolButtonIndex(const TToolPanel &Panel, const QAction *Action)
{
    for (int I = 0; I < Panel.ButtonCount(); ++I)
        if (Panel.ButtonAction(I) == Action)
            return I;
    return -1;
}

// A tool's button clicked as a user reaches it: the panel scrolled down until the button shows.
// Call it under ASSERT_NO_FATAL_FAILURE.
inline void UserClickToolButton(TToolPanel &Panel, int Index)
{
    QWidget *Button = Panel.Button(Index);
    for (int I = 0; I < 20 && !Button->isVisible(); ++I)
        UserClick(Panel.ScrollButton(1));
    ASSERT_TRUE(Button->isVisible());
    UserClick(Button);
}

// A plug-in folder of the test's own, Plugin/ in Temp (its path, with the trailing '/', in
// Folder): the shipped settings file copied in, writable, and an empty Filters/ folder. Call it
// under ASSERT_NO_FATAL_FAILURE.
inline void MakeOwnPluginFolder(const TTempFolder &Temp, QString &Folder)
{
    Folder = Temp.Path() + "/Plugin/";
    ASSERT_TRUE(QDir().mkpath(Folder + "Filters"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARO_PROGRAM_FOLDER) + "Plugins/PluginEditImage/Gravelin.ini",
                            Folder + "Gravelin.ini"));
    ASSERT_TRUE(QFile::setPermissions(Folder + "Gravelin.ini", QFile::ReadOwner | QFile::WriteOwner));
}

// Picture saved as card.png in Temp and opened in Main as the host hands a picture over, the
// window at a size that shows the panels and exposed. Call it under ASSERT_NO_FATAL_FAILURE.
inline void OpenForEditingShown(TFormMain &Main, const TTempFolder &Temp, const QImage &Picture,
                                QSize WindowSize = QSize(1000, 700))
{
    ASSERT_TRUE(Picture.save(Temp.File("card.png")));
    Main.resize(WindowSize);
    ASSERT_TRUE(Main.OpenForEditing(Temp.File("card.png"), nullptr));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    ASSERT_NE(dynamic_cast<TImageDocument *>(Main.Document()), nullptr);
}

// The document window of the picture Main has open.
inline TFormImage &DocumentFormOf(TFormMain &Main) { return *dynamic_cast<TImageDocument *>(Main.Document())->Form(); }

// One test's run of the editor in plug-in mode: the scripted dialogs, installed for as long as
// the session lives, a scratch folder, and the main window. The window is made by Open, so that
// what the test puts in place first (the plug-in folder, its settings and filters) is there
// when the window reads it at its start, and it goes first at the end, while the dialogs and
// the folder are still there for what it does on its way out.
class TEditorSession {
public:
    TScriptedDialogService Dialogs;
    TTempFolder Temp;

    // The picture saved as card.png in Temp and opened as OpenForEditingShown opens it. Call it
    // under ASSERT_NO_FATAL_FAILURE; the window is there afterwards even if the opening failed.
    void Open(const QImage &Picture, QSize WindowSize = QSize(1000, 700))
    {
        FMain.emplace(TFormMain::PluginMode);
        OpenForEditingShown(*FMain, Temp, Picture, WindowSize);
    }
    bool HasMain() const { return FMain.has_value(); }
    TFormMain &Main() { return *FMain; }
    // The document window of the open picture.
    TFormImage &Form() { return DocumentFormOf(*FMain); }
    // The main window destroyed before the session's end, as when the host lets the editor go.
    void EndMain() { FMain.reset(); }

private:
    TDialogServiceScope FScope{Dialogs};
    std::optional<TFormMain> FMain;
};
