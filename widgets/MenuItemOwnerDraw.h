#pragma once
// The painter of the main window's menus: plain rows in the menu's own colours (the selected
// row inverted), grey separator lines, an optional picture column from image lists and a check
// mark drawn by hand. Applied to a menu it becomes that menu's style; the object outlives the
// menus it is applied to (the main window keeps it).
#include "widgets/ColorBtn.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QProxyStyle>

class QMenu;

class TMenuParamSet {
public:
    virtual ~TMenuParamSet() = default;
    virtual void Apply(QMenu *item) = 0;
};

class TMenuItemOwnerDraw : public QProxyStyle, public TMenuParamSet {
public:
    // background: the menu's background colour; font: the menu font, its colour in textColor.
    TMenuItemOwnerDraw(const QColor &background, const QFont &font, const QColor &textColor,
                       const TImageList *enabled = nullptr, const TImageList *hot = nullptr,
                       const TImageList *disabled = nullptr);

    void Apply(QMenu *item) override;
    // The picture of image index n for a menu action: the enabled, hot and disabled images
    // as the icon's normal, active and disabled modes.
    QIcon Icon(int index) const;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;

    static constexpr int TextBlanks = 5;
    // Pixels kept free right of the shortcut column, so that the keys never touch the edge.
    static constexpr int ShortcutRoom = 8;

private:
    void DrawItem(const class QStyleOptionMenuItem &item, QPainter &p) const;

    QColor FBackground;
    QFont FFont;
    QColor FTextColor;
    const TImageList *FEnabled;
    const TImageList *FHot;
    const TImageList *FDisabled;
};
