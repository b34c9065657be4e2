/*
 * Reads the editor's ini file once, in the constructor, and answers lookups of texts, shortcuts,
 * command visibility, file formats and help files from it. The constructor settles a state that
 * the rest depends on: the parsed file is kept only when it could be read, and the lookups fall
 * back to defaults, empty results or "shown" without it. Problem() turns the same state into the
 * message for the user.
 */
#include "imageeditor/core/EditorSettings.h"

#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/ShortCutText.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Paths.h"

#include <QFileInfo>

namespace {
const QString SectionTermins = QStringLiteral("Termins");
const QString SectionShortCuts = QStringLiteral("ShortCuts");
const QString SectionInit = QStringLiteral("Init");
const QString SectionFileFormats = QStringLiteral("FileFormats");
const QString SectionHelpTopics = QStringLiteral("HELP TOPICS");
} // namespace

TEditorSettings::TEditorSettings(const QString &FileName) : FFileName(FileName)
{
    const QFileInfo Info(FileName);
    if (!Info.exists()) {
        FState = stMissing;
        return;
    }
    // Parsed into a local first, so FIni stays null unless the file proves readable. A folder of
    // that name passes exists() and is turned away by isFile().
    auto Ini = std::make_unique<TIniFile>(FileName);
    if (!Info.isFile() || !Info.isReadable() || !Ini->LoadError().isEmpty()) {
        FLoadError = Ini->LoadError();
        FState = stUnreadable;
        return;
    }
    FIni = std::move(Ini);
    // Without "Init" the file is still kept: its texts and shortcuts apply, and only the
    // visibility of commands falls back.
    FState = FIni->SectionExists(SectionInit) ? stLoaded : stNoInit;
}

TEditorSettings::~TEditorSettings() = default;

QString TEditorSettings::Problem() const
{
    const QString Fallback =
        QStringLiteral(" The image editor uses its built-in English texts and shortcuts and shows every command.");
    switch (FState) {
    case stLoaded:
        return QString();
    case stMissing:
        return QStringLiteral("The settings file %1 was not found.").arg(FFileName) + Fallback;
    case stUnreadable:
        // The two-argument arg() fills both places at once, so a "%2" inside the file name is not
        // taken for a place marker.
        return QStringLiteral("The settings file %1 could not be read%2.")
                   .arg(FFileName, FLoadError.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(FLoadError)) +
               Fallback;
    // Fallback is not added here, since texts and shortcuts still come from the file.
    case stNoInit:
        return QStringLiteral("The settings file %1 is damaged: it has no [Init] section, which says which commands "
                              "are shown. The image editor shows every command.")
            .arg(FFileName);
    }
    return QString();
}

QString TEditorSettings::Term(const QString &Default, const QString &Key) const
{
    return GetTerm(FIni.get(), Default, Key);
}

QString TEditorSettings::ActionText(const QString &ActionName, const QString &Kind, const QString &Default) const
{
    if (!FIni)
        return Default;
    // "ActionText" with Kind "Hint" reads the key "FormMainActionTextHint".
    return FIni->ReadString(SectionTermins, QStringLiteral("FormMain") + ActionName + Kind, Default);
}

bool TEditorSettings::ActionShortCut(const QString &ActionName, QKeyCombination &ShortCut) const
{
    if (!FIni)
        return false;
    const QString Text = FIni->ReadString(SectionShortCuts, QStringLiteral("FormMain") + ActionName + QStringLiteral("ShortCut"));
    if (Text.isEmpty())
        return false;
    ShortCut = TextToShortCut(Text);
    return true;
}

bool TEditorSettings::ActionVisible(const QString &ActionName) const
{
    // This test also guards the read below: stLoaded is the one state that surely has both FIni
    // and "Init".
    if (FState != stLoaded)
        return true;
    // With "Init" present, an action without a key there is hidden, as is one with a value other
    // than "1".
    return FIni->ReadString(SectionInit, ActionName) == QLatin1String("1");
}

QStringList TEditorSettings::SectionValues(const QString &Section) const
{
    QStringList Values;
    if (!FIni)
        return Values;
    QStringList Keys;
    FIni->ReadSection(Section, Keys);
    for (const QString &Key : Keys)
        Values.append(FIni->ReadString(Section, Key));
    return Values;
}

QStringList TEditorSettings::FileFormats() const
{
    QStringList Result;
    for (const QString &Value : SectionValues(SectionFileFormats))
        Result.append(QLatin1Char('.') + Value);
    return Result;
}

QString TEditorSettings::HelpFile(const QString &Topic, const QString &HelpFolder) const
{
    if (!FIni)
        return QString();
    const QString Value = FIni->ReadString(SectionHelpTopics, Topic, QStringLiteral("NotFound"));
    // "brush.htm ; 12" gives "brush.htm".
    const QString Name = PathFromIni(Value.section(QLatin1Char(';'), 0, 0).trimmed());
    // A name with a NUL names no file (the file system would cut it short).
    if (Name.contains(QChar(0)))
        return QString();
    const QString Path = IncludeTrailingSlash(HelpFolder) + Name;
    const QString Found = FindFileCaseInsensitive(Path);
    // When no file matches in any case, the path as written is returned, so a result does not
    // prove that the file exists.
    return Found.isEmpty() ? Path : Found;
}
