/*
 * Shows a blue dialog with a picture and captions, either as a frameless splash or as a normal
 * box. The constructor builds the labels and then runs FormCreate, which loads the logo and
 * captions and picks one of two layouts by the logo's width. The first show event runs FormShow,
 * which swaps in the splash picture or finishes the centring. Both stages go through SetPicture,
 * and the picture it keeps drives the later layout decisions. Hiding the dialog emits Hidden.
 */
#include "editor/AboutForm.h"

#include "foundation/pictures/Psd.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <exception>

namespace {

// Becomes null by itself when the dialog is destroyed, so AboutForm() never returns a dangling
// pointer; constructing another form replaces it.
QPointer<TAboutForm> GAboutForm;

const QColor AboutColor(0x00, 0x65, 0xCA);   // the box's blue
constexpr int ClientWidth = 517;
constexpr int ClientHeight = 373;
constexpr int RegistrationLineMargin = 15;

QLabel *NewLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
    return label;
}

// Resizes the label to its text, so callers must set the text before they centre by width.
void SetText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
}

void SetTextColor(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

TAboutForm *AboutForm() { return GAboutForm.data(); }

TAboutForm::TAboutForm(bool splash, QWidget *parent)
    : QDialog(parent, splash ? Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint : Qt::Dialog), FSplash(splash)
{
    GAboutForm = this;
    setObjectName(QStringLiteral("AboutForm"));
    setFixedSize(ClientWidth, ClientHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AboutColor);
    setPalette(palette);
    setAutoFillBackground(true);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->move(20, 10);
    Image1->resize(0, 0);
    LabelProduct = NewLabel(this, "LabelProduct");
    QFont big = LabelProduct->font();
    big.setPixelSize(28);
    big.setBold(true);
    LabelProduct->setFont(big);
    LabelNotice1 = NewLabel(this, "LabelNotice1");
    LabelNotice2 = NewLabel(this, "LabelNotice2");
    Labelsvidet = NewLabel(this, "Labelsvidet");
    LabelSite = NewLabel(this, "LabelSite");
    LabelMail = NewLabel(this, "LabelMail");
    LabelSupport = NewLabel(this, "LabelSupport");
    // Runs last because it measures and moves the labels created above, including the product
    // label with its large font.
    FormCreate();
}

QImage TAboutForm::LoadInterfacePicture(const QString &name)
{
    // A missing or damaged picture leaves the box without it.
    const QString path = FindFileCaseInsensitive(TessaroGlobals().Param.InterfaceFolder + name);
    QImage picture;
    if (path.isEmpty())
        return picture;
    try {
        // A failed load may leave something in the picture, so it is reset; callers only test
        // isNull().
        if (!LoadAnyPicture(picture, path))
            picture = QImage();
    } catch (const std::exception &) {
        picture = QImage();
    }
    return picture;
}

void TAboutForm::SetPicture(const QImage &picture, const QPoint &at, const QSize &size)
{
    // Keeps the unscaled picture, since FormCreate and FormShow read its size and pixels later.
    FPicture = picture;
    Image1->setPixmap(QPixmap::fromImage(size == picture.size() ? picture
                                                                 : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    Image1->setGeometry(QRect(at, size));
}

void TAboutForm::FormCreate()
{
    for (QLabel *label : {Labelsvidet, LabelSite, LabelMail, LabelSupport, LabelNotice1})
        label->hide();
    const QImage logo = LoadInterfacePicture(QStringLiteral("logotip.bmp"));
    if (!logo.isNull())
        SetPicture(logo, Image1->pos(), logo.size());
    // A language file without the product name leaves the label empty.
    SetText(LabelProduct, CaptionText(130));
    SetText(LabelNotice1, QString());
    SetText(Labelsvidet, CaptionText(133));
    Labelsvidet->setVisible(Labelsvidet->text().size() > 12);
    // A caption of nine characters or fewer is ignored, leaving the label's text empty.
    if (CaptionText(131).size() > 9)
        SetText(LabelNotice1, CaptionText(131));
    if (CaptionText(132).size() > 9)
        SetText(LabelNotice2, CaptionText(132));
    LabelNotice1->move((width() - LabelNotice1->width()) / 2, LabelNotice1->y());

    // A missing logo has width 0 and lands here too. The product name then sits at max(0 + 30, 373
    // / 2) = 186, and the notices follow at 231 and 261.
    if (FPicture.width() <= 350) {
        Image1->move(5, Image1->y());
        LabelProduct->move(LabelProduct->x(), std::max(FPicture.height() + 30, height() / 2));
        LabelNotice1->move(LabelNotice1->x(), LabelProduct->y() + 45);
        LabelNotice2->move(LabelNotice1->x(), LabelNotice1->y() + 30);
    } else {
        LabelProduct->hide();
        Image1->move(0, 0);
        LabelNotice2->move(LabelNotice2->x() + 110, LabelNotice2->y() + 45);
        if (!LabelNotice2->text().isEmpty()) {
            LabelNotice2->move(250, 50);
            LabelNotice1->move(LabelNotice1->x(), 30);
            // The mask drops alpha, so an opaque white pixel 0xFFFFFFFF compares as 0xFFFFFF.
            // White text would vanish on such a picture, hence black.
            if ((FPicture.pixel(1, 1) & 0xFFFFFF) == 0xFFFFFF) {
                SetTextColor(LabelNotice1, Qt::black);
                SetTextColor(LabelNotice2, Qt::black);
            }
        } else {
            LabelNotice1->hide();
        }
    }
}

void TAboutForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Show events recur each time the dialog reappears, but the layout must run only once.
    if (!FShownOnce) {
        FShownOnce = true;
        FormShow();
    }
}

void TAboutForm::FormShow()
{
    if (FSplash) {
        const QImage splash = LoadInterfacePicture(QStringLiteral("splash.bmp"));
        // Without a splash picture the layout from FormCreate stays as it is.
        if (!splash.isNull()) {
            SetPicture(splash, QPoint(0, 0), splash.size());
            setFixedSize(splash.size());
            for (QLabel *label : findChildren<QLabel *>())
                if (label != Image1)
                    label->hide();
        }
        return;
    }
    LabelProduct->move((width() - LabelProduct->width()) / 2, LabelProduct->y());
    // At the initial width of 517 the limit is 492, so a 500 pixel wide picture makes the box take
    // the picture's size. This precedes placing the registration line, which depends on the final
    // width and height.
    if (!FPicture.isNull() && width() - 25 < FPicture.width()) {
        setFixedSize(FPicture.size());
        SetPicture(FPicture, Image1->pos(), FPicture.size());
    }
    // The registration line, centred at the foot of the box.
    Labelsvidet->move((width() - Labelsvidet->width()) / 2, height() - Labelsvidet->height() - RegistrationLineMargin);
}

void TAboutForm::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    emit Hidden();
}

void TAboutForm::keyPressEvent(QKeyEvent *)
{
    // Any key closes the box; the event is not passed to QDialog, so its own Escape and Enter
    // handling does not run.
    if (isVisible())
        close();
}

void TAboutForm::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    if (LabelNotice1->text().isEmpty())
        return;
    // FormCreate hides this label, so its text is painted here from the label's own font, colour
    // and geometry; moving or recolouring the label still takes effect.
    QPainter p(this);
    p.setFont(LabelNotice1->font());
    p.setPen(LabelNotice1->palette().color(QPalette::WindowText));
    p.drawText(LabelNotice1->geometry(), Qt::AlignLeft | Qt::AlignTop, LabelNotice1->text());
}
