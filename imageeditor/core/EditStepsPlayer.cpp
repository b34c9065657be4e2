/*
 * Plays a file of edit steps on an editor without a window, one section after another, and stops
 * at the first step that cannot be carried out. A section becomes a script step, a run of a table
 * action, or a tool step that sets tool values and then replays mouse and key events through the
 * document's own routing. Questions raised meanwhile are answered from a queue filled from the
 * section, and one without a usable answer is thrown as an exception that ends the step. The
 * chosen tool, the held mouse buttons and the edits carry over from step to step, so the order of
 * the sections matters. A text report of the document's size, view and layers lets the outcome be
 * compared.
 */
#include "imageeditor/core/EditStepsPlayer.h"

#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/CoreFunctions.h"
#include "imageeditor/core/SelectionObject.h"
#include "imageeditor/core/TextDrawObject.h"
#include "imageeditor/core/TextParamRecord.h"
#include "imageeditor/core/ToolFields.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// A question or dialog a step raised without an answer queued for it.
struct EUnanswered {
    // Becomes the end of the error text: Play puts the section's name before it, ResolvePending
    // the words "pending edit".
    QString Reason;
};

// Answers the questions of the steps from their queue. A message with an OK button alone is
// no question: it is answered OK (taking a queued "ok" when one is next).
class TAnswerService : public TDialogService {
public:
    // Works on the player's own queue by reference, so answers a step did not take are still there
    // when the service is gone.
    explicit TAnswerService(QStringList &Answers) : FAnswers(Answers), FScope(*this) {}

    int MessageBox(const QString &Text, const QString &, int Buttons, int) override
    {
        // The low four bits of the flags hold the button set; icon and default button lie above
        // them and must not disturb the comparison.
        if ((Buttons & 0xF) == MB_OK) {
            if (!FAnswers.isEmpty() && FAnswers.first() == QLatin1String("ok"))
                FAnswers.removeFirst();
            return IDOK;
        }
        const QString Answer = Take(Text);
        // ReadAnswers lets four words through, so the last case stands for "cancel".
        const int Result = Answer == QLatin1String("ok")    ? IDOK
                           : Answer == QLatin1String("yes") ? IDYES
                           : Answer == QLatin1String("no")  ? IDNO
                                                            : IDCANCEL;
        // An answer must be one of the buttons shown: "yes" to a question with OK and Cancel gives
        // IDYES, which is not offered, and the step ends with an error instead of returning a
        // result its code does not expect.
        const std::vector<int> Offered = MessageBoxButtons(Buttons);
        if (std::find(Offered.begin(), Offered.end(), Result) == Offered.end())
            throw EUnanswered{QStringLiteral("the answer \"%1\" is not a button of the question \"%2\"").arg(Answer, Text)};
        return Result;
    }
    // The text parameter is left untouched, so accepting keeps whatever the caller put in as the
    // default. An answer other than "cancel" accepts.
    bool InputQuery(const QString &, const QString &Prompt, QString &) override
    {
        return Take(Prompt) != QLatin1String("cancel");
    }
    QString OpenFileName(const TFileDialogRequest &Request) override { return CancelOnly(Request.Title); }
    QString SaveFileName(TFileDialogRequest &Request) override { return CancelOnly(Request.Title); }
    QString ChooseFolder(const QString &Title, const QString &) override { return CancelOnly(Title); }
    // Accepting likewise leaves the caller's colour as it was.
    bool ChooseColor(QColor &) override { return Take(QStringLiteral("colour")) != QLatin1String("cancel"); }

private:
    // Takes the answers in the order they were written. On an empty queue the exception leaves
    // through the code that asked, up to Play or ResolvePending.
    QString Take(const QString &Question)
    {
        if (FAnswers.isEmpty())
            throw EUnanswered{QStringLiteral("the question \"%1\" has no answer").arg(Question)};
        return FAnswers.takeFirst();
    }
    // A file or folder dialog can only be cancelled: no file name can be answered.
    QString CancelOnly(const QString &Title)
    {
        if (Take(Title) != QLatin1String("cancel"))
            throw EUnanswered{QStringLiteral("the dialog \"%1\" can only be answered with cancel").arg(Title)};
        // The empty name is what tells the caller that the dialog was cancelled.
        return QString();
    }

    QStringList &FAnswers;
    TDialogServiceScope FScope;   // this service answers while the steps play
};

// Replaces the queue with the section's answers, so leftovers of the step before cannot answer
// this one. "Yes, Cancel" gives "yes" and "cancel"; a missing or blank entry gives an empty queue
// and succeeds. An empty piece, as in "ok,,yes", is a bad answer.
bool ReadAnswers(const TIniFile &Steps, const QString &Section, QStringList &Answers, QString &Error)
{
    Answers.clear();
    const QString Text = Steps.ReadString(Section, QStringLiteral("Answer")).trimmed().toLower();
    if (Text.isEmpty())
        return true;
    for (const QString &A : Text.split(u',')) {
        const QString Answer = A.trimmed();
        if (Answer != QLatin1String("ok") && Answer != QLatin1String("yes") && Answer != QLatin1String("no") &&
            Answer != QLatin1String("cancel")) {
            Error = QStringLiteral("bad answer \"%1\"").arg(Answer);
            return false;
        }
        Answers << Answer;
    }
    return true;
}

// Image points far outside any picture are kept far outside, without overflowing the view's
// arithmetic.
constexpr int MaxEventCoordinate = 1 << 24;

// One parsed event. Point is in image coordinates and is turned into a client point when the event
// is played; Key counts for evKey, Right for the mouse kinds.
struct TEvent {
    enum TKind { evDown, evMove, evUp, evKey } Kind = evMove;
    QPoint Point;
    quint16 Key = 0;
    bool Right = false;
    TShiftState Modifiers = 0;
};

// Reads one event, ignoring case: "down 10 20 shift right" gives evDown at (10, 20) with Right and
// ssShift set, "key left ctrl" gives VK_LEFT with ssCtrl. On failure Event may be partly filled
// and must not be used.
bool ParseEvent(const QString &Text, TEvent &Event, QString &Error)
{
    static const QRegularExpression Space(QStringLiteral("\\s+"));
    const QStringList Words = Text.trimmed().split(Space, Qt::SkipEmptyParts);
    // Returns false so that each failure can set the message and leave in one statement.
    auto Bad = [&](const QString &Why) {
        Error = QStringLiteral("bad event \"%1\": %2").arg(Text.trimmed(), Why);
        return false;
    };
    if (Words.isEmpty())
        return Bad(QStringLiteral("empty"));
    const QString Verb = Words[0].toLower();
    int Next = 1;
    if (Verb == QLatin1String("key")) {
        Event.Kind = TEvent::evKey;
        if (Words.size() < 2)
            return Bad(QStringLiteral("no key"));
        const QString Name = Words[1].toLower();
        const struct {
            const char *Name;
            quint16 Key;
        } Keys[] = {{"left", VK_LEFT}, {"right", VK_RIGHT}, {"up", VK_UP}, {"down", VK_DOWN}, {"enter", 13}, {"esc", 27}};
        const auto *K = std::find_if(std::begin(Keys), std::end(Keys), [&](const auto &E) { return Name == QLatin1String(E.Name); });
        if (K == std::end(Keys))
            return Bad(QStringLiteral("unknown key"));
        Event.Key = K->Key;
        Next = 2;
    } else {
        if (Verb == QLatin1String("down"))
            Event.Kind = TEvent::evDown;
        else if (Verb == QLatin1String("move"))
            Event.Kind = TEvent::evMove;
        else if (Verb == QLatin1String("up"))
            Event.Kind = TEvent::evUp;
        else
            return Bad(QStringLiteral("unknown event"));
        int X = 0, Y = 0;
        if (Words.size() < 3 || !TryStrToInt(Words[1], X) || !TryStrToInt(Words[2], Y))
            return Bad(QStringLiteral("X and Y must be numbers"));
        // The limit is 16777216 either way: "move 20000000 5" is played at (16777216, 5).
        Event.Point = QPoint(std::clamp(X, -MaxEventCoordinate, MaxEventCoordinate),
                             std::clamp(Y, -MaxEventCoordinate, MaxEventCoordinate));
        Next = 3;
    }
    // Next is the first word after the fixed part: 2 after a key's name, 3 after X and Y.
    for (int I = Next; I < Words.size(); ++I) {
        const QString W = Words[I].toLower();
        // For a key event "right" is a key name in second place; as a modifier it is refused like
        // an unknown word.
        if (W == QLatin1String("right") && Event.Kind != TEvent::evKey)
            Event.Right = true;
        else if (W == QLatin1String("shift"))
            Event.Modifiers |= ssShift;
        else if (W == QLatin1String("ctrl"))
            Event.Modifiers |= ssCtrl;
        else if (W == QLatin1String("alt"))
            Event.Modifiers |= ssAlt;
        else
            return Bad(QStringLiteral("unknown modifier \"%1\"").arg(Words[I]));
    }
    return true;
}

// Tells the names the player itself reads in a tool step from the rest, which are values for the
// tool or the text layer.
bool IsStepKey(const QString &Key)
{
    return Key.compare(QLatin1String("Tool"), Qt::CaseInsensitive) == 0 ||
           Key.compare(QLatin1String("Events"), Qt::CaseInsensitive) == 0 ||
           Key.compare(QLatin1String("Answer"), Qt::CaseInsensitive) == 0;
}

} // namespace

TEditStepsPlayer::TEditStepsPlayer(TWindowlessEditor &Editor) : FEditor(Editor) {}

// Appends one result for each step played. When a step fails, the results and edits of the steps
// before it remain, and Error names the section.
bool TEditStepsPlayer::Play(const TIniFile &Steps, std::vector<TEditStepResult> &Results, QString &Error)
{
    QStringList Sections;
    Steps.ReadSections(Sections);
    for (const QString &Section : Sections) {
        if (Section.compare(QLatin1String("Action"), Qt::CaseInsensitive) == 0)
            continue;
        QString Reason;
        if (!ReadAnswers(Steps, Section, FAnswers, Reason)) {
            Error = QStringLiteral("%1: %2").arg(Section, Reason);
            return false;
        }
        // Takes out statuses from before the step, so that the first one found afterwards belongs
        // to the step.
        if (TWindowlessDocument *Document = FEditor.Document())
            Document->TakeStatuses();
        bool Played = false;
        // The service lives inside the try block, so it is gone again before the outcome is looked
        // at. If a question throws, the assignment to Played does not happen; it stays false and
        // the step is reported as failed.
        try {
            const TAnswerService Answers(FAnswers);
            Played = PlayStep(Steps, Section, Reason);
        } catch (const EUnanswered &Unanswered) {
            Reason = Unanswered.Reason;
        }
        if (!Played) {
            Error = QStringLiteral("%1: %2").arg(Section, Reason);
            return false;
        }
        TEditStepResult Result;
        Result.Section = Section;
        // The document is asked for again, since a step may leave none open; the result then keeps
        // its default status and history index.
        if (TWindowlessDocument *Document = FEditor.Document()) {
            const std::vector<int> Statuses = Document->TakeStatuses();
            // When a step raised several statuses, the first one counts.
            if (!Statuses.empty())
                Result.Status = Statuses.front();
            Result.HistoryIndex = Document->HistoryIndex();
        }
        Results.push_back(Result);
    }
    return true;
}

// Reads no section: questions are answered from what the last section left in the queue, and with
// nothing left a real question ends in an error.
bool TEditStepsPlayer::ResolvePending(QString &Error)
{
    try {
        const TAnswerService Answers(FAnswers);
        FEditor.Runner().ResolvePending();
    } catch (const EUnanswered &Unanswered) {
        Error = QStringLiteral("pending edit: %1").arg(Unanswered.Reason);
        return false;
    }
    return true;
}

// Chooses the kind of step by the names present, in a fixed order: a section with both ActionName
// and Run is played as a script step. The check for a document comes first because the methods
// called from here dereference it without asking again.
bool TEditStepsPlayer::PlayStep(const TIniFile &Steps, const QString &Section, QString &Error)
{
    if (!FEditor.Document()) {
        Error = QStringLiteral("no document is open");
        return false;
    }
    if (Steps.ValueExists(Section, QStringLiteral("ActionName")) || Steps.ValueExists(Section, QStringLiteral("ActionType")))
        return PlayScriptStep(Steps, Section, Error);
    if (Steps.ValueExists(Section, QStringLiteral("Run"))) {
        QStringList Keys;
        Steps.ReadSection(Section, Keys);
        // Other names are refused before the action runs, so a misspelt "Answer" is reported and
        // not silently passed over.
        for (const QString &Key : Keys)
            if (Key.compare(QLatin1String("Run"), Qt::CaseInsensitive) != 0 &&
                Key.compare(QLatin1String("Answer"), Qt::CaseInsensitive) != 0) {
                Error = QStringLiteral("unknown name \"%1\" in a Run step").arg(Key);
                return false;
            }
        return PlayTableAction(Steps.ReadString(Section, QStringLiteral("Run")).trimmed(), Error);
    }
    return PlayToolStep(Steps, Section, Error);
}

// A step that cannot be loaded fails before it has touched the document. The runner gets a
// reference; the object stays owned here and is destroyed on return.
bool TEditStepsPlayer::PlayScriptStep(const TIniFile &Steps, const QString &Section, QString &Error)
{
    std::unique_ptr<TActionObject> Step;
    QString Detail;
    const TScriptStepResult Loaded = LoadScriptStep(Steps, Section, FEditor.Context(), Step, &Detail);
    if (Loaded != ssrOk) {
        Error = ScriptStepResultText(Loaded, Section, Detail);
        return false;
    }
    Step->isActionRun = true;
    FEditor.Runner().RunScriptStep(*Step);
    return true;
}

// Serves Run steps and the Tool entry of tool steps alike. A name must be in the action table and
// enabled at this moment, so what earlier steps did can decide whether it may run.
bool TEditStepsPlayer::PlayTableAction(const QString &Name, QString &Error)
{
    const TEditorActionDef *Def = FindEditorAction(Name);
    if (!Def) {
        Error = QStringLiteral("unknown action \"%1\"").arg(Name);
        return false;
    }
    if (!FEditor.States().IsEnabled(Name)) {
        Error = QStringLiteral("the action \"%1\" is disabled").arg(Name);
        return false;
    }
    TCommandRunner &Runner = FEditor.Runner();
    TWindowlessDocument &Document = *FEditor.Document();
    // Kinds that run something return from within the switch; the kinds that break out reach the
    // error at the end.
    switch (Def->Run) {
    case arCommand: Runner.RunNonMouseAction(QLatin1String(Def->ClassName)); return true;
    case arTool:
        if (!Runner.ChooseTool(Name, Document.Selection ? Document.Selection->Index : 0)) {
            Error = QStringLiteral("the tool of \"%1\" cannot be chosen").arg(Name);
            return false;
        }
        return true;
    case arOwn:
        // RunZoomCommand both tests and acts: true means that the name was a zoom command and has
        // been carried out, so its branch is empty. A name that matches nothing here is reported
        // as needing the window.
        if (Name == QLatin1String("ActionUndoStep")) {
            Document.UndoStep();
        } else if (Name == QLatin1String("ActionRedoStep")) {
            Document.RedoStep();
        } else if (Runner.RunZoomCommand(Name)) {
        } else if (Name == QLatin1String("ActionFreeTransform")) {
            Runner.StartFreeTransform();
        } else if (Name == QLatin1String("ActionSelectAll")) {
            Runner.RunSelectionCommand(TCommandRunner::scSelectAll);
        } else if (Name == QLatin1String("ActionDeselect")) {
            Runner.RunSelectionCommand(TCommandRunner::scDeselect);
        } else if (Name == QLatin1String("ActionInverse")) {
            Runner.RunSelectionCommand(TCommandRunner::scInverse);
        } else {
            Error = QStringLiteral("the action \"%1\" needs the editor's window").arg(Name);
            return false;
        }
        return true;
    case arParent:
    case arUnderConstruction: break;
    }
    Error = QStringLiteral("the action \"%1\" runs nothing").arg(Name);
    return false;
}

// Without a Tool entry the step goes on with the tool already chosen, so a gesture can be spread
// over several steps. Values are set before the events are played, because the gesture is to work
// with them.
bool TEditStepsPlayer::PlayToolStep(const TIniFile &Steps, const QString &Section, QString &Error)
{
    const QString ToolAction = Steps.ReadString(Section, QStringLiteral("Tool")).trimmed();
    if (!ToolAction.isEmpty()) {
        const TEditorActionDef *Def = FindEditorAction(ToolAction);
        // Other kinds of action are refused here even though a Run step could play them, for
        // example ActionUndoStep.
        if (!Def || Def->Run != arTool) {
            Error = QStringLiteral("unknown tool action \"%1\"").arg(ToolAction);
            return false;
        }
        if (!PlayTableAction(ToolAction, Error))
            return false;
    } else if (!Steps.ValueExists(Section, QStringLiteral("Events"))) {
        // A step with neither Tool nor Events is still valid when it sets values; one that is
        // empty or holds an Answer alone is refused.
        QStringList Keys;
        Steps.ReadSection(Section, Keys);
        if (Keys.isEmpty() || (Keys.size() == 1 && Keys[0].compare(QLatin1String("Answer"), Qt::CaseInsensitive) == 0)) {
            Error = QStringLiteral("the step names no action, tool or events");
            return false;
        }
    }
    TWindowlessDocument &Document = *FEditor.Document();
    // Read after the Tool entry was played, since that may have changed the current tool.
    TMouseAction *Tool = FEditor.Runner().CurrentTool();
    QStringList Keys;
    Steps.ReadSection(Section, Keys);
    if (Tool && Tool->ClassName() == QLatin1String("TTextObject"))
        return PlayTextToolStep(Steps, Section, Keys, Error);
    // Values take effect one by one in the order read, so those before a bad one stay set when the
    // step fails.
    for (const QString &Key : Keys) {
        if (IsStepKey(Key))
            continue;
        const QString Text = Steps.ReadString(Section, Key).trimmed();
        qint64 Value = 0;
        if (!TryStrToInt64(Text, Value)) {
            Error = QStringLiteral("bad number \"%1\" for %2").arg(Text, Key);
            return false;
        }
        // The shared tool fields come before the tool's own properties: a name known to both sets
        // the field.
        if (FindToolField(Key)) {
            // Clamped before it is narrowed to int: 3000000000 becomes 2147483647 and does not
            // wrap to a negative number.
            ApplyToolField(TToolFieldTarget{FEditor.Runner(), Document.Selection.get()}, Key,
                           int(std::clamp<qint64>(Value, INT_MIN, INT_MAX)));
            continue;
        }
        // Without a current tool no property can be found, and the name is reported as unknown. A
        // property must be ordinal and have a setter to be set from a step.
        const auto *P = Tool ? Tool->Properties().Find(Key) : nullptr;
        if (!P || !P->IsOrdinal() || !P->Set) {
            Error = QStringLiteral("unknown name \"%1\"").arg(Key);
            return false;
        }
        if (!P->Accepts(Value)) {
            Error = QStringLiteral("bad number %1 for %2").arg(Text, Key);
            return false;
        }
        P->Set(*Tool, Value);
    }
    return PlayEvents(Steps.ReadString(Section, QStringLiteral("Events")), Error);
}

bool TEditStepsPlayer::PlayTextToolStep(const TIniFile &Steps, const QString &Section, const QStringList &Keys,
                                        QString &Error)
{
    // The step's other keys are the text layer's, by the names of its script keys: the text
    // parameters dialog the gesture opens takes them and answers OK, or Cancel when the step's
    // next answer is "cancel".
    QStringList Lines;
    // Builds "Key=Value" lines, the form ReadKeysIntoRecord takes.
    for (const QString &Key : Keys)
        if (!IsStepKey(Key))
            Lines << Key + u'=' + Steps.ReadString(Section, Key);
    // A trial read into a record that is thrown away: bad keys end the step before an event is
    // played, which is why the dialog below can ignore the result of its own read.
    TTextParamRecord Probe;
    if (!TTextDrawObject::ReadKeysIntoRecord(Lines, Probe, &Error))
        return false;
    const QString DialogName = QStringLiteral("TFormTextParam");
    const TTextParamDialogFactory Previous = TextParamDialog(DialogName);
    // Stands in for the dialog during this step; 1 is OK and 2 is Cancel. Unlike a question, it
    // needs no queued answer: an empty queue means OK, and an answer other than "ok" or "cancel"
    // stays queued for the next question.
    RegisterTextParamDialog(DialogName, [this, Lines](TTextParamRecord &Record) {
        if (!FAnswers.isEmpty() && FAnswers.first() == QLatin1String("cancel")) {
            FAnswers.removeFirst();
            return 2;
        }
        if (!FAnswers.isEmpty() && FAnswers.first() == QLatin1String("ok"))
            FAnswers.removeFirst();
        TTextDrawObject::ReadKeysIntoRecord(Lines, Record);
        return 1;
    });
    // Puts the earlier dialog back on every way out, including an unanswered question thrown from
    // within the events. The replacement holds a pointer to this player and must not stay
    // registered after the step.
    struct TRestore {
        QString Name;
        TTextParamDialogFactory Factory;
        ~TRestore()
        {
            if (Factory)
                RegisterTextParamDialog(Name, Factory);
            else
                UnregisterTextParamDialog(Name);
        }
    } Restore{DialogName, Previous};
    return PlayEvents(Steps.ReadString(Section, QStringLiteral("Events")), Error);
}

// Parses the whole list before playing any of it, so a bad event at the end leaves the document
// untouched by the ones before. Blank pieces are skipped, which allows a closing semicolon; an
// empty list succeeds.
bool TEditStepsPlayer::PlayEvents(const QString &Events, QString &Error)
{
    std::vector<TEvent> Parsed;
    for (const QString &Text : Events.split(u';', Qt::SkipEmptyParts)) {
        if (Text.trimmed().isEmpty())
            continue;
        TEvent Event;
        if (!ParseEvent(Text, Event, Error))
            return false;
        Parsed.push_back(Event);
    }
    for (const TEvent &Event : Parsed) {
        // Asked for at every event, since one may close the document; the remaining events are
        // then dropped and the step still succeeds.
        TWindowlessDocument *Document = FEditor.Document();
        if (!Document)
            break;
        // Does what a window's paint between two events would do, so that each event meets an
        // up-to-date screen image.
        Document->EnsureRendered();
        if (Event.Kind == TEvent::evKey) {
            // RouteKey takes the key by reference and may change it, so it gets a copy. Its false
            // result, for a document without a layer, is no error here.
            quint16 Key = Event.Key;
            Document->RouteKey(Key, Event.Modifiers);
            continue;
        }
        const int Bit = Event.Right ? ssRight : ssLeft;
        const TMouseButton Button = Event.Right ? mbRight : mbLeft;
        // The held buttons are brought up to date before routing: "down 1 1; move 2 2; up 2 2"
        // passes ssLeft, ssLeft and then no button bit. They outlast the step, so a button left
        // down is still held in the next one.
        if (Event.Kind == TEvent::evDown)
            FHeldButtons |= Bit;
        else if (Event.Kind == TEvent::evUp)
            FHeldButtons &= ~Bit;
        QPoint Client;
        // Converted event by event with the view of the moment, because an earlier event may have
        // scrolled or zoomed it.
        ImageToView(Event.Point, Document->View, Client);
        const TEditDocument::TMouseStep Step = Event.Kind == TEvent::evDown ? TEditDocument::msDown
                                               : Event.Kind == TEvent::evUp ? TEditDocument::msUp
                                                                            : TEditDocument::msMove;
        Document->RouteMouse(Step, Button, Event.Modifiers | FHeldButtons, Client);
    }
    return true;
}

// Gives a SIZE line, a VIEW line and then one line per layer in list order; without a document the
// list is empty.
QStringList EditDocumentReport(const TWindowlessEditor &Editor)
{
    QStringList Lines;
    const TWindowlessDocument *Document = Editor.Document();
    if (!Document)
        return Lines;
    Lines << QStringLiteral("SIZE %1 %2").arg(Document->View.ImageRect.width()).arg(Document->View.ImageRect.height());
    // The scale is written with at most six significant digits, so one third appears as 0.333333.
    Lines << QStringLiteral("VIEW %1 %2 %3")
                 .arg(QString::number(double(Document->View.ScaleX)))
                 .arg(Document->ScrollPosX())
                 .arg(Document->ScrollPosY());
    for (size_t I = 0; I < Document->Layers.size(); ++I) {
        const TDrawObject &L = *Document->Layers[I];
        // The name goes last: it may contain spaces, and a "%1" within it cannot be taken for a
        // placeholder once the other values are filled in.
        Lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                     .arg(I)
                     .arg(L.ID)
                     .arg(L.Kind)
                     .arg(L.Rect.left())
                     .arg(L.Rect.top())
                     .arg(L.Rect.right())
                     .arg(L.Rect.bottom())
                     .arg(L.Visible ? 1 : 0)
                     .arg(L.GetOpacity())
                     .arg(L.Name);
    }
    return Lines;
}
