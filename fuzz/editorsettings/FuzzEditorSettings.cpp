// Feeds arbitrary bytes to the reader of the image editor's settings file: every text,
// shortcut and visibility the main window looks up, the file formats, the filter lists, the
// batch lists and the help file of a topic.
#include "fuzz/common/FuzzInputFile.h"
#include "imageeditor/core/ActionTable.h"
#include "imageeditor/core/CoreTexts.h"
#include "imageeditor/core/EditorSettings.h"
#include "imageeditor/core/ShortCutText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = WriteFuzzInputFile(data, size, QStringLiteral("Gravelin.ini"));
    if (path.isEmpty())
        return 0;
    const TEditorSettings settings(path);
    (void)settings.Problem();
    for (const TEditorActionDef &action : EditorActions()) {
        const QString name = QLatin1String(action.Name);
        (void)settings.ActionText(name, QStringLiteral("Caption"), QLatin1String(action.Caption));
        (void)LongHint(settings.ActionText(name, QStringLiteral("Hint"), QLatin1String(action.Hint)));
        QKeyCombination key;
        if (settings.ActionShortCut(name, key))
            (void)ShortCutToText(key);
        (void)settings.ActionVisible(name);
    }
    TCoreTexts texts;
    texts.Load(settings.Ini());
    for (const char *section : {"FilterFormats", "FilterNames", "ComboboxFileNames", "ComboBoxFileExt"})
        (void)settings.SectionValues(QLatin1String(section));
    (void)settings.FileFormats();
    (void)settings.HelpFile(QStringLiteral("Contents"), FuzzScratchFolder().path() + u'/');
    return 0;
}
