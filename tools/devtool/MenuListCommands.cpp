// menu-list PROGRAM_FOLDER MODE [DESIGN] [--select NAME]: every entry of the main window's menus,
// context menus and button bars after each menu's pop-up rules ran as its opening runs them.
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"
#include "tools/devtool/DevCommand.h"
#include "tools/devtool/MainWindowDesign.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>

namespace {

// MenuListCommand passes 2 for a wrong command line and 1 for a failure while setting up or
// opening.
int Fail(const QString &text, int code)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return code;
}

// In the output a tab ends a field and a line feed ends a row. Writing them as two visible
// characters keeps a caption inside its one field.
QString Escaped(QString text)
{
    return text.replace(u'\t', QStringLiteral("\\t")).replace(u'\n', QStringLiteral("\\n"));
}

// Writes one row of seven tab-separated fields: menu, name, caption, shortcut, visible, enabled,
// checked. An enabled, visible, uncheckable entry with Ctrl+S ends in "Ctrl+S", 1, 1 and "-".
// PortableText keeps the shortcut spelling the same on every platform.
void PrintLine(const QString &menu, const QString &name, const QString &caption, const QKeySequence &shortcut,
               bool visible, bool enabled, const QString &checked)
{
    const QString keys = shortcut.isEmpty() ? QStringLiteral("-") : shortcut.toString(QKeySequence::PortableText);
    std::printf("%s\t%s\t%s\t%s\t%d\t%d\t%s\n", qPrintable(menu), qPrintable(name), qPrintable(Escaped(caption)),
                qPrintable(keys), visible ? 1 : 0, enabled ? 1 : 0, qPrintable(checked));
}

QString Checked(const QAction *action)
{
    // "-" means the entry cannot be checked at all, which differs from "0", checkable but off.
    return !action->isCheckable() ? QStringLiteral("-") : action->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

void PrintAction(const QString &menu, const QAction *action)
{
    if (action->isSeparator())
        PrintLine(menu, action->objectName(), QStringLiteral("-"), {}, action->isVisible(), action->isEnabled(), QStringLiteral("-"));
    else
        PrintLine(menu, action->objectName(), action->text(), action->shortcut(), action->isVisible(), action->isEnabled(),
                  Checked(action));
}

// A menu as its opening leaves it: its rules run, then its entries; a sub-menu's entries follow
// the entry that holds it.
void PrintMenu(QMenu *menu)
{
    // Emitting the signal runs the connected rules without showing the menu. It has to come before
    // actions() is read, because the rules may change the entries or their states.
    Q_EMIT menu->aboutToShow();
    for (const QAction *action : menu->actions()) {
        PrintAction(menu->objectName(), action);
        if (action->menu())
            PrintMenu(action->menu());
    }
}

// A bar's entry: a button by its action; a control placed on the bar by the control's name,
// what it shows and its state (a panel by the button it holds).
void PrintBarEntry(QToolBar *bar, QAction *action)
{
    QWidget *widget = bar->widgetForAction(action);
    // An ordinary action on a tool bar is shown by a QToolButton, so the action itself holds all
    // there is to print. Separators and actions without a widget take the same path.
    if (action->isSeparator() || !widget || qobject_cast<QToolButton *>(widget)) {
        PrintAction(bar->objectName(), action);
        return;
    }
    QWidget *control = widget;
    // For a widget that is not a button itself, the first button found among its descendants
    // supplies text and state. Without one, the widget stays the control and may still be a combo
    // box or a label.
    if (!qobject_cast<QAbstractButton *>(control))
        if (auto *inner = widget->findChild<QAbstractButton *>())
            control = inner;
    QString caption, checked = QStringLiteral("-");
    if (auto *button = qobject_cast<QAbstractButton *>(control)) {
        caption = button->text();
        if (button->isCheckable())
            checked = button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    } else if (auto *box = qobject_cast<QComboBox *>(control)) {
        caption = box->currentText();
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        caption = label->text();
    }
    // The fields have three sources: the name is that of the widget on the bar, visibility is the
    // action's, and the enabled state is that of the control found above.
    PrintLine(bar->objectName(), widget->objectName(), caption, {}, action->isVisible(), control->isEnabled(), checked);
}

int MenuListCommand(const QStringList &given)
{
    QStringList args = given;
    QString select;
    // The option may stand anywhere. It is removed with its value before the positions are
    // counted, so "folder edit --select Logo design" leaves folder, edit, design.
    const qsizetype at = args.indexOf(QStringLiteral("--select"));
    if (at >= 0) {
        if (at + 1 >= args.size())
            return Fail(QStringLiteral("--select needs a NAME"), 2);
        select = args[at + 1];
        args.remove(at, 2);
    }
    const QString usage = QStringLiteral("usage: tessaro-devtool menu-list PROGRAM_FOLDER MODE [DESIGN] [--select NAME]");
    if (args.size() < 2 || args.size() > 3)
        return Fail(usage, 2);
    const QString mode = args[1];
    const bool none = mode == u"none";
    // The mode none goes with exactly two arguments and the other modes with three. For edit with
    // two arguments, none is false and the size test true, so they differ and the usage is shown.
    // A selection needs a design, so none refuses it.
    if ((mode != u"edit" && mode != u"placing" && !none) || none != (args.size() == 2) || (none && !select.isEmpty()))
        return Fail(usage, 2);
    if (!QFileInfo(args[0]).isDir())
        return Fail(args[0] + QStringLiteral(": no such program folder"), 1);

    // Questions the window would ask are answered with their default.
    TScriptedDialogService dialogs;
    dialogs.SetUnexpectedHandler([](const QString &) {});
    // The scope is set up before the window, so that questions asked during construction already
    // reach the scripted service. Locals are destroyed in reverse order, so the window also goes
    // before the scope and the service.
    TDialogServiceScope scope(dialogs);
    TFormFormEditor window(IncludeTrailingSlash(QDir(args[0]).absolutePath()));
    // The constructor's outcome is read from the global flag, before the window is used any
    // further.
    if (TessaroGlobals().SetupFailed)
        return Fail(args[0] + QStringLiteral(": the program folder could not be set up"), 1);
    window.MarkStarted();
    window.resize(1000, 720);
    window.show();
    try {
        if (!none)
            OpenDesignInMode(window, QFileInfo(args[2]).absoluteFilePath(), mode == u"edit");
        if (!select.isEmpty())
            SelectByName(window, select);
    } catch (const std::exception &error) {
        // The messages were built with toStdString, which gives UTF-8, so they are read back as
        // UTF-8.
        return Fail(QString::fromUtf8(error.what()), 1);
    }
    // Lets events still waiting after the window was shown and the design opened take effect
    // before states are read.
    QApplication::processEvents();
    for (const QAction *bar : window.ToolBarMenu->actions())
        if (bar->menu())
            PrintMenu(bar->menu());
    // The context menus are not reached through the menu bar, so they are fetched by name.
    for (const char *name : {"MenuAttributes", "MenuPlacing"})
        PrintMenu(window.Menu(QLatin1String(name)));
    for (QToolBar *bar : {window.ToolBarButtons, window.toolbarEdit, window.ToolBarPlacing})
        for (QAction *action : bar->actions())
            PrintBarEntry(bar, action);
    std::fflush(stdout);
    // Marks the design as saved before closing, so that the close does not find unsaved changes in
    // it.
    if (OpenDocument())
        OpenDocument()->Saved = true;
    window.CloseDocument();
    return 0;
}

const TDevCommandRegistration Command(QStringLiteral("menu-list"), QStringLiteral("PROGRAM_FOLDER MODE [DESIGN] [--select NAME]"),
                                      MenuListCommand);

} // namespace
