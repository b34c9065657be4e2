/*
 * Repeats the base style's complete group box drawing once per band and lets the clip keep that
 * band's rows, so the base style's drawing needs no change.
 */
#include "widgets/BandPaintStyle.h"

#include <QApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionComplex>

namespace {

// Below the 96 rows from which the raster engine splits a fill across its threads.
constexpr int BandRows = 64;

class TBandPaintStyle : public QProxyStyle {
public:
    explicit TBandPaintStyle(QStyle *base) : QProxyStyle(base) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        const QRect whole = option->rect;
        if (control != CC_GroupBox || whole.height() <= BandRows) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        // A box of 150 rows from row 0 gets bands at 0, 64 and 128. The last one reaches past the
        // bottom, but intersecting keeps the clip already set on the painter.
        for (int top = whole.top(); top <= whole.bottom(); top += BandRows) {
            painter->save();
            painter->setClipRect(QRect(whole.left(), top, whole.width(), BandRows), Qt::IntersectClip);
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            painter->restore();
        }
    }
};

}   // namespace

QStyle *BandPaintStyle()
{
    // The pointer turns null when the application deletes its child style, so a later call makes a
    // new one.
    static QPointer<QStyle> style;
    if (!style) {
        // A proxy style takes ownership of its base, hence a fresh instance by name and not the
        // application's own style object.
        style = new TBandPaintStyle(QStyleFactory::create(QApplication::style()->name()));
        style->setParent(qApp);
    }
    return style;
}

void PaintInBands(QGroupBox *group)
{
    group->setStyle(BandPaintStyle());
}
