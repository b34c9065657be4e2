#pragma once
// The folder picker: the platform's folder dialog (through the dialog service) opened at a
// starting folder, with the caption from the language file's caption list.
#include <QString>

// The chosen folder (ending in "/"), or the empty text when the user cancelled.
QString SelectCustomDirectory(const QString &startFolder);
