// edit-steps of tessaro-devtool: opens a picture in the windowless image editor, plays a file
// of editing steps on it as the editor's windows would, and saves the result as the editor
// saves it, with the layers as pictures of their own when asked (and the keys of each text
// layer as its script step holds them).
#include "imageeditor/core/AnsweredDialogs.h"
#include "imageeditor/core/CoreTypes.h"
#include "imageeditor/core/DrawObject.h"
#include "imageeditor/core/EditStepsPlayer.h"
#include "imageeditor/core/FileCommands.h"
#include "imageeditor/core/LayeredSave.h"
#include "imageeditor/core/TextDrawObject.h"
#include "platform/rt/IniFile.h"
#include "plugin_api/PluginLibrary.h"
#include "tools/devtool/DevCommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

namespace {

int Fail(const QString &Text)
{
    std::fprintf(stderr, "%s\n", qPrintable(Text));
    return 1;
}

// Writes the layer pictures (and text layers' keys) into Folder; Written gets every file made,
// so that a failure later can take them back.
bool SaveLayerPictures(const TWindowlessEditor &Editor, const QString &Folder, QStringList &Written, QString &Error)
{
    if (!QDir().mkpath(Folder)) {
        Error = QStringLiteral("cannot make the folder %1").arg(Folder);
        return false;
    }
    const TLayerList &Layers = Editor.Document()->Layers;
    for (size_t I = 0; I < Layers.size(); ++I) {
        const QString Name = QDir(Folder).filePath(QStringLiteral("layer%1.png").arg(I));
        const LBitmap *Pixels = nullptr;
        LBitmap Rendered;
        if (const auto *Bitmap = dynamic_cast<const TBitmapObject *>(Layers[I].get()))
            Pixels = &Bitmap->LeadBitmap;
        else if (TextLayerServices().RenderToBitmap && TextLayerServices().RenderToBitmap(*Layers[I], Rendered))
            Pixels = &Rendered;
        if (const auto *Text = dynamic_cast<const TTextDrawObject *>(Layers[I].get())) {
            const QString KeysName = QDir(Folder).filePath(QStringLiteral("layer%1.keys").arg(I));
            QSaveFile Keys(KeysName);
            if (!Keys.open(QIODevice::WriteOnly) || Keys.write((Text->KeyLines().join(u'\n') + u'\n').toUtf8()) < 0 ||
                !Keys.commit()) {
                Error = QStringLiteral("cannot write %1").arg(KeysName);
                return false;
            }
            Written << KeysName;
        }
        if (!Pixels)
            continue;
        if (SaveLayerBitmap(Name, *Pixels) != 1) {
            QFile::remove(Name);
            Error = QStringLiteral("cannot write %1").arg(Name);
            return false;
        }
        Written << Name;
    }
    return true;
}

void RemoveFiles(const QStringList &Files)
{
    for (const QString &File : Files)
        QFile::remove(File);
}

int EditSteps(const QStringList &Args)
{
    if (Args.size() < 3 || Args.size() > 4) {
        std::fprintf(stderr, "usage: edit-steps IN OUT STEPS [LAYERS_FOLDER]\n");
        return 2;
    }
    const QString In = Args[0], Out = Args[1], StepsFile = Args[2];
    const QFileInfo StepsInfo(StepsFile);
    if (!StepsInfo.isFile() || !StepsInfo.isReadable())
        return Fail(QStringLiteral("STEPS: cannot read %1").arg(StepsFile));
    const TIniFile Steps(StepsInfo.absoluteFilePath());
    if (!Steps.LoadError().isEmpty())
        return Fail(QStringLiteral("STEPS: %1").arg(Steps.LoadError()));

    QTemporaryDir Temp;
    if (!Temp.isValid())
        return Fail(QStringLiteral("cannot make a temporary folder"));
    CoreGlobals().TempFolder = Temp.path() + u'/';
    RegisterCoreActionClasses();
    // The text layers render and copy as in the editor's window.
    const TTextLayerServicesScope TextLayers(TextDrawObjectServices());
    BuildBrushMap(BrushMap);
    // The user filters and gradient maps of the plug-in folder of the program folder, as the
    // editor's main window reads them; the parameter dialogs are answered by the steps.
    LoadPluginFolderLists(QDir::cleanPath(ModuleFolderOf(reinterpret_cast<const void *>(&RegisterCoreActionClasses)) +
                                          QStringLiteral("../Plugins/PluginEditImage")) + u'/');
    RegisterAnsweredDialogs();

    TWindowlessEditor Editor;
    // The shape lists of the program folder the editor's library lies in.
    Editor.LoadShapeLists(QDir::cleanPath(ModuleFolderOf(reinterpret_cast<const void *>(&RegisterCoreActionClasses)) +
                                          QStringLiteral("../Plugins/PluginEditImage")) +
                          u'/');
    if (!Editor.Open(QFileInfo(In).absoluteFilePath()))
        return Fail(QStringLiteral("IN: cannot open %1").arg(In));
    TEditStepsPlayer Player(Editor);
    std::vector<TEditStepResult> Results;
    QString Error;
    if (!Player.Play(Steps, Results, Error) || !Player.ResolvePending(Error))
        return Fail(Error);
    if (!Editor.Document())
        return Fail(QStringLiteral("the steps closed the document"));

    TConnectorObject &Context = Editor.Context();
    Editor.SyncConnector();
    Context.Status = scOk;
    // The layer files come first, so that a run that cannot write them leaves OUT as it was; a
    // run that cannot write OUT takes back the layer files it wrote.
    QStringList Written;
    if (Args.size() == 4 && !SaveLayerPictures(Editor, Args[3], Written, Error)) {
        RemoveFiles(Written);
        return Fail(QStringLiteral("LAYERS_FOLDER: %1").arg(Error));
    }
    if (SaveComposite(QFileInfo(Out).absoluteFilePath(), Context) != 1) {
        RemoveFiles(Written);
        return Fail(QStringLiteral("OUT: cannot write %1 (status %2)").arg(Out).arg(Context.Status));
    }

    for (const TEditStepResult &R : Results)
        std::printf("STEP %s %d %d\n", qPrintable(R.Section), R.Status, R.HistoryIndex);
    for (const QString &Line : EditDocumentReport(Editor))
        std::printf("%s\n", qPrintable(Line));
    return 0;
}

const TDevCommandRegistration EditStepsRegistration(QStringLiteral("edit-steps"),
                                                    QStringLiteral("IN OUT STEPS [LAYERS_FOLDER]"), EditSteps);

} // namespace
