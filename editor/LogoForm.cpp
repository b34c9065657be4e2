#include "editor/LogoForm.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QMediaPlayer>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <functional>

namespace {

QPointer<TLogoForm> GLogoForm;

// How long the backend may take to open the clip, and how long past the clip's own length
// playing may last, before the window gives up waiting: a backend that stalls never holds
// the start of the program.
constexpr int OpenTimeoutMs = 5000;
constexpr int PlayGraceMs = 5000;
constexpr int UnknownLengthMs = 60000;
// A clip that shows no new frame for this long while it plays has stalled (a damaged file the
// backend opened) and is stopped.
constexpr int StallMs = 3000;

} // namespace

TLogoForm *LogoForm() { return GLogoForm.data(); }

bool VideoBackendAvailable()
{
    // The user's own choice of backend holds. Otherwise the FFmpeg backend is taken when it is
    // installed: the GStreamer one needs decoder plug-ins that a system may lack, and it does
    // not fail gracefully without them. Without a usable backend there is no video.
    if (!qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        return true;
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/multimedia/libffmpegmediaplugin.so");
    if (!QFileInfo::exists(plugin))
        return false;
    qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    return true;
}

TLogoForm::TLogoForm(QWidget *parent) : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    GLogoForm = this;
    setObjectName(QStringLiteral("LogoForm"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    const QScreen *screen = QGuiApplication::primaryScreen();
    setGeometry(screen ? screen->geometry() : QRect(0, 0, 800, 600));
    FPlayer = new QMediaPlayer(this);
    FSink = new QVideoSink(this);
    FPlayer->setVideoSink(FSink);
    connect(FSink, &QVideoSink::videoFrameChanged, this, &TLogoForm::TakeFrame);
    FStallTimer = new QTimer(this);
    FStallTimer->setSingleShot(true);
    FStallTimer->setInterval(StallMs);
    connect(FStallTimer, &QTimer::timeout, this, &TLogoForm::Stop);
}

TLogoForm::~TLogoForm()
{
    if (FCaptured)
        FormHide();
}

QRect TLogoForm::VideoRect() const { return QRect((width() - 640) / 2, (height() - 480) / 2, 640, 480); }

void TLogoForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    FormShow();
}

void TLogoForm::FormShow()
{
    raise();
    activateWindow();
    setFocus();
    // Opening is asynchronous; an error shows in the player's state and ends the wait.
    FPlayer->setSource(QUrl::fromLocalFile(FileName));
    FPlayer->play();
    FStallTimer->start();
    grabMouse();
    grabKeyboard();
    setCursor(Qt::BlankCursor);
    FCaptured = true;
}

void TLogoForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    FormHide();
    emit Hidden();
}

void TLogoForm::FormHide()
{
    Stop();
    FPlayer->setSource(QUrl());
    if (FCaptured) {
        releaseKeyboard();
        releaseMouse();
        unsetCursor();
        FCaptured = false;
    }
}

void TLogoForm::TakeFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    FFrame = frame.toImage();
    ++FFramesShown;
    FStallTimer->start();
    update(VideoRect());
}

void TLogoForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!FFrame.isNull())
        p.drawImage(VideoRect(), FFrame);
}

void TLogoForm::mousePressEvent(QMouseEvent *) { Stop(); }

void TLogoForm::keyPressEvent(QKeyEvent *) { Stop(); }

void TLogoForm::Stop()
{
    FStallTimer->stop();
    FPlayer->stop();
}

bool TLogoForm::Playing() const { return FPlayer->playbackState() != QMediaPlayer::StoppedState; }

void TLogoForm::WaitFor(const std::function<bool()> &done, int timeoutMs)
{
    if (done() || !isVisible())
        return;
    QEventLoop loop;
    auto check = [&] {
        if (done() || !isVisible())
            loop.quit();
    };
    connect(FPlayer, &QMediaPlayer::mediaStatusChanged, &loop, check);
    connect(FPlayer, &QMediaPlayer::playbackStateChanged, &loop, check);
    connect(FPlayer, &QMediaPlayer::errorOccurred, &loop, &QEventLoop::quit);
    connect(this, &TLogoForm::Hidden, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
}

bool TLogoForm::WaitUntilOpened()
{
    const auto opened = [this] {
        const QMediaPlayer::MediaStatus s = FPlayer->mediaStatus();
        return FPlayer->error() != QMediaPlayer::NoError || s == QMediaPlayer::InvalidMedia
               || (s != QMediaPlayer::NoMedia && s != QMediaPlayer::LoadingMedia);
    };
    if (!FPlayer->isAvailable())
        return false;
    WaitFor(opened, OpenTimeoutMs);
    const QMediaPlayer::MediaStatus s = FPlayer->mediaStatus();
    return FPlayer->error() == QMediaPlayer::NoError && s != QMediaPlayer::InvalidMedia && s != QMediaPlayer::NoMedia
           && s != QMediaPlayer::LoadingMedia;
}

void TLogoForm::WaitWhilePlaying()
{
    const qint64 length = FPlayer->duration();
    const int limit = length > 0 ? int(std::min<qint64>(length, 600000)) + PlayGraceMs : UnknownLengthMs;
    WaitFor([this] { return !Playing() || FPlayer->error() != QMediaPlayer::NoError; }, limit);
}
