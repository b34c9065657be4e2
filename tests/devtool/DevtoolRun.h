#pragma once
// Runs tessaro-devtool, or another program a test needs, as a developer runs it: to its end,
// keeping its exit code and what it wrote on each stream.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

struct TRun {
    // -1 when the program did not end by itself within the time given.
    int Status = -1;
    QByteArray Out, Err;
};

constexpr int DevtoolTimeoutMs = 60000;

// An empty environment leaves the program this process's environment.
inline TRun RunProgram(const QString &program, const QStringList &arguments, int timeoutMs = DevtoolTimeoutMs,
                       const QProcessEnvironment &environment = {})
{
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start(program, arguments);
    TRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.Status = process.exitCode();
    run.Out = process.readAllStandardOutput();
    run.Err = process.readAllStandardError();
    return run;
}

inline TRun RunDevtool(const QStringList &arguments, int timeoutMs = DevtoolTimeoutMs,
                       const QProcessEnvironment &environment = {})
{
    return RunProgram(QStringLiteral(TESSARO_DEVTOOL), arguments, timeoutMs, environment);
}

// This process's environment with the cache folder (the base of the program's work folder, where
// archives are unpacked) in the given folder, so that a test's runs leave the user's alone.
inline QProcessEnvironment WithCacheFolder(const QString &folder)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CACHE_HOME"), folder);
    return env;
}
