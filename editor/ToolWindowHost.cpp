/*
 * Builds the buttons the tool windows share and carries their keys and side-view choice to the
 * main window. The chosen side view lives in the global SideView, and the checked buttons are
 * brought into line with it. Clicks are not connected here; that is left to the caller.
 */
#include "editor/ToolWindowHost.h"

#include "foundation/state/TessaroGlobal.h"
#include "widgets/CaptionTexts.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QToolButton>

void SetUpToolWindow(QWidget *window)
{
    // Without this a child widget would not fill itself with the palette colour set below.
    window->setAutoFillBackground(true);
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor::fromRgb(ToolWindowColour));
    window->setPalette(p);
}

void PlaceToolWindowAtCorner(QWidget *window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen a 200 x 300 window goes to 1720, 750.
        window->move(area.width() - window->width(), area.height() - window->height() - 30);
    }
}

QToolButton *ToolWindowButton(const QString &name, const QString &hint, TToolGlyph glyph, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(ToolWindowGlyph(glyph));
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    return b;
}

TEditSpeedButtons MakeEditSpeedButtons(const QString &toBackName, const QString &toFrontName, QWidget *parent)
{
    TEditSpeedButtons buttons;
    buttons.Delete = ToolWindowButton(QStringLiteral("SBDelete"), CaptionTextOr(8, QStringLiteral("Delete")),
                                      TToolGlyph::Delete, parent);
    buttons.Copy =
        ToolWindowButton(QStringLiteral("SBcopy"), CaptionTextOr(9, QStringLiteral("Copy")), TToolGlyph::Copy, parent);
    buttons.Paste = ToolWindowButton(QStringLiteral("SBPaste"), CaptionTextOr(10, QStringLiteral("Paste")),
                                     TToolGlyph::Paste, parent);
    buttons.ToBack = ToolWindowButton(toBackName, CaptionTextOr(14, QStringLiteral("To back")), TToolGlyph::ToBack, parent);
    buttons.ToFront =
        ToolWindowButton(toFrontName, CaptionTextOr(13, QStringLiteral("To front")), TToolGlyph::ToFront, parent);
    // Made without a parent, so the caller has to add it to a layout. The stretch at its end keeps
    // the buttons together at the left.
    buttons.Row = new QHBoxLayout;
    for (QToolButton *b : {buttons.Delete, buttons.Copy, buttons.Paste, buttons.ToBack, buttons.ToFront})
        buttons.Row->addWidget(b);
    buttons.Row->addStretch();
    return buttons;
}

bool ForwardMainWindowKey(TToolWindowHost &host, QKeyEvent *event, bool released)
{
    // The key's direction matters: F1 being pressed, or F2 being released, gives false and stays
    // with the caller.
    const bool forwarded =
        released ? event->key() == Qt::Key_F1 : event->key() == Qt::Key_F2 || event->key() == Qt::Key_F4;
    if (forwarded)
        host.ForwardKey(event, released);
    return forwarded;
}

// A click toggles a checkable button, so all three are set again: exactly one stays checked for
// views 0 to 2, even if the checked one was clicked.
static void CheckSideViewButton(const TSideViewButtons &buttons, int view)
{
    for (int i = 0; i < int(buttons.size()); ++i)
        buttons[size_t(i)]->setChecked(view == i);
}

TSideViewButtons MakeSideViewButtons(const std::array<QString, 3> &names, QWidget *parent)
{
    // The hints use entries 234 to 236, so the list needs at least 237 entries; otherwise all
    // three hints are empty.
    const bool hints = TessaroGlobals().CaptionList.size() > 236;
    const TToolGlyph glyphs[] = {TToolGlyph::BothSides, TToolGlyph::FirstSide, TToolGlyph::SecondSide};
    TSideViewButtons buttons;
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i] = ToolWindowButton(names[i], hints ? CaptionText(234 + int(i)) : QString(), glyphs[i], parent);
        buttons[i]->setCheckable(true);
    }
    return buttons;
}

void ShowSideViewButtons(const TSideViewButtons &buttons, bool twoSided)
{
    for (QToolButton *b : buttons)
        b->setVisible(twoSided);
    // The reset comes before the check below, so a one-sided design has the first button checked.
    if (!twoSided)
        TessaroGlobals().SideView = 0;
    CheckSideViewButton(buttons, TessaroGlobals().SideView);
}

void ChooseSideView(const TSideViewButtons &buttons, int view, TToolWindowHost &host)
{
    CheckSideViewButton(buttons, view);
    // Stored before the host is called, because ArrangeEditWindows is passed no view.
    TessaroGlobals().SideView = uint8_t(view);
    host.ArrangeEditWindows();
}
