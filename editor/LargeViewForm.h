#pragma once
// The large picture view: one picture at its own size in a tool window, shown modally; Escape
// (and no other key) closes it.
#include <QDialog>

class QLabel;

class TLargeViewForm : public QDialog {
    Q_OBJECT
public:
    explicit TLargeViewForm(QWidget *parent = nullptr);
    // Loads the picture and sizes the client area to it; false (nothing shown) when the file
    // cannot be read.
    bool LoadPicture(const QString &path);
    QLabel *Image = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
