/*
 * Sends each question for the user to one current service and supplies two services that need no
 * window. The free functions go through DialogService(), which returns the service in GInstalled
 * or a built-in default. The scripted service records a question in FQuestions first, then
 * NextAnswer matches it with the front of FAnswers, so answers must be queued in the order the
 * questions will come. The flag and filter helpers keep no state.
 */
#include "platform/rt/DialogService.h"

#include <QFileInfo>
#include <QtGlobal>

namespace {

// Built on the first call, so a question asked while other globals are still being constructed
// finds a ready object.
TDefaultDialogService &DefaultService()
{
    static TDefaultDialogService service;
    return service;
}

// Null stands for the default service. The object is not deleted here, so it must outlive its
// installation.
TDialogService *GInstalled = nullptr;

const char *KindName(TScriptedDialogService::TKind kind)
{
    switch (kind) {
    case TScriptedDialogService::dkMessage: return "message box";
    case TScriptedDialogService::dkInput: return "input box";
    case TScriptedDialogService::dkOpenFile: return "open dialog";
    case TScriptedDialogService::dkSaveFile: return "save dialog";
    case TScriptedDialogService::dkFolder: return "folder dialog";
    case TScriptedDialogService::dkColor: return "colour dialog";
    }
    return "dialog";
}

} // namespace

QString FilterExtension(const QString &filter, int index)
{
    const QStringList parts = filter.split(u'|');
    // Descriptions sit at even positions and masks at odd ones: entry 2 of "PNG|*.png|All|*.*" has
    // its mask at 2*2-1 = 3. An index below 1 would give a negative position, hence the test
    // before parts is read.
    const qsizetype masks = 2 * qsizetype(index) - 1;
    if (index < 1 || masks >= parts.size())
        return QString();
    for (const QString &raw : parts[masks].split(u';', Qt::SkipEmptyParts)) {
        const QString mask = raw.trimmed();
        if (!mask.startsWith(QLatin1String("*.")))
            continue;
        // Everything after the leading "*." counts, so "*.tar.gz" gives "tar.gz". For "*.*" a bare
        // "*" remains, which the next test rejects, and the loop tries the next mask.
        const QString ext = mask.mid(2);
        if (!ext.isEmpty() && !ext.contains(u'*') && !ext.contains(u'?'))
            return ext;
    }
    return QString();
}

QString WithChosenTypeExtension(const QString &path, const TFileDialogRequest &request)
{
    // A dot anywhere in the last path component counts as an extension, so "v1.2" stays as it is;
    // dots in folder names do not count.
    if (path.isEmpty() || QFileInfo(path).fileName().contains(u'.'))
        return path;
    QString ext = FilterExtension(request.Filter, request.FilterIndex);
    if (ext.isEmpty())
        ext = request.DefaultExt;
    return ext.isEmpty() ? path : path + u'.' + ext;
}

std::vector<int> MessageBoxButtons(int flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    // Covers MB_OK and unknown sets, so the list is never empty; MessageBoxDefaultResult relies on
    // that when it calls front().
    default: return {IDOK};
    }
}

int MessageBoxDefaultResult(int flags)
{
    const std::vector<int> buttons = MessageBoxButtons(flags);
    // MB_YESNO | MB_DEFBUTTON2 is 0x104, which gives index 1 of {IDYES, IDNO}, so IDNO. A position
    // past the end of the set falls back to the first button.
    const size_t index = size_t((flags >> 8) & 0xF);
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxEscapeResult(int flags)
{
    switch (flags & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return 0;
    default: return IDCANCEL;
    }
}

QString TDialogService::InputBox(const QString &caption, const QString &prompt, const QString &def)
{
    QString value = def;
    return InputQuery(caption, prompt, value) ? value : def;
}

TDialogService &DialogService()
{
    return GInstalled ? *GInstalled : DefaultService();
}

TDialogService *SetDialogService(TDialogService *service)
{
    // Null here means the default was active. Passing that null back later restores it, which is
    // how nested TDialogServiceScope objects unwind.
    TDialogService *previous = GInstalled;
    GInstalled = service;
    return previous;
}

void ShowMessage(const QString &text)
{
    DialogService().MessageBox(text, QString(), MB_OK, MB_ICONNONE);
}

int MessageBox(const QString &text, const QString &title, int buttons, int icon)
{
    return DialogService().MessageBox(text, title, buttons, icon);
}

// --- TDefaultDialogService ---

int TDefaultDialogService::MessageBox(const QString &text, const QString &title, int buttons, int icon)
{
    // Both arguments are joined first, so the default button bits count in whichever one the
    // caller put them.
    const int result = MessageBoxDefaultResult(buttons | icon);
    qWarning("message box without a window [%s]: %s -> %d", qUtf8Printable(title), qUtf8Printable(text), result);
    return result;
}

bool TDefaultDialogService::InputQuery(const QString &caption, const QString &prompt, QString &)
{
    qWarning("input box without a window [%s]: %s -> cancelled", qUtf8Printable(caption), qUtf8Printable(prompt));
    return false;
}

QString TDefaultDialogService::OpenFileName(const TFileDialogRequest &request)
{
    qWarning("open dialog without a window: %s -> cancelled", qUtf8Printable(request.Title));
    return QString();
}

QString TDefaultDialogService::SaveFileName(TFileDialogRequest &request)
{
    qWarning("save dialog without a window: %s -> cancelled", qUtf8Printable(request.Title));
    return QString();
}

QString TDefaultDialogService::ChooseFolder(const QString &title, const QString &)
{
    qWarning("folder dialog without a window: %s -> cancelled", qUtf8Printable(title));
    return QString();
}

bool TDefaultDialogService::ChooseColor(QColor &)
{
    qWarning("colour dialog without a window -> cancelled");
    return false;
}

// --- TScriptedDialogService ---

void TScriptedDialogService::QueueAnswer(int messageBoxResult)
{
    FAnswers.push_back({dkMessage, true, messageBoxResult, {}, {}});
}

void TScriptedDialogService::QueueText(const QString &text)
{
    FAnswers.push_back({dkInput, true, 0, text, {}});
}

void TScriptedDialogService::QueueOpenFile(const QString &path)
{
    FAnswers.push_back({dkOpenFile, true, 0, path, {}});
}

void TScriptedDialogService::QueueSaveFile(const QString &path, int filterIndex)
{
    // The Result field carries the file type here: SaveFileName takes a value above 0 as the new
    // FilterIndex, and 0 keeps the request's own.
    FAnswers.push_back({dkSaveFile, true, filterIndex, path, {}});
}

void TScriptedDialogService::QueueFolder(const QString &path)
{
    FAnswers.push_back({dkFolder, true, 0, path, {}});
}

void TScriptedDialogService::QueueColor(const QColor &color)
{
    FAnswers.push_back({dkColor, true, 0, {}, color});
}

void TScriptedDialogService::QueueCancel(TKind kind)
{
    // MessageBox returns Result without looking at Accepted, so a cancelled message box has to
    // carry IDCANCEL itself. For the other kinds the false flag is enough.
    FAnswers.push_back({kind, false, kind == dkMessage ? IDCANCEL : 0, {}, {}});
}

void TScriptedDialogService::Clear()
{
    FAnswers.clear();
    FQuestions.clear();
}

void TScriptedDialogService::SetUnexpectedHandler(std::function<void(const QString &)> handler)
{
    FUnexpected = std::move(handler);
}

bool TScriptedDialogService::NextAnswer(TKind kind, const QString &what, TAnswer &answer)
{
    // An answer of the wrong kind stays at the front of the queue, so a later question of its kind
    // can still take it.
    QString problem;
    if (FAnswers.empty())
        problem = QStringLiteral("unexpected %1 (no answer queued): %2").arg(QLatin1String(KindName(kind)), what);
    else if (FAnswers.front().Kind != kind)
        problem = QStringLiteral("%1 asked while the next queued answer is for a %2: %3")
                      .arg(QLatin1String(KindName(kind)), QLatin1String(KindName(FAnswers.front().Kind)), what);
    if (problem.isEmpty()) {
        answer = FAnswers.front();
        FAnswers.pop_front();
        return true;
    }
    // With a handler set, the false return tells the caller to use its own fallback: the default
    // button or a cancelled dialog.
    if (!FUnexpected)
        throw EUnexpectedDialog(problem.toStdString());
    FUnexpected(problem);
    return false;
}

int TScriptedDialogService::MessageBox(const QString &text, const QString &title, int buttons, int icon)
{
    const int flags = buttons | icon;
    // Recorded before the answer is fetched, so Questions() also shows a question that ended in an
    // exception.
    FQuestions.push_back({dkMessage, text, title, flags & 0xF, flags & 0xF0, flags});
    TAnswer answer;
    if (!NextAnswer(dkMessage, text, answer))
        return MessageBoxDefaultResult(flags);
    return answer.Result;
}

bool TScriptedDialogService::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    FQuestions.push_back({dkInput, prompt, caption, 0, 0, 0});
    TAnswer answer;
    if (!NextAnswer(dkInput, prompt, answer) || !answer.Accepted)
        return false;
    value = answer.Text;
    return true;
}

QString TScriptedDialogService::OpenFileName(const TFileDialogRequest &request)
{
    return AnswerWithText(dkOpenFile, request.Title, request.Filter);
}

QString TScriptedDialogService::SaveFileName(TFileDialogRequest &request)
{
    FQuestions.push_back({dkSaveFile, request.Title, request.Filter, 0, 0, 0});
    TAnswer answer;
    if (!NextAnswer(dkSaveFile, request.Title, answer) || !answer.Accepted)
        return QString();
    // Must come before the extension is added, which reads FilterIndex: "shot" queued with type 2
    // of "PNG|*.png|BMP|*.bmp" becomes "shot.bmp".
    if (answer.Result > 0)
        request.FilterIndex = answer.Result;
    return WithChosenTypeExtension(answer.Text, request);
}

QString TScriptedDialogService::ChooseFolder(const QString &title, const QString &folder)
{
    return AnswerWithText(dkFolder, title, folder);
}

// Records a file or folder question and returns its queued path, empty when cancelled.
QString TScriptedDialogService::AnswerWithText(TKind kind, const QString &title, const QString &detail)
{
    // The dialog title goes into the question's Text, and the filter or starting folder into its
    // Title.
    FQuestions.push_back({kind, title, detail, 0, 0, 0});
    TAnswer answer;
    if (!NextAnswer(kind, title, answer) || !answer.Accepted)
        return QString();
    return answer.Text;
}

bool TScriptedDialogService::ChooseColor(QColor &color)
{
    FQuestions.push_back({dkColor, QString(), QString(), 0, 0, 0});
    TAnswer answer;
    if (!NextAnswer(dkColor, QStringLiteral("colour"), answer) || !answer.Accepted)
        return false;
    color = answer.Color;
    return true;
}
