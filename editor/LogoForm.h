#pragma once
// The start-up video: a borderless black window over the whole screen that plays "logo.avi"
// at 640 x 480 in its middle until the clip ends or a click or key stops it.
#include <QImage>
#include <QWidget>

class QMediaPlayer;
class QTimer;
class QVideoFrame;
class QVideoSink;

class TLogoForm : public QWidget {
    Q_OBJECT
public:
    explicit TLogoForm(QWidget *parent = nullptr);
    ~TLogoForm() override;

    // The clip to play; set before the window is shown.
    QString FileName;

    // Waits (on events) until the clip is opened. False when it cannot be played: no video
    // backend, a file the backend does not take, or no answer within a few seconds.
    bool WaitUntilOpened();
    // Waits (on events) while the window is visible and the clip plays.
    void WaitWhilePlaying();
    bool Playing() const;
    void Stop();
    // Frames of the clip shown so far.
    int FramesShown() const { return FFramesShown; }
    // Where the clip is shown: 640 x 480 in the middle of the window.
    QRect VideoRect() const;

signals:
    void Hidden();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormShow();
    void FormHide();
    void TakeFrame(const QVideoFrame &frame);
    // Waits until done() holds, the window hides or the time runs out.
    void WaitFor(const std::function<bool()> &done, int timeoutMs);

    QMediaPlayer *FPlayer = nullptr;
    QVideoSink *FSink = nullptr;
    QImage FFrame;
    int FFramesShown = 0;
    QTimer *FStallTimer = nullptr;
    bool FCaptured = false;
};

// The open logo window, null when none.
TLogoForm *LogoForm();

// Whether a video backend can be used; chooses the one the program relies on. Call before the
// first player is made.
bool VideoBackendAvailable();
