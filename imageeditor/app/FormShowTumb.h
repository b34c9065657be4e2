#pragma once
// The drop-down shape picker: the shapes of one shape list with their thumbnails, opened under
// the shape button of the selection bar (selection shapes, mode 0) or of the shape bar
// (geometric shapes, mode 1). Choosing an entry makes it the current shape and puts its
// thumbnail on the button; a double click hides the picker.
#include <QImage>
#include <QPointer>
#include <QToolButton>
#include <QVector>
#include <QWidget>
#include <functional>

class QListWidget;
class QListWidgetItem;

class TFormShowTumb : public QWidget {
    Q_OBJECT
public:
    explicit TFormShowTumb(QWidget *Owner);

    // One item per image, captioned from Captions; remembers the mode and the button, shows.
    void ShowShapeList(const QStringList &Captions, const QVector<QImage> &Images, int Mode, QToolButton *Button);
    int Mode() const { return FMode; }
    QToolButton *Button() const { return FButton; }
    QListWidget *List() const { return FList; }

    // Makes entry Index of the mode's list the current shape; false when there is no document
    // to take it (the button then keeps its thumbnail).
    std::function<bool(int Mode, int Index)> Choose;

private:
    void ItemChosen(QListWidgetItem *Item);

    QListWidget *FList;
    QVector<QImage> FImages;
    int FMode = 0;
    QPointer<QToolButton> FButton;
};
