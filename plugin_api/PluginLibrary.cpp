/*
 * Turns a configured plug-in name into a real file below Plugins/ and manages the loaded library's
 * handle. ResolvePluginLibrary yields the path for Load, Symbol looks names up in the open handle,
 * and Unload or the destructor closes it. Failures come back as an empty text, false or nullptr,
 * not as exceptions.
 */
#include "plugin_api/PluginLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace {

QString WithSlash(QString folder)
{
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

} // namespace

QString ResolvePluginLibrary(const QString &configured, const QString &programFolder)
{
    QString name = configured.trimmed();
    name.replace('\\', '/');
    if (name.isEmpty() || programFolder.isEmpty())
        return {};
    if (name.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        name = name.left(name.size() - 4) + QStringLiteral(".so");
    const QString plugins = QFileInfo(WithSlash(programFolder) + QStringLiteral("Plugins")).canonicalFilePath();
    const QFileInfo file(QDir::isAbsolutePath(name) ? name : WithSlash(programFolder) + name);
    const QString real = file.canonicalFilePath();   // empty when the file does not exist
    // Both paths are canonical, so links and ".." are resolved before they are compared. The added
    // slash makes the match end at a folder name: "/app/PluginsOld/a.so" does not start with
    // "/app/Plugins/".
    if (plugins.isEmpty() || real.isEmpty() || !real.startsWith(WithSlash(plugins)) || !QFileInfo(real).isFile())
        return {};
    return real;
}

QString ModuleFolderOf(const void *address)
{
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname)
        return {};
    return WithSlash(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath());
}

TPluginLibrary::~TPluginLibrary() { Unload(); }

bool TPluginLibrary::Load(const QString &path)
{
    if (FHandle)
        return true;
    FError.clear();
    FHandle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        // dlerror() hands out its message once and then resets, so it is read a single time and
        // kept; the path stands in when there is none.
        const char *reason = dlerror();
        FError = reason ? QString::fromLocal8Bit(reason) : path;
        return false;
    }
    FPath = path;
    return true;
}

void *TPluginLibrary::Symbol(const char *name) const { return FHandle ? dlsym(FHandle, name) : nullptr; }

void TPluginLibrary::Unload()
{
    if (!FHandle)
        return;
    // The null receiver means that pending deletions are not limited to the plug-in's own objects.
    // This must come before dlclose, which may unmap the destructors they need.
    if (QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    dlclose(FHandle);
    FHandle = nullptr;
    FPath.clear();
}
