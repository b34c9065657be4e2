#include "editor/ProgramStart.h"

#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "foundation/pictures/BitmapSmart.h"
#include "foundation/state/IniApp.h"
#include "foundation/state/IniFileEx.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "platform/rt/Numbers.h"
#include "platform/rt/Paths.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"
#include "printing/FormAskPrintBackSide.h"
#include "widgets/OpenPict.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

// One carriage return between the two sentences, as the platform's message box breaks lines.
const char *const ScreenTooSmallText = "Screen resolution must be 800-600 or higher.\rProgram terminated.";
const char *const ColorDepthTooLowText = "Color depth must be 16 bits (high color) or higher.\rProgram terminated.";
const char *const MissingInterfaceFilesText = "Can not find all interface files";

namespace {

// Texts of a picture viewer's zoom, scroll and full-screen commands. No window of the program
// shows them; the table keeps its place in the store so every later table keeps its index.
const TLangTableRow ImageScaledTexts[] = {
    {"Zoom_In_Caption", "Zoom in"},         {"Zoom_In_Hint", "Zoom in"},
    {"Zoom_Out_Caption", "Zoom out"},       {"Zoom_Out_Hint", "Zoom out"},
    {"Zoom_FitToWindow_Caption", "Fit"},    {"Zoom_FitToWindow_Hint", "Fit to window"},
    {"Zoom_Real_Caption", "Actual size"},   {"Zoom_Real_Hint", "Actual size"},
    {"Offset_Left_Caption", "Left"},        {"Offset_Left_Hint", "Scroll left"},
    {"Offset_Up_Caption", "Up"},            {"Offset_Up_Hint", "Scroll up"},
    {"Offset_Right_Caption", "Right"},      {"Offset_Right_Hint", "Scroll right"},
    {"Offset_Down_Caption", "Down"},        {"Offset_Down_Hint", "Scroll down"},
    {"Screen_Full_Caption", "Full screen"}, {"Screen_Full_Hint", "Full screen"},
};

void RegisterImageScaledTexts()
{
    LangRegister(ImageScaledTexts, std::size(ImageScaledTexts), QStringLiteral("ImageScaled"));
}

int GBitmapSmartBase = -1;

void RegisterBitmapSmartTexts()
{
    GBitmapSmartBase = LangRegister(BitmapSmartTexts, BitmapSmartTextCount, QString::fromLatin1(BitmapSmartSection));
}

// The format descriptions as the language store has them.
QString BitmapSmartText(const QString &key, const QString &fallback)
{
    for (std::size_t row = 0; row < BitmapSmartTextCount; ++row)
        if (key == QLatin1String(BitmapSmartTexts[row].Ident))
            return LangGetString(GBitmapSmartBase + int(row));
    return fallback;
}

} // namespace

void RegisterUnitTexts()
{
    // Units register in the order they start; each keeps its base index (0, 1, 4, 22, 42, 54).
    RegisterIniFileExTexts();              // IniFileEx
    RegisterOpenPictTexts();               // OpenPict
    RegisterImageScaledTexts();            // ImageScaled
    RegisterBitmapSmartTexts();            // BitmapSmart
    RegisterFormAskPrintBackSideTexts();   // uFormAskPrintBackSide
    RegisterFormFormEditorTexts();         // formformeditor
}

void StartUnits()
{
    RegisterUnitTexts();
    // The raster image class makes its file extensions known to the picture loader.
    RegisterPictureFormats(BitmapSmartText);
}

TScreenInfo PrimaryScreenInfo()
{
    TScreenInfo info;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        info.Width = screen->geometry().width();
        info.Height = screen->geometry().height();
        info.Depth = screen->depth();
    }
    return info;
}

bool CheckScreen(const TScreenInfo &screen)
{
    if (screen.Width < 800 || screen.Height < 600) {
        MessageBox(QString::fromUtf8(ScreenTooSmallText), QString(), MB_OK, MB_ICONERROR);
        return false;
    }
    if (screen.Depth <= 15) {
        MessageBox(QString::fromUtf8(ColorDepthTooLowText), QString(), MB_OK, MB_ICONERROR);
        return false;
    }
    return true;
}

QString ExecutableFolder() { return IncludeTrailingSlash(QCoreApplication::applicationDirPath()); }

namespace {

bool InterfaceFilesPresent(const QString &programFolder)
{
    // Tested in this order; the names are spelled as the program always spelled them.
    for (const char *name : {"interf/feParam.int", "Interf/dbparam.int", "Interf/FrameParam.ini"}) {
        const QString found = FindFileCaseInsensitive(programFolder + QLatin1String(name));
        if (found.isEmpty() || !QFileInfo(found).isFile())
            return false;
    }
    return true;
}

// The folder as spelled on disk when its name differs only in case ("interf/" for "Interf/"),
// so that every path built on it later finds its files; the path as given when there is none.
QString FolderAsOnDisk(const QString &folder)
{
    const QString found = FindFileCaseInsensitive(folder);
    return !found.isEmpty() && QFileInfo(found).isDir() ? IncludeTrailingSlash(found) : folder;
}

void ClearReadOnly(const QString &path)
{
    const QString found = FindFileCaseInsensitive(path);
    if (!found.isEmpty())
        QFile::setPermissions(found, QFile::permissions(found) | QFile::WriteOwner);
}

} // namespace

QString EnsureRegistryFolder(const QString &subkey, const QString &defaultFolder)
{
    TSettingsStore &store = SettingsStore();
    const QString valueName = QStringLiteral("HDPath");
    if (!store.KeyExists(subkey)) {
        store.CreateKey(subkey);
        store.WriteString(subkey, valueName, defaultFolder);
        QDir().mkpath(defaultFolder);
        return defaultFolder;
    }
    QString folder = PathFromIni(store.ReadString(subkey, valueName));
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        return folder;
    if (!folder.trimmed().isEmpty()) {
        QDir().mkpath(folder);  // a folder that cannot be made is still used as stored
        return folder;
    }
    store.WriteString(subkey, valueName, defaultFolder);
    return defaultFolder;
}

void ReadMainInfoIndents(const QString &optionFile)
{
    TTessaroParam &param = TessaroGlobals().Param;
    param.IndentXMm = 20;
    param.IndentYMm = 20;
    const TIniFile ini(optionFile);
    QStringList lines;
    ini.ReadSectionValues(QStringLiteral("main_info"), lines);
    // A missing or malformed value is 0, not the 20 the globals started with.
    param.IndentXMm = StrToIntDef(GetNamedValue(lines, QStringLiteral("indentx")), 0);
    param.IndentYMm = StrToIntDef(GetNamedValue(lines, QStringLiteral("indenty")), 0);
    param.SheetColor = 0xEEEEEE;
}

bool SetupProgramFolders(const QString &programFolder)
{
    TTessaroGlobals &g = TessaroGlobals();
    TTessaroParam &param = g.Param;
    param.ProgramFolder = IncludeTrailingSlash(programFolder);
    const QString &root = param.ProgramFolder;

    if (!InterfaceFilesPresent(root)) {
        MessageBox(QString::fromUtf8(MissingInterfaceFilesText), QString(), MB_OK);
        g.SetupFailed = true;
        return false;
    }
    g.SetupFailed = false;
    param.HelpFolder = root + QStringLiteral("help/");
    param.InterfaceFolder = FolderAsOnDisk(root + QStringLiteral("Interf/"));
    param.SkinFolder = FolderAsOnDisk(param.InterfaceFolder + QStringLiteral("ResInterf/"));
    param.PluginFolder = root + QStringLiteral("Plugins/");
    param.ResourceFolder = root + QStringLiteral("Resource/");
    g.TemplateFolder = root + QStringLiteral("readyforms/");
    const QString optionFile = FindFileCaseInsensitive(param.InterfaceFolder + QStringLiteral("FrameParam.ini"));
    g.OptionFilePath = optionFile.isEmpty() ? param.InterfaceFolder + QStringLiteral("FrameParam.ini") : optionFile;
    // There is no second installation root: the alternative paths are "-" so that nothing
    // ever matches them.
    param.AlternativeRoot.clear();
    g.AltTemplateFolder = QStringLiteral("-");
    g.AltOptionFile = QStringLiteral("-");

    // The options the user changes in the main window are written back into this file.
    ClearReadOnly(g.OptionFilePath);

    g.DesignFolder = IncludeTrailingSlash(
        EnsureRegistryFolder(param.RegistryKey + QStringLiteral("Category"), root + QStringLiteral("design/")));
    g.DatabaseFolder = IncludeTrailingSlash(
        EnsureRegistryFolder(param.RegistryKey + QStringLiteral("DataBase Editor"), root + QStringLiteral("DataBase/")));
    QDir().mkpath(g.DatabaseFolder + QStringLiteral("Image"));
    g.ArchiveDialogFolder = g.DesignFolder;

    ReadMainInfoIndents(g.OptionFilePath);

    try {
        param.WorkFolder = PrivateWorkFolder();
    } catch (const EWorkFolderError &error) {
        // Temporary files of other users' making must never be taken for ours.
        MessageBox(QString::fromUtf8(error.what()), QString(), MB_OK, MB_ICONERROR);
        g.SetupFailed = true;
        return false;
    }
    return true;
}

int TessaroMain(const TScreenInfo &screen, const QString &programFolder,
                const std::function<void(TFormFormEditor &)> &runLoop)
{
    if (!CheckScreen(screen))
        return 0;
    {
        TFormFormEditor window(programFolder.isEmpty() ? ExecutableFolder() : programFolder);
        runLoop(window);
    }
    // The design still open goes while the services its pictures are held by still exist.
    CloseOpenDocument();
    // End of the program: the image-editor library is unloaded (once its caller exists),
    // then the language store goes.
    LangFree();
    return 0;
}

void RunMainWindow(TFormFormEditor &window)
{
    // After a failed folder setup the window would only close itself on its first show, so
    // it is not shown at all: the user saw why, and nothing of the window appears.
    if (TessaroGlobals().SetupFailed)
        return;
    window.show();
    if (window.isVisible())
        QCoreApplication::exec();
}
