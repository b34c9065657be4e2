/*
 * Shows one picture in a small tool window sized to fit it, without margins; LoadPicture fills it
 * and Escape closes it.
 */
#include "editor/LargeViewForm.h"

#include "foundation/pictures/ImageRoutines.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

TLargeViewForm::TLargeViewForm(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("LargeViewForm"));
    Image = new QLabel(this);
    Image->setObjectName(QStringLiteral("Image"));
    Image->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image);
}

bool TLargeViewForm::LoadPicture(const QString &path)
{
    QImage picture;
    LoadPreviewPicture(picture, nullptr, path);
    // An unreadable picture leaves the image and window size of an earlier call as they were.
    if (picture.isNull())
        return false;
    Image->setPixmap(QPixmap::fromImage(picture));
    setFixedSize(picture.size());
    return true;
}

void TLargeViewForm::keyPressEvent(QKeyEvent *event)
{
    // Enter does not close it as it would close a dialog: only Escape does.
    if (event->key() == Qt::Key_Escape)
        reject();
    // Marks other keys as handled too, so none travels on to a parent widget.
    event->accept();
}
