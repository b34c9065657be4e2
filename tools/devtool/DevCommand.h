#pragma once
// Subcommand registry of tessaro-devtool. Each source file registers its commands with a
// static TDevCommandRegistration; main() looks the first argument up by name.
#include <QStringList>
#include <functional>
#include <map>

using TDevCommandFunc = std::function<int(const QStringList &args)>;

struct TDevCommand {
    QString Usage;
    TDevCommandFunc Run;
};

std::map<QString, TDevCommand> &DevCommands();

struct TDevCommandRegistration {
    TDevCommandRegistration(const QString &name, const QString &usage, TDevCommandFunc run)
    {
        DevCommands()[name] = TDevCommand{usage, std::move(run)};
    }
};
