// Writes the image editor's pictures into the plug-in folder named on the command line.
#include "tools/editorpictures/EditorPictureLists.h"
#include "tools/editorpictures/EditorPictures.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

// Ok gathers the result of each step, and the && in front of the next one means that nothing more
// is written after the first failure; pictures already saved stay on disk.
int main(int argc, char **argv)
{
    // QGuiApplication takes argc by reference and removes the options Qt itself handles, so the
    // count tested below covers only what is left.
    QGuiApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessaro-editor-pictures <plug-in folder>\n");
        return 2;
    }
    // cleanPath drops a trailing separator, so "out" and "out/" both become "out/", ready for
    // plain concatenation.
    const QString Folder = QDir::cleanPath(QString::fromLocal8Bit(argv[1])) + u'/';
    // QImage::save creates no folders, so these must exist first; mkpath also succeeds on a folder
    // that is already there.
    bool Ok = QDir().mkpath(Folder + QStringLiteral("Cursors")) && QDir().mkpath(Folder + QStringLiteral("Selections")) &&
              QDir().mkpath(Folder + QStringLiteral("GeomObjects")) && QDir().mkpath(Folder + QStringLiteral("Textures")) &&
              QDir().mkpath(Folder + QStringLiteral("Gradients")) && QDir().mkpath(Folder + QStringLiteral("TransformBound"));
    Ok = Ok && ToolButtonPicture().save(Folder + QStringLiteral("ImageButtons.png"));
    const char *const Lists[] = {"CommandImages.png", "CommandImagesHot.png", "CommandImagesDisabled.png"};
    // State picks both the drawing and its file name, so Lists must keep the order normal, hot,
    // disabled.
    for (int State = 0; State < 3; ++State)
        Ok = Ok && CommandPicture(State).save(Folder + QLatin1String(Lists[State]));
    Ok = Ok && LayerPicture().save(Folder + QStringLiteral("LayerImages.png"));
    for (const QString &Name : CursorNames())
        Ok = Ok && CursorPicture(Name).save(Folder + QStringLiteral("Cursors/") + Name + QStringLiteral(".png"));
    Ok = Ok && WriteShapeList(Folder + QStringLiteral("Selections/"), QStringLiteral("sel"), false);
    Ok = Ok && WriteShapeList(Folder + QStringLiteral("GeomObjects/"), QStringLiteral("geom"), true);
    Ok = Ok && WritePictureList(Folder + QStringLiteral("Textures/"), QStringLiteral("Underlays"), UnderlayTextures());
    Ok = Ok && WritePictureList(Folder + QStringLiteral("Gradients/"), QStringLiteral("GradientMaps"), GradientMaps());
    Ok = Ok && WritePictureList(Folder + QStringLiteral("TransformBound/"), QStringLiteral("TransformBound"), FrameMasks());
    if (!Ok) {
        std::fprintf(stderr, "tessaro-editor-pictures: could not write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
