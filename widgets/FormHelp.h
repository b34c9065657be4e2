#pragma once
// The program-wide help window: help pages of the help folder (HTML, or the pages inside a
// compiled help file) looked up by topic in "topics.ini", the quick-start help once per run,
// and the wrapper through which modal dialogs are shown.
//
// The viewer reads only from below the help folder. Links that start with "http:", "https:"
// or "mailto:" are opened by the desktop; every other link is followed inside the viewer, and
// only when its target lies below the help folder.
#include <QRect>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

#include <deque>
#include <memory>

class QDialog;
class QToolButton;
class TChmFile;

// The viewer of the help window.
class THelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    static constexpr int MaxHistory = 50;
    static constexpr qint64 MaxPageSize = 16 * 1024 * 1024;

    explicit THelpViewer(QWidget *parent = nullptr);
    ~THelpViewer() override;

    // The folder below which pages, pictures and compiled help files are read.
    void SetRootFolder(const QString &folder);
    QString RootFolder() const { return FRoot; }
    // Further folders whose pages may be shown (the folders of designs, whose accompanying
    // documents the help window shows); empty entries and "-" are left out.
    void SetDocumentFolders(const QStringList &folders);

    // The address of a help file: a local file URL for a page, the opening page inside a
    // compiled help file (".chm") for one. Invalid when the file is outside the root folder,
    // missing or unreadable.
    QUrl UrlForFile(const QString &path) const;
    // The bytes at an address below the root folder; a null array when there are none.
    QByteArray ReadInside(const QUrl &url) const;

    // Shows the address when it can be read, remembering the page shown before; false (and the
    // page unchanged) when it cannot.
    bool Navigate(const QUrl &url);
    // One page back; false when the history is empty.
    bool Back();
    int HistoryCount() const { return int(FHistory.size()); }
    // How many pages were read since the viewer was made (a page shown again is read again).
    int PagesLoaded() const { return FPagesLoaded; }

    QVariant loadResource(int type, const QUrl &name) override;

private:
    QString InsideRoot(const QString &path) const;
    TChmFile *ChmFor(const QString &path) const;

    QString FRoot;
    QStringList FDocumentFolders;
    std::deque<QUrl> FHistory;
    int FPagesLoaded = 0;
    mutable std::unique_ptr<TChmFile> FChm;
};

enum THelpLinkRoute { hlDesktop, hlViewer, hlRefused };

class TFormHelp : public QWidget {
    Q_OBJECT
public:
    // Hidden at creation; becomes the program-wide help window while it lives.
    explicit TFormHelp(QWidget *owner = nullptr, const QString &caption = QString());
    ~TFormHelp() override;

    QWidget *ToolPanel = nullptr;
    QToolButton *SpeedButton1 = nullptr;  // one page back
    QToolButton *SBPrint = nullptr;
    THelpViewer *HTMLViewer = nullptr;

    void ButtonStepBackClick();
    void ButtonPrintClick();
    // Routes a link the user clicked: to the desktop, into the viewer, or nowhere.
    THelpLinkRoute HTMLViewerHotSpotClick(const QUrl &link);

    // The file the viewer shows now (empty when none).
    QString CurrentFile() const;

    // The page shown is a quick topic, put away again by the next press in an edit window;
    // any other page shown clears it.
    bool QuickTopicShown = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// The help window, or nullptr when there is none.
TFormHelp *FormHelp();

// Shows the page of a topic of "topics.ini" (or, with direct, the help file of that name) at
// the right edge of the screen; a topic that is not listed shows "formEditor.htm". True when
// the page is shown.
bool ShowHelpTopic(const QString &topic, bool direct = false);
// Shows a help file in the help window at the rectangle; nothing when the file is missing.
// The page already shown is not read again. True when the page is shown.
bool ShowHelpFile(const QString &path, const QRect &rectangle);
// The commands' short help: the page of a topic, shown like ShowHelpTopic but leaving the
// focus where it is, while the quick-topic option is on; nothing while it is off.
void ShowQuickTopic(const QString &topic);
// Hides the help window when the page it shows is a quick topic.
void HideQuickTopic();
// The quick-start help, at most once per run and only when the quick-start option is on.
void ShowQuickStartHelp(QWidget *owner = nullptr);
// True when the help folder holds "topics.ini" (the F1 handlers test it first).
bool HelpTopicsExist();
// Shows a dialog modally and returns its result.
int ShowFormModal(QDialog *form);
