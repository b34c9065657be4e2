// Feeds arbitrary bytes as a file of editing steps: each input opens a 32 x 24 picture in the
// windowless editor and plays the steps on it (script steps, tools with their parameters and
// fields, pointer and key events, table actions, answers), then asks about pending edits and
// builds the report, as tessaro-devtool edit-steps does before it saves.
#include "fuzz/common/FuzzGuiApplication.h"
#include "fuzz/common/FuzzInputFile.h"
#include "imageeditor/core/AnsweredDialogs.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/EditStepsPlayer.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/rt/IniFile.h"

#include <QImage>
#include <cstddef>
#include <cstdint>

namespace {

QString &PicturePath()
{
    static QString Path;
    return Path;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    StartOffscreenGuiApplication(argc, argv);
    RegisterCoreActionClasses();
    // For the whole run: the text layers render and copy as in the editor's window.
    static const TTextLayerServicesScope TextLayers(TextDrawObjectServices());
    RegisterAnsweredDialogs();
    BuildBrushMap(BrushMap);
    QImage Picture(32, 24, QImage::Format_ARGB32);
    for (int Y = 0; Y < 24; ++Y)
        for (int X = 0; X < 32; ++X)
            Picture.setPixel(X, Y, X < 16 ? 0xFF2060C0u : (Y < 12 ? 0x80FF8000u : 0x00000000u));
    PicturePath() = FuzzScratchFolder().path() + QStringLiteral("/picture.png");
    Picture.save(PicturePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString Path = WriteFuzzInputFile(data, size, QStringLiteral("steps.ini"));
    if (Path.isEmpty())
        return 0;
    CoreGlobals().TempFolder = FuzzScratchFolder().path() + u'/';
    const TIniFile Steps(Path);
    TWindowlessEditor Editor;
    if (!Editor.Open(PicturePath()))
        return 0;
    TEditStepsPlayer Player(Editor);
    std::vector<TEditStepResult> Results;
    QString Error;
    if (Player.Play(Steps, Results, Error))
        Player.ResolvePending(Error);
    (void)EditDocumentReport(Editor);
    return 0;
}
