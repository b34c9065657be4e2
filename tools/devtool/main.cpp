// tessaro-devtool: developers' command-line tool, not part of the shipped program.
#include "tools/devtool/DevCommand.h"

#include <QApplication>
#include <cstdio>

// A function-local static is built at the first call, so a command registered by another file's
// static initialiser finds the map ready.
std::map<QString, TDevCommand> &DevCommands()
{
    static std::map<QString, TDevCommand> commands;
    return commands;
}

static int PrintUsage()
{
    std::fprintf(stderr, "usage: tessaro-devtool COMMAND ARGS...\ncommands:\n");
    for (const auto &[name, command] : DevCommands())
        std::fprintf(stderr, "  %s %s\n", qPrintable(name), qPrintable(command.Usage));
    return 2;
}

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin when constructed, so this must come first. A platform
    // the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return PrintUsage();
    // Taking the name off leaves the command with its own arguments only.
    const auto it = DevCommands().find(args.takeFirst());
    if (it == DevCommands().end())
        return PrintUsage();
    return it->second.Run(args);
}
