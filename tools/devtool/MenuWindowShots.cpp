// The menus of window-shot: menu-file, menu-edit, context-edit and context-placing, each the main
// window with a design open and that menu open over it, as the menu painter draws it.
#include "editor/FormEditWin.h"
#include "editor/FormFormEditor.h"
#include "tools/devtool/MainWindowDesign.h"
#include "tools/devtool/WindowShot.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QWidget>

namespace {

// The main window with the menu over it, as one picture: the menu is a window of its own, so the
// view paints the grab of each at their places.
class TMenuShotView : public QWidget {
public:
    TMenuShotView(QWidget &window, QMenu &menu) : FWindow(window), FMenu(menu) { resize(window.size()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.drawPixmap(0, 0, FWindow.grab());
        p.drawPixmap(FMenu.pos() - FWindow.mapToGlobal(QPoint(0, 0)), FMenu.grab());
    }

private:
    QWidget &FWindow;
    QMenu &FMenu;
};

std::unique_ptr<QWidget> MenuShot(TWindowShotContext &context, const char *menuName, bool editMode, bool context_)
{
    TFormFormEditor &window = context.MainWindow;
    window.resize(1000, 720);
    window.show();
    try {
        OpenDesignInMode(window, context.File, editMode);
    } catch (const EMainWindowDesignError &error) {
        throw EWindowShotError(error.what());
    }
    QMenu *menu = window.Menu(QLatin1String(menuName));
    if (!menu)
        throw EWindowShotError(std::string(menuName) + ": no such menu");
    QPoint at;
    if (context_) {
        QWidget *edit = window.EditWindow1() ? static_cast<QWidget *>(window.EditWindow1()) : window.ClientArea;
        at = edit->mapToGlobal(QPoint(edit->width() / 3, edit->height() / 3));
    } else {
        const QRect bar = window.ToolBarMenu->actionGeometry(menu->menuAction());
        at = window.ToolBarMenu->mapToGlobal(bar.bottomLeft());
    }
    menu->popup(at);
    return std::make_unique<TMenuShotView>(window, *menu);
}

const TWindowShotRegistration FileMenu(QStringLiteral("menu-file"), QStringLiteral("a design"),
                                       QStringLiteral("the main window in edit mode with the File menu open"),
                                       [](TWindowShotContext &c) { return MenuShot(c, "PopupMenuFile", true, false); });
const TWindowShotRegistration EditMenu(QStringLiteral("menu-edit"), QStringLiteral("a design"),
                                       QStringLiteral("the main window in edit mode with the Edit menu open"),
                                       [](TWindowShotContext &c) { return MenuShot(c, "PopupMenuEdit", true, false); });
const TWindowShotRegistration EditContext(QStringLiteral("context-edit"), QStringLiteral("a design"),
                                          QStringLiteral("the main window in edit mode with its context menu open"),
                                          [](TWindowShotContext &c) { return MenuShot(c, "MenuAttributes", true, true); });
const TWindowShotRegistration PlacingContext(QStringLiteral("context-placing"), QStringLiteral("a design"),
                                             QStringLiteral("the main window in placing mode with its context menu open"),
                                             [](TWindowShotContext &c) { return MenuShot(c, "MenuPlacing", false, true); });

} // namespace
