#pragma once
// The open dialogs read designs only to preview them: what the readers would report is not
// shown, an unreadable design previews empty.
#include "platform/rt/DialogService.h"

class TSilentDialogService : public TDialogService {
public:
    int MessageBox(const QString &, const QString &, int buttons, int) override { return MessageBoxEscapeResult(buttons); }
    bool InputQuery(const QString &, const QString &, QString &) override { return false; }
    QString OpenFileName(const TFileDialogRequest &) override { return {}; }
    QString SaveFileName(TFileDialogRequest &) override { return {}; }
    QString ChooseFolder(const QString &, const QString &) override { return {}; }
    bool ChooseColor(QColor &) override { return false; }
};
