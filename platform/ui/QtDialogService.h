#pragma once
// The dialog service over Qt's dialogs, installed by the program at start-up.
#include "platform/rt/DialogService.h"

class QWidget;

class TQtDialogService : public TDialogService {
public:
    int MessageBox(const QString &text, const QString &title, int buttons, int icon) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const TFileDialogRequest &request) override;
    QString SaveFileName(TFileDialogRequest &request) override;
    QString ChooseFolder(const QString &title, const QString &folder) override;
    bool ChooseColor(QColor &color) override;

    // "Images|*.bmp;*.jpg|All|*.*" -> "Images (*.bmp *.jpg);;All (*)"
    static QString QtFilter(const QString &platformFilter);
    // The n-th (1-based) entry of a Qt filter, or empty.
    static QString SelectedFilter(const QString &qtFilter, int index);

private:
    static QWidget *DialogParent();
};
