#pragma once
// Opening an address or a document with the desktop's handler. Only http, https and mailto
// addresses and existing local document files are opened; everything else (other schemes,
// folders, programs, desktop entries, missing files) is refused with false.
#include <QString>
#include <QUrl>

#include <functional>

// The URL that would be opened, or an invalid QUrl when the target is refused.
QUrl ShellOpenTarget(const QString &target);
bool ShellOpen(const QString &target);

// Tests install a hook that receives the checked URL in place of the desktop handler, for the
// life of a scope; without one QDesktopServices opens it.
using TShellOpenHook = std::function<bool(const QUrl &)>;
class TShellOpenScope {
public:
    explicit TShellOpenScope(TShellOpenHook hook);
    ~TShellOpenScope();
    TShellOpenScope(const TShellOpenScope &) = delete;
    TShellOpenScope &operator=(const TShellOpenScope &) = delete;

private:
    TShellOpenHook FPrevious;
};
