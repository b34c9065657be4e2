/*
 * Fills an icon list with thumbnails, shows it, and passes a clicked entry to the Choose callback.
 * Each item carries its index into FImages, which links the click back to the picture for the
 * button. Mode and button are remembered from the last ShowShapeList, so that call has to come
 * before any choice.
 */
#include "imageeditor/app/FormShowTumb.h"

#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

TFormShowTumb::TFormShowTumb(QWidget *Owner) : QWidget(Owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FormShowTumb"));
    resize(216, 301);
    auto *Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(1, 1, 1, 1);
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ListView"));
    FList->setViewMode(QListView::IconMode);
    FList->setResizeMode(QListView::Adjust);
    FList->setMovement(QListView::Static);
    FList->setIconSize(QSize(26, 26));
    FList->setGridSize(QSize(64, 52));
    FList->setMouseTracking(true);
    FList->setFrameShape(QFrame::Box);
    Layout->addWidget(FList);
    connect(FList, &QListWidget::itemClicked, this, &TFormShowTumb::ItemChosen);
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { hide(); });
}

void TFormShowTumb::ShowShapeList(const QStringList &Captions, const QVector<QImage> &Images, int Mode,
                                  QToolButton *Button)
{
    FMode = Mode;
    FList->clear();
    FImages = Images;
    for (int I = 0; I < Images.size(); ++I) {
        // value(I) gives an empty caption when there are fewer captions than images.
        auto *Item = new QListWidgetItem(QIcon(QPixmap::fromImage(Images[I])), Captions.value(I), FList);
        Item->setData(Qt::UserRole, I);
    }
    FButton = Button;
    show();
    raise();
}

void TFormShowTumb::ItemChosen(QListWidgetItem *Item)
{
    const int Index = Item ? Item->data(Qt::UserRole).toInt() : -1;
    // The button is changed only after Choose has accepted the entry; an unset callback counts as
    // a refusal.
    if (Index < 0 || Index >= FImages.size() || !Choose || !Choose(FMode, Index))
        return;
    // The guarded pointer is null if the button was deleted in the meantime.
    if (FButton) {
        FButton->setProperty("ImageIndex", Index);
        FButton->setIcon(QIcon(QPixmap::fromImage(FImages[Index])));
        FButton->setIconSize(QSize(26, 26));
    }
}
