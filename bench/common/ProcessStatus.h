#pragma once
// The memory figures of this process as the kernel keeps them in /proc/self/status, and the
// reset of its peak.

#include <QtGlobal>

#include <fstream>
#include <string>

// A line of /proc/self/status in bytes, by its key with the colon ("VmRSS:" the resident size,
// "VmHWM:" its peak); 0 when the line is missing.
inline qint64 ProcessStatusBytes(const char *key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stoll(line.substr(std::string(key).size())) * 1024;
    return 0;
}

// Lets the peak resident size ("VmHWM:") start again from the present one.
inline void ResetProcessPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
