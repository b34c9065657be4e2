/*
 * Turns a text into a checked URL and passes it to a hook or to the desktop. ShellOpenTarget only
 * decides, and ShellOpen acts on its answer. The hook is one slot for the whole process, so nested
 * scopes must end in reverse order of creation.
 */
#include "platform/ui/ShellOpen.h"

#include <QDesktopServices>
#include <QFileInfo>

#include <utility>

namespace {

TShellOpenHook &Hook()
{
    static TShellOpenHook hook;
    return hook;
}

bool IsWebOrMail(const QString &target)
{
    return target.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
           || target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive);
}

// A plain document: a regular file that is not a program and not a desktop entry (which the
// desktop would run rather than show).
bool IsLocalDocument(const QFileInfo &info)
{
    if (!info.exists() || !info.isFile())
        return false;
    // One execute bit, whoever it is for, is enough to refuse the file.
    if (info.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther))
        return false;
    const QString suffix = info.suffix().toLower();
    return suffix != u"desktop" && suffix != u"sh";
}

} // namespace

QUrl ShellOpenTarget(const QString &target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return QUrl();
    if (IsWebOrMail(t)) {
        const QUrl url(t, QUrl::TolerantMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != u"mailto" && url.host().isEmpty()))
            return QUrl();
        return url;
    }
    if (t.contains(QLatin1String("://")))
        return QUrl();
    const QFileInfo info(t);
    if (!IsLocalDocument(info))
        return QUrl();
    // A relative path is resolved against the current directory.
    return QUrl::fromLocalFile(info.absoluteFilePath());
}

bool ShellOpen(const QString &target)
{
    const QUrl url = ShellOpenTarget(target);
    if (!url.isValid())
        return false;
    if (Hook())
        return Hook()(url);
    return QDesktopServices::openUrl(url);
}

TShellOpenScope::TShellOpenScope(TShellOpenHook hook) : FPrevious(std::exchange(Hook(), std::move(hook))) {}

TShellOpenScope::~TShellOpenScope() { Hook() = std::move(FPrevious); }
