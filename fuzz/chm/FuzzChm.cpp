// fuzz_chm: a compiled help file read as the help window reads it: opened, its opening page
// found, and its pages and system records read. chmlib reads only named files, so the bytes
// are handed to it as an anonymous in-memory file.
#include "platform/ui/ChmFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const int fd = memfd_create("fuzz_chm", 0);
    if (fd < 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    {
        TChmFile chm;
        if (chm.Open(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
            const QString topic = chm.DefaultTopic();
            chm.Read(topic);
            for (const char *name : {"/#SYSTEM", "/#TOPICS", "/#STRINGS", "/index.htm", "/../x", "/sub/two.htm"})
                chm.Read(QLatin1String(name));
        }
    }
    close(fd);
    return 0;
}
