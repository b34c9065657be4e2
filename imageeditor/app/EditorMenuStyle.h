#pragma once
// How the editor's main window paints its menus and its command bar. Menu items: bold text in
// the face of the menu bar's font at size 10, the menu bar's text colour on white, white on
// blue when selected, light grey (selected: grey on blue) when disabled; the caption 20 pixels
// from the left, the shortcut in a second column after the menu's widest caption, a hand-drawn
// check mark, separators as two silver lines. Command-bar buttons that are disabled show their
// disabled picture near the top and the caption in light grey near the bottom.
#include <QColor>
#include <QFont>
#include <QProxyStyle>

class QMenu;

class TEditorMenuStyle : public QProxyStyle {
public:
    TEditorMenuStyle(const QFont &MenuBarFont, const QColor &MenuBarTextColor);

    // The font every item is drawn in.
    QFont ItemFont() const;
    // The x of the shortcut column of a menu: 20 plus its widest caption with five blanks.
    int ShortcutColumn(const QMenu *Menu) const;

    void drawControl(ControlElement Element, const QStyleOption *Option, QPainter *Painter,
                     const QWidget *Widget = nullptr) const override;
    QSize sizeFromContents(ContentsType Type, const QStyleOption *Option, const QSize &Size,
                           const QWidget *Widget = nullptr) const override;

    static constexpr QRgb SelectedBackground = 0xFF0000FF;
    static constexpr QRgb DisabledText = 0xFFD0D0D0;          // RGB (208,208,208)
    static constexpr QRgb DisabledSelectedText = 0xFF808080;  // RGB (128,128,128)
    static constexpr QRgb DisabledButtonText = 0xFFD5D5D5;    // RGB (213,213,213)

private:
    void DrawMenuItem(const class QStyleOptionMenuItem &Item, QPainter &P, const QWidget *Widget) const;
    void DrawDisabledButton(const class QStyleOptionToolButton &Button, QPainter &P) const;

    QFont FFont;
    QColor FTextColor;
};

// The caption of a menu text without its first "&" and without the shortcut part.
QString MenuCaption(const QString &Text);
