#pragma once
// The records and entry points between a host program and a plug-in library, shared by Tessaro
// and the image editor, and the loader with which a host binds a plug-in.
//
// The records are plain C structs: their fields keep the order and meaning they always had,
// with native pointers and UTF-8 strings. A string crossing the boundary is a NUL-terminated
// UTF-8 text (null is the empty text) owned by its sender: the receiver copies it at once and
// never keeps, frees or changes the sender's pointer. What a module allocates, it frees.
#include "plugin_api/PluginLibrary.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

extern "C" {

// The host's folders and window, handed to Init by value.
struct TGlobInfo {
    const char *PluginFolder;   // the folder of the library being initialised, ending in '/'
    const char *HostFolder;     // the folder of the running program, ending in '/'
    uintptr_t HostWindow;       // the host's main window (a QWidget of the host)
    int32_t Reserved;           // 0
};

// One picture of the list handed to SendImageInfo; the sender allocates it zero-filled.
struct TImageInfo {
    const char *FileName;       // full path of the picture file the plug-in works on
    int32_t Reserved1;          // 0
    const void *Reserved2;      // 0; the split-print hand-off puts its rendered picture here
    uint8_t TitleFromFile;      // 1: the document window takes the file's name as its caption
    uint8_t Reserved3;          // 0
};

// The picture list: an array of record pointers and their count. Only item 0 is read.
struct TImageInfoList {
    void *Reserved;             // null
    TImageInfo *const *Items;
    int32_t Count;
};

// The host's callback: the low byte of Changed is 1 when the picture was changed, else 0.
typedef void (*TPluginCallBack)(int32_t Changed);

// The entry points a plug-in exports, by name.
typedef int32_t (*TPluginInitProc)(uintptr_t AppHandle, TGlobInfo Info);
typedef const char *(*TPluginGetNameProc)(void);
typedef bool (*TPluginSendImageInfoProc)(const TImageInfoList *List);
typedef bool (*TPluginShowPluginProc)(TPluginCallBack CallBack);
typedef bool (*TPluginActivateProc)(const char *FileName);
typedef void (*TPluginClosePluginProc)(void);
typedef void (*TPluginDeActivateProc)(void);
typedef void (*TPluginCallBackReadyProc)(void);

} // extern "C"

// The application handle a host passes to Init: the one application object that host and
// plug-in share. A plug-in compares it with its own to tell that it runs inside that host.
uintptr_t ApplicationHandle();

// A received boundary string as the receiver's own copy (null gives the empty text).
QString CopyBoundaryText(const char *Text);

// A TGlobInfo together with the storage of its two texts.
class TGlobInfoBuffer {
public:
    TGlobInfoBuffer() = default;
    TGlobInfoBuffer(const QString &PluginFolder, const QString &HostFolder, uintptr_t HostWindow);
    QString PluginFolder() const { return QString::fromUtf8(FPluginFolder); }
    QString HostFolder() const { return QString::fromUtf8(FHostFolder); }
    uintptr_t HostWindow() const { return FHostWindow; }
    // Valid while this buffer lives and is not changed.
    TGlobInfo Record() const;

private:
    QByteArray FPluginFolder;
    QByteArray FHostFolder;
    uintptr_t FHostWindow = 0;
};

// A picture list of the sender, owning its records and their texts.
class TPluginImageList {
public:
    TPluginImageList();
    ~TPluginImageList();
    TPluginImageList(const TPluginImageList &) = delete;
    TPluginImageList &operator=(const TPluginImageList &) = delete;

    // Appends a zero-filled record naming FileName; Picture goes into Reserved2.
    void Add(const QString &FileName, const void *Picture = nullptr);
    int Count() const { return int(FRecords.size()); }
    QString FileName(int Index) const;
    const TImageInfoList *List() const { return &FList; }

private:
    struct TEntry;
    void Refresh();
    std::vector<std::unique_ptr<TEntry>> FRecords;
    std::vector<TImageInfo *> FPointers;
    TImageInfoList FList{};
};

// The one further plug-in library a module has loaded, with its bound entry points.
struct TProgrammInfo {
    TPluginLibrary Handle;                              // not loaded when none
    QString Path;                                       // the path it was loaded from
    TPluginInitProc Init = nullptr;
    TPluginSendImageInfoProc SendImageInfo = nullptr;
    TPluginShowPluginProc ShowPlugin = nullptr;
    TPluginClosePluginProc ClosePlugin = nullptr;
    TPluginCallBackReadyProc CallBackReady = nullptr;   // optional
    void ClearEntries();
    // The four required entry points are bound.
    bool IsBound() const { return Init && SendImageInfo && ShowPlugin && ClosePlugin; }
};

// The message shown when a library cannot be loaded.
QString UnableToLoadText(const QString &Path);

// Loads (once) the plug-in at Path (relative to ProgramFolder, or absolute), binds its entry
// points and calls its Init with AppHandle and Info: 1 on success, -1 on failure. No file at
// Path fails silently; a path outside ProgramFolder's Plugins/ folder or a file that does not
// load shows UnableToLoadText; a library missing one of the four required entry points is
// unloaded again. A library already loaded is used as it is, whatever Path says.
int LoadProgrammLibrary(TProgrammInfo &Programm, const QString &Path, const QString &ProgramFolder,
                        const TGlobInfo &Info, uintptr_t AppHandle = ApplicationHandle());
// Loads and binds as above without calling Init: false on failure (with the same messages).
bool BindProgrammLibrary(TProgrammInfo &Programm, const QString &Path, const QString &ProgramFolder);
// Frees the library when one is loaded.
void UnloadProgrammLibrary(TProgrammInfo &Programm);
