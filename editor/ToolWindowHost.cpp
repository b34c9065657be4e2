#include "editor/ToolWindowHost.h"

#include "foundation/state/TessaroGlobal.h"

#include <QKeyEvent>
#include <QToolButton>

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

bool ForwardMainWindowKey(TToolWindowHost &host, QKeyEvent *event, bool released)
{
    const bool forwarded =
        released ? event->key() == Qt::Key_F1 : event->key() == Qt::Key_F2 || event->key() == Qt::Key_F4;
    if (forwarded)
        host.ForwardKey(event, released);
    return forwarded;
}

static void CheckSideViewButton(const TSideViewButtons &buttons, int view)
{
    for (int i = 0; i < int(buttons.size()); ++i)
        buttons[size_t(i)]->setChecked(view == i);
}

void ShowSideViewButtons(const TSideViewButtons &buttons, bool twoSided)
{
    for (QToolButton *b : buttons)
        b->setVisible(twoSided);
    if (!twoSided)
        TessaroGlobals().SideView = 0;
    CheckSideViewButton(buttons, TessaroGlobals().SideView);
}

void ChooseSideView(const TSideViewButtons &buttons, int view, TToolWindowHost &host)
{
    CheckSideViewButton(buttons, view);
    TessaroGlobals().SideView = uint8_t(view);
    host.ArrangeEditWindows();
}
