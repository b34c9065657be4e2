#pragma once
// The interface texts of the image editor that the core itself shows or builds names from.
// Each is looked up once in section "Termins" of the settings file, with the built-in
// English text as the default.
#include <QHash>
#include <QString>
#include <QStringList>

class TIniFile;

// The text of Key in section "Termins" (IniDefault when the key is missing); an empty result
// gives Default, the value "666" gives an empty text. Without a settings file: Default.
QString GetTerm(const TIniFile *Ini, const QString &Default, const QString &Key,
                const QString &IniDefault = QString());

class TCoreTexts {
public:
    TCoreTexts();
    // Looks every known term up in Ini (null: every term keeps its built-in text).
    void Load(const TIniFile *Ini);
    void Reset();
    // The current text of a term; the key itself when the term is unknown.
    QString Term(const QString &Key) const;
    void SetTerm(const QString &Key, const QString &Text) { FTexts.insert(Key, Text); }
    // The built-in text of a term; empty when unknown.
    static QString BuiltIn(const QString &Key);
    // The keys of every known term, in lookup order.
    static QStringList Keys();

private:
    QHash<QString, QString> FTexts;
};

// The program-wide texts of the core.
TCoreTexts &CoreTexts();
