#pragma once
// The about box: the program's picture and name with its notices from the caption list. Without
// a border it is the splash of the program's start, where "splash.bmp" takes its place when
// present; with a dialog border it is the Help menu's About.
#include <QDialog>
#include <QImage>

class QLabel;

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    // splash: borderless, as shown at start; otherwise the About dialog.
    explicit TAboutForm(bool splash, QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;
    QLabel *LabelProduct = nullptr;
    QLabel *LabelNotice1 = nullptr;   // the first notice, drawn on the window itself
    QLabel *LabelNotice2 = nullptr;
    QLabel *Labelsvidet = nullptr;    // the registration line
    QLabel *LabelSite = nullptr;      // the address labels, always hidden
    QLabel *LabelMail = nullptr;
    QLabel *LabelSupport = nullptr;

    bool Splash() const { return FSplash; }
    // The picture shown (the logo, or the splash picture once shown).
    QImage Picture() const { return FPicture; }

signals:
    void Hidden();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void FormCreate();
    void FormShow();
    void SetPicture(const QImage &picture, const QPoint &at, const QSize &size);
    static QImage LoadInterfacePicture(const QString &name);

    bool FSplash;
    bool FShownOnce = false;
    QImage FPicture;
};

// The open about box, null when none.
TAboutForm *AboutForm();
