#pragma once
// Shortcut texts as the settings file writes them: modifier names "Shift+", "Ctrl+" and "Alt+"
// (in any order, any case) before one key name: a letter, a digit, a punctuation character,
// F1 to F12, or one of the named keys (BkSp, Tab, Esc, Enter, Space, PgUp, PgDn, End, Home,
// Left, Up, Right, Down, Ins, Del). A shortcut is a key combination; QKeyCombination() (Qt::Key_unknown) is none.
#include <QKeyCombination>
#include <QString>

// The shortcut a text names; an empty combination when the text does not name one.
QKeyCombination TextToShortCut(const QString &Text);
// The text of a shortcut in the same syntax ("Ctrl+Alt+Z"); empty for none.
QString ShortCutToText(QKeyCombination ShortCut);
inline bool IsShortCut(QKeyCombination ShortCut)
{
    return ShortCut.key() != Qt::Key_unknown && ShortCut.key() != Qt::Key(0);
}
