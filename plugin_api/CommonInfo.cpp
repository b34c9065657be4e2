/*
 * Builds the C records that a host hands to a plug-in and binds the functions the plug-in exports.
 * The buffer and list classes keep UTF-8 copies of their texts and lend out raw pointers into
 * them, so they must outlive the use of the records. Binding first looks for the file, then loads
 * the library unless one is loaded, then looks up the entry points; LoadProgrammLibrary adds the
 * Init call. Unloading drops the function pointers along with the library.
 */
#include "plugin_api/CommonInfo.h"

#include "platform/rt/DialogService.h"
#include "platform/rt/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

uintptr_t ApplicationHandle() { return reinterpret_cast<uintptr_t>(QCoreApplication::instance()); }

QString CopyBoundaryText(const char *Text) { return Text ? QString::fromUtf8(Text) : QString(); }

TGlobInfoBuffer::TGlobInfoBuffer(const QString &PluginFolder, const QString &HostFolder, uintptr_t HostWindow)
    : FPluginFolder(PluginFolder.toUtf8()), FHostFolder(HostFolder.toUtf8()), FHostWindow(HostWindow)
{
}

TGlobInfo TGlobInfoBuffer::Record() const
{
    // The pointers lead into this object's byte arrays, so calling this on a temporary buffer
    // leaves them dangling after the full expression.
    return TGlobInfo{FPluginFolder.constData(), FHostFolder.constData(), FHostWindow, 0};
}

// Each entry sits in its own heap block, so the record and the text it points to keep their
// addresses when FRecords grows.
struct TPluginImageList::TEntry {
    QByteArray FileName;
    TImageInfo Record{};
};

TPluginImageList::TPluginImageList() { Refresh(); }

TPluginImageList::~TPluginImageList() = default;

void TPluginImageList::Add(const QString &FileName, const void *Picture)
{
    auto entry = std::make_unique<TEntry>();
    entry->FileName = FileName.toUtf8();
    entry->Record.FileName = entry->FileName.constData();
    entry->Record.Reserved2 = Picture;
    FRecords.push_back(std::move(entry));
    Refresh();
}

QString TPluginImageList::FileName(int Index) const
{
    if (Index < 0 || Index >= Count())
        return {};
    return QString::fromUtf8(FRecords[size_t(Index)]->FileName);
}

void TPluginImageList::Refresh()
{
    // Rebuilt after every Add, because growth may move the pointer array and leave Items stale.
    // List() keeps its address, but an Items value copied earlier may dangle.
    FPointers.clear();
    for (const auto &entry : FRecords)
        FPointers.push_back(&entry->Record);
    FList.Reserved = nullptr;
    FList.Items = FPointers.data();
    FList.Count = int32_t(FPointers.size());
}

void TProgrammInfo::ClearEntries()
{
    Init = nullptr;
    SendImageInfo = nullptr;
    ShowPlugin = nullptr;
    ClosePlugin = nullptr;
    CallBackReady = nullptr;
}

QString UnableToLoadText(const QString &Path) { return QStringLiteral("Unable to load \n") + Path; }

namespace {

QString FullPluginPath(const QString &Path, const QString &ProgramFolder)
{
    QString path = Path.trimmed();
    path.replace('\\', '/');
    return QDir::isAbsolutePath(path) ? path : IncludeTrailingSlash(ProgramFolder) + path;
}

} // namespace

bool BindProgrammLibrary(TProgrammInfo &Programm, const QString &Path, const QString &ProgramFolder)
{
    // Kept with the configured suffix for the stored path and the message; only the existence
    // check uses the ".so" name.
    const QString full = FullPluginPath(Path, ProgramFolder);
    // A configured Windows name still names our library ("GravelinDLL.dll").
    QString file = full;
    if (file.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        file = file.left(file.size() - 4) + QStringLiteral(".so");
    if (!QFileInfo::exists(file))
        return false;
    if (!Programm.Handle.IsLoaded()) {
        Programm.ClearEntries();
        Programm.Path = full;
        const QString library = ResolvePluginLibrary(full, ProgramFolder);
        if (library.isEmpty() || !Programm.Handle.Load(library)) {
            ShowMessage(UnableToLoadText(full));
            return false;
        }
    }
    TPluginLibrary &library = Programm.Handle;
    Programm.Init = library.Function<TPluginInitProc>("Init");
    Programm.SendImageInfo = library.Function<TPluginSendImageInfoProc>("SendImageInfo");
    Programm.ShowPlugin = library.Function<TPluginShowPluginProc>("ShowPlugin");
    Programm.ClosePlugin = library.Function<TPluginClosePluginProc>("ClosePlugin");
    Programm.CallBackReady = library.Function<TPluginCallBackReadyProc>("CallBackReady");
    // CallBackReady may stay null here, so callers must test it before use. A missing required
    // entry drops the whole library, also one that was loaded before this call.
    if (!Programm.IsBound()) {
        UnloadProgrammLibrary(Programm);
        return false;
    }
    return true;
}

int LoadProgrammLibrary(TProgrammInfo &Programm, const QString &Path, const QString &ProgramFolder,
                        const TGlobInfo &Info, uintptr_t AppHandle)
{
    if (!BindProgrammLibrary(Programm, Path, ProgramFolder))
        return -1;
    // Runs on each successful bind, also when the library was already loaded.
    Programm.Init(AppHandle, Info);
    return 1;
}

void UnloadProgrammLibrary(TProgrammInfo &Programm)
{
    // Cleared before the unload, since these addresses point into the library's code; IsBound() is
    // false from here on.
    Programm.ClearEntries();
    Programm.Handle.Unload();
}
