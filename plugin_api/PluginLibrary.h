#pragma once
// Loading of plug-in libraries. A plug-in is a shared library below the program's Plugins/
// folder; its configured name may still say ".dll", which names the ".so" of the same name.
// It is loaded with every symbol bound at once (a missing one fails the load, not a later
// call) and its own symbols kept to itself, so two plug-ins never bind each other's code.
#include <QString>

// The library file that a configured plug-in path names, or empty when it names nothing below
// programFolder + "Plugins/". configured is relative to programFolder (the host's plug-in list
// says "Plugins\Calvessa\Calvessa.dll") or absolute; '\' separators are read as '/'. The file
// must exist, and no link in it may lead out of the Plugins folder.
QString ResolvePluginLibrary(const QString &configured, const QString &programFolder);

// The folder (ending in '/') of the loaded module that holds address: a plug-in asks this with
// the address of one of its own functions to find the folder it was loaded from.
QString ModuleFolderOf(const void *address);

class TPluginLibrary {
public:
    TPluginLibrary() = default;
    TPluginLibrary(const TPluginLibrary &) = delete;
    TPluginLibrary &operator=(const TPluginLibrary &) = delete;
    ~TPluginLibrary();

    // Loads the library at a path that ResolvePluginLibrary gave. False with ErrorText() set
    // when it cannot be loaded; a library already loaded stays and the call succeeds.
    bool Load(const QString &path);
    bool IsLoaded() const { return FHandle != nullptr; }
    QString Path() const { return FPath; }
    QString ErrorText() const { return FError; }
    // The exported function or object of that name; nullptr when the library lacks it.
    void *Symbol(const char *name) const;
    template <typename TFunction>
    TFunction Function(const char *name) const
    {
        return reinterpret_cast<TFunction>(Symbol(name));
    }
    // Unloads the library. Call it after the plug-in's windows are gone and while the
    // application object still exists: windows the plug-in scheduled for deletion are deleted
    // first, since their code lives in the library.
    void Unload();

private:
    void *FHandle = nullptr;
    QString FPath;
    QString FError;
};
