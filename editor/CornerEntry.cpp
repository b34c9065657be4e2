/*
 * Converts a corner position between design pixels and the text of a small line edit, in both
 * directions. The display unit comes from a callback asked anew at each use, so a field follows a
 * change of unit without being told. Keys are filtered while typing, but the text is judged only
 * when the owner calls EnteredValue, typically from the Enter callback.
 */
#include "editor/CornerEntry.h"

#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {
// The user's locale is tried first, then the C locale, so "2.50" as CornerDisplayText writes it
// can be read where the decimal separator is a comma. The finite check turns away "nan" and "inf",
// which Qt parses as numbers.
bool ToNumber(const QString &text, double &value)
{
    bool ok = false;
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}
} // namespace

// Inches come back unrounded, so 2.504 stays 2.504 here while the field shows "2.50"; a comparison
// has to allow for that.
double CornerDisplayValue(double designPx, int unit)
{
    switch (unit) {
    case 0: return double(std::lround(CornerDesignPixelsToMm(designPx)));
    case 1: return DesignPixelsToInches(designPx);
    default: return double(std::lround(designPx));
    }
}

QString CornerDisplayText(double designPx, int unit)
{
    if (unit == 1)
        return QString::asprintf("%6.2f", DesignPixelsToInches(designPx)).trimmed();
    return QString::number(qint64(CornerDisplayValue(designPx, unit)));
}

QString CornerResetText(double designPx, int unit)
{
    if (unit == 1)
        return QString::asprintf("%7.3f", DesignPixelsToInches(designPx)).trimmed();
    return CornerDisplayText(designPx, unit);
}

bool CornerKeyAccepted(QChar c, const QString &text, int unit)
{
    if (c.isDigit())
        return text.size() < 7;
    if (c == u'\b' || c == u'-')
        return true;
    if (QString(c) == QLocale().decimalPoint() || c == u'.')
        return unit == 1;
    return false;
}

// On failure designPx keeps its old value. The clamp comes before the rounding, so a huge entry
// cannot overflow the int: 40000 pixels give 32767, with limited still false.
bool CornerDesignValue(const QString &text, int unit, int &designPx, bool &limited)
{
    double v = 0;
    limited = false;
    if (!ToNumber(text, v))
        return false;
    double px = 0;
    switch (unit) {
    case 0: px = CornerMmToDesignPixels(v); break;
    case 1:
        if (v > 100) {
            v = 100;
            limited = true;
        }
        px = v * DesignResolution;
        break;
    default: px = v; break;
    }
    // The sheet and the regions hold 16-bit coordinates.
    designPx = int(std::lround(std::clamp(px, -32768.0, 32767.0)));
    return true;
}

TCornerEdit::TCornerEdit(std::function<int()> unit, QWidget *parent) : QLineEdit(parent), FUnit(std::move(unit))
{
    setFixedWidth(45);
    SetActive(false);
}

void TCornerEdit::SetActive(bool active)
{
    setEnabled(active);
    QPalette p = palette();
    p.setColor(QPalette::Base, active ? Qt::white : QColor(0xC0, 0xC0, 0xC0));
    setPalette(p);
    if (!active)
        clear();
}

bool TCornerEdit::EnteredValue(double shownPx, int &designPx, bool &limited)
{
    const int unit = FUnit();
    if (CornerDesignValue(text(), unit, designPx, limited))
        return true;
    MessageBox(MessageText(57), QString(), MB_OK);
    setText(CornerResetText(shownPx, unit));
    return false;
}

void TCornerEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        if (OnEnter)
            OnEnter();
        return;
    }
    const QString typed = event->text();
    // Backspace, shortcuts and other unprintable keys bypass the filter, so pasted text is first
    // checked in CornerDesignValue.
    if (!typed.isEmpty() && typed.front().isPrint() && !CornerKeyAccepted(typed.front(), text(), FUnit ? FUnit() : 0)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// Both callbacks are copied into the fields, so the caller's may go out of scope. Row has no
// parent yet; the caller must put it into a layout.
TCornerFields MakeCornerFields(const std::function<int()> &unit, const std::function<void(bool)> &entered,
                               QWidget *parent)
{
    TCornerFields fields;
    fields.X = new TCornerEdit(unit, parent);
    fields.X->setObjectName(QStringLiteral("EditX"));
    fields.Y = new TCornerEdit(unit, parent);
    fields.Y->setObjectName(QStringLiteral("EditY"));
    fields.X->OnEnter = [entered] { entered(true); };
    fields.Y->OnEnter = [entered] { entered(false); };
    fields.Row = new QHBoxLayout;
    fields.Row->addWidget(fields.X);
    fields.Row->addWidget(fields.Y);
    fields.Row->addStretch();
    return fields;
}
