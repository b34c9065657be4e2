#pragma once
// The one way model code asks the user something: message boxes, input boxes and the common
// file, folder and colour dialogs. platform/ui installs the Qt implementation at start-up;
// tests install a TScriptedDialogService so no test ever waits for a window.
#include <QColor>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>
#include <vector>

// Button sets (the low four bits of the flags).
constexpr int MB_OK = 0x0;
constexpr int MB_OKCANCEL = 0x1;
constexpr int MB_ABORTRETRYIGNORE = 0x2;
constexpr int MB_YESNOCANCEL = 0x3;
constexpr int MB_YESNO = 0x4;
constexpr int MB_RETRYCANCEL = 0x5;
// Icons (may be passed in the icon argument or or-ed into the buttons argument).
constexpr int MB_ICONNONE = 0x00;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONSTOP = MB_ICONERROR;
constexpr int MB_ICONHAND = MB_ICONERROR;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_ICONASTERISK = MB_ICONINFORMATION;
// Default button (first unless given).
constexpr int MB_DEFBUTTON1 = 0x000;
constexpr int MB_DEFBUTTON2 = 0x100;
constexpr int MB_DEFBUTTON3 = 0x200;
// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The buttons of a set in display order, e.g. MB_YESNOCANCEL -> {IDYES, IDNO, IDCANCEL}.
std::vector<int> MessageBoxButtons(int flags);
// The result the default button gives (MB_DEFBUTTONn picks the n-th button of the set).
int MessageBoxDefaultResult(int flags);
// The result of closing the box with Escape or the title bar: Cancel when the set has it,
// No for Yes/No, OK for OK alone, else 0 (the box cannot be dismissed).
int MessageBoxEscapeResult(int flags);

// A file dialog's request. Filter in the platform form "Description|*.a;*.b|All files|*.*".
struct TFileDialogRequest {
    QString Title;
    QString Folder;          // initial folder
    QString FileName;        // initial name
    QString Filter;
    int FilterIndex = 1;     // 1-based; a save dialog leaves the file type the user chose here
    // Without the dot; added when the user types a name without one and the chosen file type
    // names no extension of its own ("*.*").
    QString DefaultExt;
    bool OverwritePrompt = true;  // save dialogs
    // Save dialogs: called when the user picks another file type (1-based) with the name in the
    // name box; a non-empty result replaces that name.
    std::function<QString(int filterIndex, const QString &name)> TypeChanged;
};

// The first extension (without the dot) that entry index (1-based) of a platform filter names:
// "png" for "PNG|*.png;*.PNG"; empty for "*.*", "*" or an index out of range.
QString FilterExtension(const QString &filter, int index);
// What a save dialog returns for the name typed: unchanged when it has an extension, else with
// the extension of the chosen file type, or with DefaultExt when that type names none.
QString WithChosenTypeExtension(const QString &path, const TFileDialogRequest &request);

class TDialogService {
public:
    virtual ~TDialogService() = default;

    // text, title (empty = no title), buttons | icon | default button; returns IDOK...IDNO.
    virtual int MessageBox(const QString &text, const QString &title, int buttons = MB_OK,
                           int icon = MB_ICONNONE) = 0;
    // True with value set when confirmed; false (value unchanged) when cancelled.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value) = 0;
    // Chosen path, or empty when cancelled. The save dialog also leaves the chosen file type in
    // request.FilterIndex, and gives a name typed without extension the one of that type.
    virtual QString OpenFileName(const TFileDialogRequest &request) = 0;
    virtual QString SaveFileName(TFileDialogRequest &request) = 0;
    virtual QString ChooseFolder(const QString &title, const QString &folder) = 0;
    // True with color set when chosen; false (color unchanged) when cancelled.
    virtual bool ChooseColor(QColor &color) = 0;

    // The text typed, or def when cancelled.
    QString InputBox(const QString &caption, const QString &prompt, const QString &def);
};

// The installed service. Before anything is installed: TDefaultDialogService.
TDialogService &DialogService();
// Installs a service (borrowed; nullptr reinstalls the default). Returns the previous one.
TDialogService *SetDialogService(TDialogService *service);

// Shorthands over DialogService().
void ShowMessage(const QString &text);
int MessageBox(const QString &text, const QString &title, int buttons = MB_OK, int icon = MB_ICONNONE);

// Used where no window can be shown (before the UI starts, tools, tests that forgot to
// script): logs the question to stderr and answers as if the user pressed Enter on the
// default button; input boxes and file, folder and colour dialogs count as cancelled.
class TDefaultDialogService : public TDialogService {
public:
    int MessageBox(const QString &text, const QString &title, int buttons, int icon) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const TFileDialogRequest &request) override;
    QString SaveFileName(TFileDialogRequest &request) override;
    QString ChooseFolder(const QString &title, const QString &folder) override;
    bool ChooseColor(QColor &color) override;
};

// A question the scripted service was asked more often than it had answers for, or with an
// answer of the wrong kind queued.
class EUnexpectedDialog : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Test double: answers from a queue and records every question.
class TScriptedDialogService : public TDialogService {
public:
    enum TKind { dkMessage, dkInput, dkOpenFile, dkSaveFile, dkFolder, dkColor };
    struct TQuestion {
        TKind Kind;
        QString Text;     // message text, input prompt, or dialog title
        QString Title;    // message title or input caption
        int Buttons = 0;  // button set (flags & 0xF)
        int Icon = 0;     // flags & 0xF0
        int Flags = 0;    // everything as passed
    };

    // Answers, consumed in order. A cancelled dialog: QueueCancel(kind).
    void QueueAnswer(int messageBoxResult);
    void QueueText(const QString &text);          // input box confirmed with this text
    void QueueOpenFile(const QString &path);
    // A save dialog confirmed with this name typed; filterIndex > 0: with that file type chosen.
    void QueueSaveFile(const QString &path, int filterIndex = 0);
    void QueueFolder(const QString &path);
    void QueueColor(const QColor &color);
    void QueueCancel(TKind kind);

    const std::vector<TQuestion> &Questions() const { return FQuestions; }
    int PendingAnswers() const { return int(FAnswers.size()); }
    void Clear();

    // By default an unexpected question throws EUnexpectedDialog; a test may instead collect
    // them (the question is then answered like TDefaultDialogService would).
    void SetUnexpectedHandler(std::function<void(const QString &)> handler);

    int MessageBox(const QString &text, const QString &title, int buttons, int icon) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value) override;
    QString OpenFileName(const TFileDialogRequest &request) override;
    QString SaveFileName(TFileDialogRequest &request) override;
    QString ChooseFolder(const QString &title, const QString &folder) override;
    bool ChooseColor(QColor &color) override;

private:
    struct TAnswer {
        TKind Kind;
        bool Accepted = true;
        int Result = 0;
        QString Text;
        QColor Color;
    };
    // Pops the next answer for a question of this kind; false when there is none (reported).
    bool NextAnswer(TKind kind, const QString &what, TAnswer &answer);
    QString AnswerWithText(TKind kind, const QString &title, const QString &detail);

    std::deque<TAnswer> FAnswers;
    std::vector<TQuestion> FQuestions;
    std::function<void(const QString &)> FUnexpected;
};

// Installs a service for the lifetime of the object and puts the previous one back.
class TDialogServiceScope {
public:
    explicit TDialogServiceScope(TDialogService &service) : FPrevious(SetDialogService(&service)) {}
    ~TDialogServiceScope() { SetDialogService(FPrevious); }
    TDialogServiceScope(const TDialogServiceScope &) = delete;
    TDialogServiceScope &operator=(const TDialogServiceScope &) = delete;

private:
    TDialogService *FPrevious;
};
