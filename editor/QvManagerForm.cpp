/*
 * Shows a fixed-size modal window with a column of tool buttons laid over a picture and reports
 * the pressed one as a number. The constructor builds everything once, with the font from the
 * options file and captions and icons from the main window's actions. Execute clears the result
 * and blocks in exec; WizardButtonClick stores the sender's code and closes the window, and
 * Execute hands that code back.
 */
#include "editor/QvManagerForm.h"

#include "editor/FormFormEditor.h"
#include "foundation/pictures/ImageRoutines.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "widgets/FormHelp.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int ClientWidth = 522;
constexpr int ClientHeight = 383;
// In window coordinates. CopyBackgroundToBar scales this same rectangle to picture pixels, so the
// bar and its background move together.
const QRect BarRect(258, 148, 245, 200);

} // namespace

TQvManagerForm::TQvManagerForm(TFormFormEditor *mainWindow, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("QvManagerForm"));
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ColorRefToQColor(TColorRef(13264128)));
    setPalette(palette);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, ClientWidth, ClientHeight);
    Image1->setScaledContents(true);
    CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    CoolBar1->setGeometry(BarRect);
    auto *column = new QVBoxLayout(CoolBar1);
    column->setContentsMargins(2, 9, 2, 2);

    const TIniFile options(TessaroGlobals().OptionFilePath);
    const QColor fontColour = ColorRefToQColor(TColorRef(
        options.ReadInteger(QStringLiteral("main_info"), QStringLiteral("toolbarselectfontcolor"), 65535)));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(24);
    // A missing entry reads as 0 and keeps the 24 pixel size; 1 to 199 replaces it with a size in
    // points.
    const int fontSize = options.ReadInteger(QStringLiteral("main_info"), QStringLiteral("toolbarselectfontsize"), 0);
    if (fontSize > 0 && fontSize < 200)
        font.setPointSize(fontSize);

    // Button is the address of the member to fill, which WizardButtonClick later compares with the
    // sender; Source names the action that lends its caption and icon.
    struct TEntry {
        QToolButton **Button;
        const char *Name;
        const char *Source;
    } entries[] = {{&WizardButton, "WizardButton", "SBGallery"},
                   {&OpenDesignButton, "OpenDesignButton", "SBOpen"},
                   {&NewDesignButton, "NewDesignButton", "sbNewDesign"},
                   {&ExitButton, "ExitButton", "SBExit"}};
    for (const TEntry &entry : entries) {
        auto *button = new QToolButton(CoolBar1);
        button->setObjectName(QLatin1String(entry.Name));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAutoRaise(true);
        button->setFixedSize(231, 35);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; }").arg(fontColour.name()));
        // Without a main window or a matching action the button stays blank but still works.
        if (QAction *source = mainWindow ? mainWindow->Action(QLatin1String(entry.Source)) : nullptr) {
            button->setText(source->toolTip().trimmed());
            button->setIcon(source->icon());
        }
        connect(button, &QToolButton::clicked, this, [this, button] { WizardButtonClick(button); });
        column->addWidget(button);
        *entry.Button = button;
    }
    column->addStretch(1);

    const QString logo = FindFileCaseInsensitive(TessaroGlobals().Param.InterfaceFolder + QStringLiteral("managerlogotip.bmp"));
    if (!logo.isEmpty() && QFileInfo(logo).isFile()) {
        QImage picture;
        LoadPreviewPicture(picture, nullptr, logo);
        if (!picture.isNull()) {
            Image1->setPixmap(QPixmap::fromImage(picture));
            CopyBackgroundToBar(picture);
        }
    }
}

void TQvManagerForm::CopyBackgroundToBar(const QImage &picture)
{
    // The bar shows the part of the picture under it, so that it looks transparent.
    const double sx = double(picture.width()) / ClientWidth;
    const double sy = double(picture.height()) / ClientHeight;
    // The offsets 2 and 9 are the bar's layout margins. A picture of 1044 by 766 has a scale of 2
    // both ways, so the part starts at 520, 314 and measures 490 by 412, then shrinks to the bar's
    // 245 by 200.
    const QRect source(int((BarRect.left() + 2) * sx), int((BarRect.top() + 9) * sy), int(BarRect.width() * sx),
                       int((BarRect.height() + 6) * sy));
    const QImage part = picture.copy(source).scaled(BarRect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    CoolBar1->setAutoFillBackground(true);
    QPalette palette = CoolBar1->palette();
    // The part is exactly as large as the bar, so the brush does not repeat inside it.
    palette.setBrush(QPalette::Window, QBrush(part));
    CoolBar1->setPalette(palette);
}

int TQvManagerForm::Execute()
{
    // Forgets the answer of an earlier run, which closing by Escape would otherwise return again.
    FResult = -1;
    exec();
    return FResult;
}

void TQvManagerForm::WizardButtonClick(QToolButton *sender)
{
    if (sender == WizardButton)
        FResult = 1;
    else if (sender == OpenDesignButton)
        FResult = 3;
    else if (sender == NewDesignButton)
        FResult = 2;
    // Exit is accepted too, so the exec code does not tell it from the others; FResult does.
    accept();
}

void TQvManagerForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (FActivated)
        return;
    // Later shows skip the help. The zero timer lets this show event finish first, and is dropped
    // if the dialog is destroyed before it fires.
    FActivated = true;
    QTimer::singleShot(0, this, [] { ShowQuickStartHelp(nullptr); });
}
