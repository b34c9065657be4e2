#pragma once
// Where the editor's dialogs open.
#include <QPoint>

class QWidget;

// Centred on the main window, but kept on its screen, so a small main window near the top does
// not push the dialog's title bar off the screen.
QPoint CentredOnScreen(const QWidget *Dialog, const QWidget *Main);
