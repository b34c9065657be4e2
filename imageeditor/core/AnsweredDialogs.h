#pragma once
// The parameter dialogs of the layer, image and colour commands where no window can open (the
// windowless editor of tessaro-devtool edit-steps): each dialog is one question to the dialog
// service, answered OK or Cancel. OK takes the dialog's values as it opens (the image size is
// the present size, the colour dialogs their neutral values), so a step run through its menu
// item behaves as a user who opened the dialog and pressed OK at once.
#include <QString>
#include <QStringList>

// The dialog classes answered this way.
QStringList AnsweredDialogNames();
void RegisterAnsweredDialogs();
// The plug-in folder's lists that the main window reads at start: the underlay textures, the
// gradient maps and the user filters.
void LoadPluginFolderLists(const QString &PluginFolder);
