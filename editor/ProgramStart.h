#pragma once
// Tessaro's start: the language tables of every unit, the screen check, the program folders
// from the program's own location and the settings store, and the main block.
#include <QString>

#include <functional>

class TFormFormEditor;

// Registers every unit's language table in the order the units start, which fixes their
// base indexes.
void RegisterUnitTexts();
// What the units do when the program starts, before the main block: their texts, then the
// raster image class's picture formats.
void StartUnits();

struct TScreenInfo {
    int Width = 0;
    int Height = 0;
    int Depth = 0;   // bits per pixel
};
TScreenInfo PrimaryScreenInfo();

extern const char *const ScreenTooSmallText;
extern const char *const ColorDepthTooLowText;
// Shows the refusal (error box, one OK button) and returns false when the screen is smaller
// than 800 x 600 or has fewer than 16 colour bits.
bool CheckScreen(const TScreenInfo &screen);

// Folder of the running executable, with '/'.
QString ExecutableFolder();

extern const char *const MissingInterfaceFilesText;
// Fills the folder globals from the program folder and the settings store; false when an
// interface file is missing (the user was told) or the work folder cannot be used.
bool SetupProgramFolders(const QString &programFolder);
// The HDPath folder of a settings key, created or repaired on the way.
QString EnsureRegistryFolder(const QString &subkey, const QString &defaultFolder);
// indentx and indenty of main_info, in millimetres and design pixels.
void ReadMainInfoIndents(const QString &optionFile);

// The main block after the application object exists. programFolder empty means the
// executable's folder; runLoop shows the window and runs the event loop (tests pass their
// own). Always 0.
int TessaroMain(const TScreenInfo &screen, const QString &programFolder,
                const std::function<void(TFormFormEditor &)> &runLoop);
// The usual loop: show the window and run until it closes; after a failed setup, nothing.
void RunMainWindow(TFormFormEditor &window);
