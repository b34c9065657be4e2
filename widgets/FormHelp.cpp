/*
 * Turns a topic or file name into a page address, checks that the address lies below an allowed
 * folder, and shows it in the one registered help window. Topic lookup feeds ShowHelpPage, which
 * places the window and hands the address to the viewer; clicked links join the same path at
 * Navigate. Pages and their pictures alike are read through ReadInside, so the folder check holds
 * for both. A TFormHelp must exist before the Show functions can show a page, as they don't create
 * one.
 */
#include "widgets/FormHelp.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"
#include "platform/ui/ChmFile.h"
#include "platform/ui/ShellOpen.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Returned by reference so that the constructor can register a window and the destructor can clear
// it.
TFormHelp *&HelpInstance()
{
    static TFormHelp *instance = nullptr;
    return instance;
}

const QString ChmScheme = QStringLiteral("chm");

// A compiled help file's address keeps the file's path followed by the path inside it:
// chm:/<folder>/<file>.chm/<inner path>, so relative links resolve inside the file.
bool SplitChmPath(const QString &path, QString &file, QString &inner)
{
    // For "/h/guide.chm/a/b.htm" the file is "/h/guide.chm" and the inner path "/a/b.htm": the 4
    // is the length of ".chm", and the slash stays with the inner part.
    const qsizetype at = path.indexOf(QLatin1String(".chm/"), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        file = path.left(at + 4);
        inner = path.mid(at + 4);
        return true;
    }
    if (path.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) {
        file = path;
        // An empty inner path makes ReadInside take the file's default topic.
        inner.clear();
        return true;
    }
    return false;
}

QUrl WithoutFragment(const QUrl &url) { return url.adjusted(QUrl::RemoveFragment); }

int ScreenWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

} // namespace

// --- The viewer ---------------------------------------------------------------------------

THelpViewer::THelpViewer(QWidget *parent) : QTextBrowser(parent)
{
    // With both switched off a click only emits anchorClicked, which leaves every routing decision
    // to HTMLViewerHotSpotClick.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

// Defined here because the header only declares TChmFile, and the unique_ptr needs the full type
// to delete it.
THelpViewer::~THelpViewer() = default;

void THelpViewer::SetRootFolder(const QString &folder)
{
    FRoot = IncludeTrailingSlash(folder);
}

void THelpViewer::SetDocumentFolders(const QStringList &folders)
{
    FDocumentFolders.clear();
    for (const QString &folder : folders)
        if (!folder.isEmpty() && folder != u"-")
            FDocumentFolders.append(IncludeTrailingSlash(folder));
}

// Returns the resolved path of an existing regular file below one of the allowed folders, or an
// empty string. Callers must go on with the returned path, since it is the one that was checked.
QString THelpViewer::InsideRoot(const QString &path) const
{
    // Links and ".." are resolved first, so nothing reached through them counts as inside.
    const QString target = QFileInfo(path).canonicalFilePath();
    // The canonical path of a missing file is empty, so missing files and folders both end here.
    if (target.isEmpty() || !QFileInfo(target).isFile())
        return QString();
    QStringList roots{FRoot};
    roots += FDocumentFolders;
    for (const QString &folder : roots) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The slash makes the prefix end at a folder name: without it the root "/h/help" would
        // also admit "/h/help2/x.htm".
        if (!root.isEmpty() && target.startsWith(IncludeTrailingSlash(root)))
            return target;
    }
    return QString();
}

// Keeps one compiled file open between calls, so the pages and pictures of one help file don't
// reopen it. The pointer stays owned by the viewer and is valid until a call succeeds in opening
// another path. A failed open keeps the earlier file.
TChmFile *THelpViewer::ChmFor(const QString &path) const
{
    if (FChm && FChm->Path() == path)
        return FChm.get();
    auto chm = std::make_unique<TChmFile>();
    if (!chm->Open(path))
        return nullptr;
    FChm = std::move(chm);
    return FChm.get();
}

QUrl THelpViewer::UrlForFile(const QString &path) const
{
    const QString inside = InsideRoot(path);
    if (inside.isEmpty())
        return QUrl();
    if (inside.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)) {
        const TChmFile *chm = ChmFor(inside);
        const QString topic = chm ? chm->DefaultTopic() : QString();
        if (topic.isEmpty())
            return QUrl();
        QUrl url;
        url.setScheme(ChmScheme);
        // SplitChmPath can take this address apart again only when the topic starts with a slash,
        // as in "/h/guide.chm" plus "/start.htm".
        url.setPath(inside + topic);
        return url;
    }
    return QUrl::fromLocalFile(inside);
}

QByteArray THelpViewer::ReadInside(const QUrl &url) const
{
    const QString scheme = url.scheme().toLower();
    if (scheme == ChmScheme) {
        QString file, inner;
        if (!SplitChmPath(url.path(), file, inner))
            return QByteArray();
        const QString inside = InsideRoot(file);
        const TChmFile *chm = inside.isEmpty() ? nullptr : ChmFor(inside);
        if (!chm)
            return QByteArray();
        return chm->Read(inner.isEmpty() ? chm->DefaultTopic() : inner);
    }
    // An address without a scheme is treated as a local path; any scheme other than "chm" and
    // "file" gives nothing.
    if (scheme != u"file" && !scheme.isEmpty())
        return QByteArray();
    const QString inside = InsideRoot(url.isLocalFile() ? url.toLocalFile() : url.path());
    if (inside.isEmpty())
        return QByteArray();
    QFile file(inside);
    // The size is tested before reading, so a file above 16 MB never gets into memory.
    if (file.size() > MaxPageSize || !file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray data = file.readAll();
    // A null array means failure to the callers, so an empty file has to become an empty array
    // that is not null.
    if (data.isNull())
        data = QByteArray("");
    return data;
}

// The browser asks here for the page itself and for what the page refers to. A relative name is
// resolved against the page shown, and a refused address gives an invalid QVariant. Only HTML
// resources count as pages loaded.
QVariant THelpViewer::loadResource(int type, const QUrl &name)
{
    const QUrl url = name.isRelative() ? source().resolved(name) : name;
    const QByteArray data = ReadInside(WithoutFragment(url));
    if (data.isNull())
        return QVariant();
    if (type == QTextDocument::HtmlResource)
        ++FPagesLoaded;
    return data;
}

bool THelpViewer::Navigate(const QUrl &url)
{
    // Reading once as a trial, before the history or the page is touched, is what leaves both
    // unchanged on failure. setSource then reads the page again through loadResource.
    if (ReadInside(WithoutFragment(url)).isNull())
        return false;
    const QUrl current = source();
    if (current.isValid() && !current.isEmpty()) {
        FHistory.push_back(current);
        // The page shown is not itself in the history. The 51st entry pushes out the oldest, so at
        // most 50 steps back remain.
        if (int(FHistory.size()) > MaxHistory)
            FHistory.pop_front();
    }
    setSource(url);
    return true;
}

bool THelpViewer::Back()
{
    if (FHistory.empty())
        return false;
    // The page being left is not stored anywhere, so there is no way forward again after a step
    // back.
    const QUrl previous = FHistory.back();
    FHistory.pop_back();
    setSource(previous);
    return true;
}

// --- The window ---------------------------------------------------------------------------

TFormHelp::TFormHelp(QWidget *owner, const QString &caption) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("FormHelp"));
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Quick topic") : caption);
    resize(374, 451);

    ToolPanel = new QWidget(this);
    ToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    ToolPanel->setFixedHeight(29);
    auto *tools = new QHBoxLayout(ToolPanel);
    tools->setContentsMargins(2, 2, 2, 2);
    SpeedButton1 = new QToolButton(ToolPanel);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    SpeedButton1->setAutoRaise(true);
    SBPrint = new QToolButton(ToolPanel);
    SBPrint->setObjectName(QStringLiteral("SBPrint"));
    SBPrint->setText(tr("Print"));
    SBPrint->setAutoRaise(true);
    tools->addWidget(SpeedButton1);
    tools->addWidget(SBPrint);
    tools->addStretch();

    HTMLViewer = new THelpViewer(this);
    HTMLViewer->setObjectName(QStringLiteral("HTMLViewer"));
    HTMLViewer->setFrameShape(QFrame::Box);
    // Base and text colours are fixed together, so pages stay black on white under a dark
    // application palette as well.
    QPalette palette = HTMLViewer->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    HTMLViewer->setPalette(palette);
    HTMLViewer->document()->setDefaultFont(QFont(QStringLiteral("Arial")));
    HTMLViewer->document()->setDefaultStyleSheet(QStringLiteral("pre, code, tt { font-family: \"Courier New\", monospace; }"));
    HTMLViewer->SetRootFolder(TessaroGlobals().Param.HelpFolder);
    // The viewer usually holds the focus, so the window has to filter its key events to see
    // Backspace first.
    HTMLViewer->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolPanel);
    layout->addWidget(HTMLViewer, 1);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFormHelp::ButtonStepBackClick);
    connect(SBPrint, &QToolButton::clicked, this, &TFormHelp::ButtonPrintClick);
    connect(HTMLViewer, &QTextBrowser::anchorClicked, this, [this](const QUrl &link) { HTMLViewerHotSpotClick(link); });

    // The first window alive is the registered one; a further window works on its own but is not
    // found by FormHelp().
    if (!HelpInstance())
        HelpInstance() = this;
}

TFormHelp::~TFormHelp()
{
    // Only the registered window clears the pointer, so destroying another one leaves the
    // registration intact.
    if (HelpInstance() == this)
        HelpInstance() = nullptr;
}

TFormHelp *FormHelp() { return HelpInstance(); }

// For a compiled file the result includes the inner path, such as "/h/guide.chm/start.htm".
// ShowHelpPage relies on that when it tests whether a page of the file is already shown.
QString TFormHelp::CurrentFile() const
{
    const QUrl source = WithoutFragment(HTMLViewer->source());
    if (source.scheme() == ChmScheme)
        return source.path();
    return source.isLocalFile() ? source.toLocalFile() : QString();
}

void TFormHelp::ButtonStepBackClick() { HTMLViewer->Back(); }

void TFormHelp::ButtonPrintClick()
{
    // The whole page on the default printer, 2 cm margins on every side.
    QPrinter printer(QPrinter::HighResolution);
    if (!printer.isValid()) {
        ShowMessage(tr("No printer is available."));
        return;
    }
    printer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    HTMLViewer->document()->print(&printer);
    if (printer.printerState() == QPrinter::Error)
        ShowMessage(tr("The help page could not be printed."));
}

// The desktop schemes are tested first, then a jump within the page, and only then is a page
// loaded. A refused link leaves the current page as it was.
THelpLinkRoute TFormHelp::HTMLViewerHotSpotClick(const QUrl &link)
{
    const QString text = link.toString().trimmed();
    const QString lower = text.toLower();
    if (lower.startsWith(u"http:") || lower.startsWith(u"https:") || lower.startsWith(u"mailto:")) {
        ShellOpen(text);
        return hlDesktop;
    }
    const QUrl target = link.isRelative() ? HTMLViewer->source().resolved(link) : link;
    // A link such as "#part2" on the page shown only scrolls: nothing is read and no history entry
    // is made.
    if (WithoutFragment(target) == WithoutFragment(HTMLViewer->source()) && !target.fragment().isEmpty()) {
        HTMLViewer->scrollToAnchor(target.fragment());
        return hlViewer;
    }
    return HTMLViewer->Navigate(target) ? hlViewer : hlRefused;
}

bool TFormHelp::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: Backspace belongs to the window (one page back on key up), not the viewer.
    if (watched == HTMLViewer && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        // Press and release are both swallowed, but only the release acts. Releases made by
        // auto-repeat are skipped, so holding the key down goes back a single page.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backspace) {
            if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
                ButtonStepBackClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFormHelp::keyReleaseEvent(QKeyEvent *event)
{
    // Serves Backspace when the focus is outside the viewer. The filter consumes the viewer's own
    // key events, so one press cannot step back twice.
    if (event->key() == Qt::Key_Backspace && !event->isAutoRepeat()) {
        ButtonStepBackClick();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TFormHelp::mousePressEvent(QMouseEvent *event)
{
    // The window follows the mouse when its body is dragged.
    if (event->button() != Qt::RightButton && windowHandle())
        windowHandle()->startSystemMove();
    QWidget::mousePressEvent(event);
}

// --- Lookup -------------------------------------------------------------------------------

bool HelpTopicsExist()
{
    return !FindFileCaseInsensitive(TessaroGlobals().Param.HelpFolder + QStringLiteral("topics.ini")).isEmpty();
}

namespace {

// The help file of a topic: with direct the file of that name, else the topic's entry of
// "topics.ini", else the editor's page.
QString TopicFile(const QString &topic, bool direct)
{
    // File names are appended directly, so HelpFolder must already end with a separator.
    const QString folder = TessaroGlobals().Param.HelpFolder;
    if (direct)
        return folder + topic.trimmed();
    const QString topics = FindFileCaseInsensitive(folder + QStringLiteral("topics.ini"));
    const QString notFound = QStringLiteral("NotFound");
    QString value = notFound;
    if (!topics.isEmpty())
        value = TIniFile(topics).ReadString(QStringLiteral("HELP TOPICS"), topic, notFound);
    // Only the part before the first semicolon names the file: "intro.htm;more" gives "intro.htm".
    // A missing "topics.ini" and an unlisted topic both leave the marker and so lead to the
    // editor's page.
    value = value.section(QLatin1Char(';'), 0, 0).trimmed();
    return value == notFound ? folder + QStringLiteral("formEditor.htm") : folder + PathFromIni(value);
}

// On a screen 1920 pixels wide the window spans 1415 to 1915, which leaves 5 pixels to the right
// edge.
QRect TopicPlace() { return QRect(ScreenWidth() - 505, 20, 500, 500); }

// Resolves the page first and touches the window only afterwards, so a missing or refused file
// leaves the window's place, page and visibility alone.
bool ShowHelpPage(const QString &path, const QRect &rectangle, bool takeFocus)
{
    TFormHelp *help = FormHelp();
    if (!help)
        return false;
    const QString found = FindFileCaseInsensitive(path);
    if (found.isEmpty() || !QFileInfo(found).isFile())
        return false;
    // The page already shown is not read again (a compiled help file counts as shown while
    // any of its pages is); a file outside the help folder or unreadable shows nothing.
    const QString canonical = QFileInfo(found).canonicalFilePath();
    const QString current = help->CurrentFile();
    // With "/h/guide.chm" asked for and "/h/guide.chm/start.htm" shown, the second test matches,
    // and the reader stays on the page reached inside the file.
    const bool shown = !current.isEmpty()
                       && (QString::compare(current, canonical, Qt::CaseInsensitive) == 0
                           || (canonical.endsWith(QLatin1String(".chm"), Qt::CaseInsensitive)
                               && current.startsWith(canonical + u'/', Qt::CaseInsensitive)));
    QUrl url;
    if (!shown) {
        url = help->HTMLViewer->UrlForFile(found);
        if (!url.isValid())
            return false;
    }
    help->setGeometry(rectangle);
    if (!shown)
        help->HTMLViewer->Navigate(url);
    help->QuickTopicShown = false;
    // Has to be set before the window is shown, because it decides whether showing activates it.
    // It is set on every call, since the same window serves both kinds of request.
    help->setAttribute(Qt::WA_ShowWithoutActivating, !takeFocus);
    if (help->isMinimized())
        help->showNormal();
    else if (help->isHidden())
        help->show();
    help->raise();
    if (takeFocus) {
        help->activateWindow();
        help->HTMLViewer->setFocus();
    }
    return true;
}

} // namespace

bool ShowHelpTopic(const QString &topic, bool direct)
{
    return FormHelp() && ShowHelpPage(TopicFile(topic, direct), TopicPlace(), true);
}

bool ShowHelpFile(const QString &path, const QRect &rectangle) { return ShowHelpPage(path, rectangle, true); }

void ShowQuickTopic(const QString &topic)
{
    // A quick topic accompanies the command that asked for it, so the command's window keeps
    // the focus (and the keyboard) while the page is shown.
    if (TessaroGlobals().Param.QuickTopic == 0 || !FormHelp())
        return;
    // The flag is set after the call because ShowHelpPage clears it for every page it shows.
    if (ShowHelpPage(TopicFile(topic, false), TopicPlace(), false))
        FormHelp()->QuickTopicShown = true;
}

void HideQuickTopic()
{
    if (TFormHelp *help = FormHelp(); help && help->QuickTopicShown)
        help->hide();
}

// Prefers the compiled "1_2_3.chm" over the page "1_2_3.htm" and uses up the option before looking
// for either, so a failed attempt is not repeated.
void ShowQuickStartHelp(QWidget *owner)
{
    Q_UNUSED(owner);
    TTessaroParam &param = TessaroGlobals().Param;
    if (param.QuickTopic == 0)
        return;
    param.QuickTopic = 0;  // at most once per run
    const QString folder = param.HelpFolder;
    const QString chm = FindFileCaseInsensitive(folder + QStringLiteral("1_2_3.chm"));
    const QString htm = FindFileCaseInsensitive(folder + QStringLiteral("1_2_3.htm"));
    const QRect place(ScreenWidth() - 385, 20, 380, 400);
    if (!chm.isEmpty()) {
        TFormHelp *help = FormHelp();
        // Asking for the address opens the compiled file as a trial. The viewer keeps it open, so
        // ShowHelpFile can use it again. Without a help window this test fails too, and the page
        // goes to the desktop.
        if (help && help->HTMLViewer->UrlForFile(chm).isValid()) {
            ShowHelpFile(chm, place);
            return;
        }
        // A compiled file that cannot be shown gives way to the page, opened by the desktop.
        if (!htm.isEmpty())
            ShellOpen(htm);
        return;
    }
    ShowHelpFile(folder + QStringLiteral("1_2_3.htm"), place);
}

// A null form gives 0, the same value as a rejected dialog.
int ShowFormModal(QDialog *form) { return form ? form->exec() : 0; }
