#pragma once
// TColorBtn: a push button filled with its own colour, with an optional picture from one of
// three image lists (normal, pointer over the button, disabled) before its caption.
#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPushButton>

using TImageList = QList<QPixmap>;

class TColorBtn : public QPushButton {
    Q_OBJECT
public:
    explicit TColorBtn(QWidget *parent = nullptr);

    QColor ButtonColor() const { return FButtonColor; }
    void SetButtonColor(const QColor &color);
    // Borrowed lists; none by default.
    const TImageList *EnableImageList = nullptr;
    const TImageList *HotImageList = nullptr;
    const TImageList *DisableImageList = nullptr;
    int ImageIndex = -1;
    bool Frame3D = false;

    bool PointerOver() const { return FPointerOver; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    const QPixmap *Image(const TImageList *list) const;

    QColor FButtonColor;
    bool FPointerOver = false;
};
