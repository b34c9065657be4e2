#pragma once
// Plays a file of editing steps on the windowless editor's open document, as a user would make
// them and as the action-script player plays them. The file is an ini file read in file order;
// a section "Action" is skipped and every other section is one step of one of three kinds:
//
// - a script step (keys ActionType, ActionName and the step's own keys, as WriteToIni writes
//   them), played by the script player's routine;
// - a tool step (key Tool: a tool action of the action table, chosen as its button chooses it,
//   or absent for the current tool), whose other keys set the tool's published parameters or
//   the option-bar fields by control name, and whose key Events lists the pointer and key
//   events ";"-separated: "down X Y", "move X Y", "up X Y" (image points), "key Left|Right|
//   Up|Down|Enter|Esc", each followed by any of "right", "shift", "ctrl", "alt";
// - a command step (key Run: an action of the action table), run as its menu item runs it.
//
// A tool step of the text tool (Tool=ActionText) takes the text layer's script keys instead of
// parameters ("s1", "rows", "m_fontName", "m_textSize", "m_typeShape", "m_alignment",
// "m_shadowParVisible" ...): the text parameters dialog its click opens is filled with them and
// answers OK, or Cancel when the step's next answer is "cancel".
//
// Any step may queue answers (key Answer: ok, yes, no or cancel, ","-separated for several) for
// the questions and dialogs it raises. A step that cannot run (an unknown name, a disabled
// action, a bad number or event, a question without an answer) stops the playing.
#include "imageeditor/core/WindowlessDocument.h"

#include <QString>
#include <QStringList>
#include <vector>

class TIniFile;

struct TEditStepResult {
    QString Section;
    int Status = 1;        // the first status other than 1 the change application saw, else 1
    int HistoryIndex = 0;
};

class TEditStepsPlayer {
public:
    explicit TEditStepsPlayer(TWindowlessEditor &Editor);

    // Plays every step in file order; false at the first step that cannot run, with Error
    // naming its section and the reason. Results holds the steps that ran.
    bool Play(const TIniFile &Steps, std::vector<TEditStepResult> &Results, QString &Error);
    // Asks about a pending free transform or crop as closing does, with the answers left of
    // the last step; false with Error when a question has no answer.
    bool ResolvePending(QString &Error);

private:
    bool PlayStep(const TIniFile &Steps, const QString &Section, QString &Error);
    bool PlayScriptStep(const TIniFile &Steps, const QString &Section, QString &Error);
    bool PlayToolStep(const TIniFile &Steps, const QString &Section, QString &Error);
    bool PlayTextToolStep(const TIniFile &Steps, const QString &Section, const QStringList &Keys, QString &Error);
    bool PlayTableAction(const QString &Name, QString &Error);
    bool PlayEvents(const QString &Events, QString &Error);

    TWindowlessEditor &FEditor;
    QStringList FAnswers;
    int FHeldButtons = 0;
};

// The document's report after the steps: "SIZE W H", "VIEW SCALE SCROLLX SCROLLY" and one line
// per layer, bottom first: "INDEX ID KIND LEFT TOP RIGHT BOTTOM VISIBLE OPACITY NAME".
QStringList EditDocumentReport(const TWindowlessEditor &Editor);
