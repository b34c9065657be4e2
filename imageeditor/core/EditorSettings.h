#pragma once
// The image editor's settings file "Gravelin.ini" in the plug-in folder: interface texts
// (section "Termins"), shortcuts ("ShortCuts"), the commands the user sees ("Init"), the
// openable file formats ("FileFormats"), the extra filters of the picture dialogs
// ("FilterFormats", "FilterNames": the file types of the save dialogs) and the help files of the help topics ("HELP TOPICS").
// The editor only reads it.
//
// Every text has a built-in English default, so the editor also runs without the file. A file
// that is missing, cannot be read or has no "Init" section is reported by Problem(); the
// editor then shows every command, where an empty "Init" would have hidden them all.
#include <QKeyCombination>
#include <QString>
#include <QStringList>
#include <memory>

class TIniFile;

class TEditorSettings {
public:
    enum TState { stLoaded, stMissing, stUnreadable, stNoInit };

    // Opens FileName; a missing or damaged file leaves the defaults.
    explicit TEditorSettings(const QString &FileName);
    ~TEditorSettings();
    TEditorSettings(const TEditorSettings &) = delete;
    TEditorSettings &operator=(const TEditorSettings &) = delete;

    QString FileName() const { return FFileName; }
    TState State() const { return FState; }
    // The message for the user when the file is missing or damaged; empty when it was read.
    QString Problem() const;
    // The open file, for the lookups of the core (null when it is missing or unreadable).
    const TIniFile *Ini() const { return FIni.get(); }

    // GetTerm over this file: an empty value gives Default, "666" gives an empty text.
    QString Term(const QString &Default, const QString &Key) const;
    // An action's caption or hint ("FormMain" + name + Kind, Kind "Caption" or "Hint"): the
    // value as written, empty and "666" included; Default when the key is missing.
    QString ActionText(const QString &ActionName, const QString &Kind, const QString &Default) const;
    // The shortcut the file gives an action: false when it gives none (missing or empty
    // value); true with ShortCut empty when the value names no key.
    bool ActionShortCut(const QString &ActionName, QKeyCombination &ShortCut) const;
    // True when the action is shown: its "Init" value is "1", or the file gave no "Init".
    bool ActionVisible(const QString &ActionName) const;

    // The values of "FileFormats" with a "." before each ("bmp" gives ".bmp"), in file order.
    QStringList FileFormats() const;
    // The values of a section in file order (the keys only order them).
    QStringList SectionValues(const QString &Section) const;
    // The help file of a topic: the first ";"-separated field of its "HELP TOPICS" value
    // (default "NotFound"), blanks removed, in HelpFolder. Empty when the settings file is
    // missing or the value names no file.
    QString HelpFile(const QString &Topic, const QString &HelpFolder) const;

private:
    QString FFileName;
    std::unique_ptr<TIniFile> FIni;
    TState FState = stMissing;
    QString FLoadError;
};
