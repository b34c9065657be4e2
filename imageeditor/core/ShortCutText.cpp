/*
 * Translates shortcut texts to Qt key combinations and back. Reading peels modifier prefixes off
 * the text and looks up what is left as a key name; writing puts the modifiers in front of the
 * key's name. Both directions share the same two tables, so a text that is read and written again
 * comes out in one standard spelling.
 */
#include "imageeditor/core/ShortCutText.h"

#include <utility>

namespace {

// The first spelling of each key is the one written back.
const std::pair<const char *, Qt::Key> NamedKeys[] = {
    {"BkSp", Qt::Key_Backspace}, {"Backspace", Qt::Key_Backspace}, {"Tab", Qt::Key_Tab},
    {"Esc", Qt::Key_Escape},     {"Escape", Qt::Key_Escape},       {"Enter", Qt::Key_Return},
    {"Return", Qt::Key_Return},  {"Space", Qt::Key_Space},         {"PgUp", Qt::Key_PageUp},
    {"PageUp", Qt::Key_PageUp},  {"PgDn", Qt::Key_PageDown},       {"PgDown", Qt::Key_PageDown},
    {"PageDown", Qt::Key_PageDown}, {"End", Qt::Key_End},          {"Home", Qt::Key_Home},
    {"Left", Qt::Key_Left},      {"Up", Qt::Key_Up},               {"Right", Qt::Key_Right},
    {"Down", Qt::Key_Down},      {"Ins", Qt::Key_Insert},          {"Insert", Qt::Key_Insert},
    {"Del", Qt::Key_Delete},     {"Delete", Qt::Key_Delete},
};

// The order here is the order written back: "Ctrl+Shift+Z" is read and comes out as
// "Shift+Ctrl+Z".
const std::pair<const char *, Qt::KeyboardModifier> Modifiers[] = {
    {"Shift+", Qt::ShiftModifier}, {"Ctrl+", Qt::ControlModifier}, {"Alt+", Qt::AltModifier},
};

Qt::Key KeyOfName(const QString &Name)
{
    for (const auto &[Text, Key] : NamedKeys)
        if (Name.compare(QLatin1String(Text), Qt::CaseInsensitive) == 0)
            return Key;
    // "F1" to "F12" pass. "F0", "F13" and the zero-padded "F01" name no key, and a lone "F" is
    // left to the single-character case below.
    if (Name.size() >= 2 && Name.size() <= 3 && Name[0].toUpper() == QLatin1Char('F')) {
        bool Ok = false;
        const int N = Name.mid(1).toInt(&Ok);
        if (Ok && N >= 1 && N <= 12 && Name[1] != QLatin1Char('0'))
            return Qt::Key(Qt::Key_F1 + N - 1);
    }
    if (Name.size() == 1) {
        const char16_t C = Name[0].toUpper().unicode();
        // Printable ASCII keys have their character's code as key code (letters upper case).
        if (C > 0x20 && C < 0x7F)
            return Qt::Key(C);
    }
    return Qt::Key(0);
}

} // namespace

QKeyCombination TextToShortCut(const QString &Text)
{
    QString Rest = Text.trimmed();
    Qt::KeyboardModifiers Mods;
    // Passes repeat until one strips nothing, which frees the order of the modifiers:
    // "Alt+Shift+X" loses "Alt+" in the first pass and "Shift+" in the second.
    for (bool Found = true; Found;) {
        Found = false;
        for (const auto &[Name, Mod] : Modifiers) {
            const QLatin1String Prefix(Name);
            // "Ctrl++" names the plus key: a prefix must leave a key name behind it.
            if (Rest.size() > Prefix.size() && Rest.startsWith(Prefix, Qt::CaseInsensitive)) {
                Mods |= Mod;
                Rest = Rest.mid(Prefix.size());
                Found = true;
            }
        }
    }
    // A text of modifiers alone, such as "Ctrl+", keeps its last prefix as the key name, which
    // matches no key, so the result is empty.
    const Qt::Key Key = KeyOfName(Rest);
    if (Key == Qt::Key(0))
        return QKeyCombination();
    return QKeyCombination(Mods, Key);
}

QString ShortCutToText(QKeyCombination ShortCut)
{
    const Qt::Key Key = ShortCut.key();
    if (!IsShortCut(ShortCut))
        return QString();
    QString Result;
    for (const auto &[Name, Mod] : Modifiers)
        if (ShortCut.keyboardModifiers() & Mod)
            Result += QLatin1String(Name);
    // Must precede the printable range and takes the first spelling: Key_Backspace gives "BkSp".
    for (const auto &[Text, K] : NamedKeys)
        if (K == Key)
            return Result + QLatin1String(Text);
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F12)
        return Result + QStringLiteral("F%1").arg(int(Key - Qt::Key_F1) + 1);
    if (Key > 0x20 && Key < 0x7F)
        return Result + QChar(char16_t(Key));
    return QString();
}
