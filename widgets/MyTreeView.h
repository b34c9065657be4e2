#pragma once
// Standard views with the extra mouse events the internet-exchange windows use: a right
// double click on each, the pointer entering and leaving the tree and the picture, and a list
// box whose rows are drawn entirely by its owner.
#include <QLabel>
#include <QListWidget>
#include <QStyle>
#include <QTreeView>

#include <functional>

class TMyTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
signals:
    void RDblClick();
    void MouseEnter();
    void MouseLeave();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class TMyLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void RDblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

class TMyImage : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void RDblClick();
    void MouseEnter();
    void MouseLeave();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// (list box, item index, item rectangle, state); the list draws nothing itself.
using TDrawItemEvent = std::function<void(QWidget *control, QPainter &painter, int index, const QRect &rect,
                                          QStyle::State state)>;

class TMyListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TMyListBox(QWidget *parent = nullptr);
    TDrawItemEvent OnCNDrawItem;
signals:
    void RDblClick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
