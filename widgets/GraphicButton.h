#pragma once
// The program's picture button: one cell of an image strip, chosen by the button's state
// (normal, hover, pressed, left), hit-tested by the picture's alpha so that only the visible
// shape reacts, optionally tinted with one colour and laid semi-transparently over what its
// parent shows behind it, with an optional centred caption. Also the loader of the skin's
// interface pictures (PSD).
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// "No colour": the tint is off.
constexpr std::uint32_t GraphicNoColor = 0x1FFFFFFF;

// The picture a strip is taken from. Whoever changes it through SetPicture tells every cell
// description that uses it.
class TGraphicPicture : public QObject {
    Q_OBJECT
public:
    explicit TGraphicPicture(QObject *parent = nullptr) : QObject(parent) {}
    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &picture);
    bool HasPicture() const { return !FPicture.isNull(); }

private:
    QImage FPicture;
};

// Which cell of which strip a button shows, and the tint.
class TGraphicResource : public QObject {
    Q_OBJECT
public:
    explicit TGraphicResource(QObject *parent = nullptr);
    ~TGraphicResource() override;

    // Cell indexes per state; -1 leaves the index alone for that event. Stored without notice.
    int AutoNormal = 0;
    int AutoPressed = 1;
    int AutoEnter = -1;
    int AutoLeave = -1;

    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    int Index() const { return FIndex; }
    TGraphicPicture *Image() const { return FImage; }
    // A colour as the skin writes it (red in the low byte); the top byte is the alpha from which
    // a pixel takes the tint. GraphicNoColor: no tint.
    std::uint32_t Color() const { return FColor; }
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }    // 0: the button's width
    int Height() const { return FHeight; }  // 0: the button's height

    void SetRows(int value);
    void SetCols(int value);
    void SetIndex(int value);
    void SetImage(TGraphicPicture *value);
    void SetColor(std::uint32_t value);
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    void CopyFrom(const TGraphicResource &source);

    // The cell's rectangle in the strip for a button of that size.
    QRect CellRect(const QSize &buttonSize) const;

    // Called after every change made through a setter.
    std::function<void()> OnChange;

private:
    void Changed();
    template <typename T> void Store(T &field, T value);

    int FRows = 1;
    int FCols = 2;
    int FIndex = 0;
    QPointer<TGraphicPicture> FImage;
    std::uint32_t FColor = GraphicNoColor;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
};

// Every live cell description, told when a picture changes.
class TGraphicNotificator {
public:
    static TGraphicNotificator &Instance();
    void Add(TGraphicResource *resource);
    void Remove(TGraphicResource *resource);
    void PictureChanged(const TGraphicPicture *picture);
    int Count() const { return int(FResources.size()); }

private:
    std::vector<TGraphicResource *> FResources;
};

class TGraphicButton : public QWidget {
    Q_OBJECT
public:
    explicit TGraphicButton(QWidget *parent = nullptr);
    ~TGraphicButton() override;

    TGraphicResource *Resource() const { return FResource.get(); }

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &caption);
    int Transparency() const { return FTransparency; }
    void SetTransparency(int value);  // clamped to 0..100
    int ActiveAlpha() const { return FActiveAlpha; }
    void SetActiveAlpha(int value);   // clamped to 0..255
    bool Pressed() const { return FPressed; }
    void SetPressed(bool value);
    // Auto-repeat interval in ms while the button is held; 0 = none.
    int TimerMouseDown = 0;
    // Kept for the owner; the button itself does not use it.
    QPointer<QObject> Link;
    // Called before each paint with the composed picture.
    std::function<void(TGraphicButton *, QImage &)> OnPaint;
    // The colour shown without a strip.
    QColor ButtonColor = QColor(Qt::lightGray);

    // Rebuilds the composed picture.
    virtual void Render();
    virtual void CopyFrom(const TGraphicButton &source);

    // True when the point (in the button) lies on a visible pixel of the strip.
    bool HitTest(const QPoint &point) const;
    const QImage &Composed() const { return FComposed; }
    bool HasBackground() const { return !FBackground.isNull(); }
    const QTimer &RepeatTimer() const { return FRepeatTimer; }

signals:
    void Click();
    void DblClick();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseMove(Qt::KeyboardModifiers modifiers, QPoint position);
    void MouseEnter();
    void MouseLeave();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ResourceChanged();
    void SetIndexUnlessNone(int index);
    void PointerEntered();
    void PointerLeft();
    void RepeatTick();
    void CaptureBackground();
    void DropBackground();

    std::unique_ptr<TGraphicResource> FResource;
    QString FCaption;
    int FTransparency = 0;
    int FActiveAlpha = 0;
    bool FPressed = false;
    bool FMouseDown = false;
    bool FInside = false;
    bool FRenderNeeded = true;
    QPoint FLastPos{-1, -1};
    QTimer FRepeatTimer;
    int FRepeatTag = 0;
    QImage FComposed;
    QImage FBackground;
};

// Loads an interface picture of the skin into the bitmap. A missing file is looked for with
// the extensions ".psd", ".fcc" and ".fll"; ".fll" decodes nothing, ".fcc" takes its data from
// the stream (taken over; nothing without one); anything else is read as a PSD. Errors of the
// file and of the PSD reader pass on (EFileStreamError, EInvalidGraphic).
void LoadSkinPicture(QImage &bitmap, const QString &fileName, std::unique_ptr<QIODevice> stream = nullptr);
