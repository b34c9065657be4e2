#include "document/database/SheetChild.h"

#include "document/database/SheetError.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The child hands the region over in a memory file: a header, then the row starts, the cells and
// the block of texts as the region keeps them, so the program takes them over without reading
// them cell by cell. The pipe carries only a failure's reason, and its end tells that the child
// is done.
struct THeader {
    uint64_t Magic;
    int32_t Rows;
    int32_t Columns;
    uint64_t RowStarts;
    uint64_t Cells;
    uint64_t BlockUnits;
};
constexpr uint64_t HeaderMagic = 0x5453686565745231ull;   // "TSheetR1"

constexpr uint64_t MaxChildOutput = uint64_t(1) << 31;

// What the child says through the pipe: the region is ready in the memory file, or the reading
// failed, followed by the reason's length and text.
constexpr char RegionReady = 'R';
constexpr char Failed = 'F';

bool WriteAll(int fd, const void *data, size_t size, off_t &at)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= size_t(n);
        at += n;
    }
    return true;
}

bool WriteRegion(int fd, const TSheetRegion &region)
{
    const uint64_t size = sizeof(THeader) + region.RowStarts().size() * sizeof(uint32_t) +
                          region.Cells().size() * sizeof(TSheetRegion::TCellText) +
                          region.Block().size() * sizeof(char16_t);
    if (size > MaxChildOutput)
        throw ESheetError("the sheet holds too much to import");
    const THeader header{HeaderMagic, region.Rows, region.Columns, region.RowStarts().size(), region.Cells().size(),
                         region.Block().size()};
    off_t at = 0;
    return WriteAll(fd, &header, sizeof header, at) &&
           WriteAll(fd, region.RowStarts().data(), region.RowStarts().size() * sizeof(uint32_t), at) &&
           WriteAll(fd, region.Cells().data(), region.Cells().size() * sizeof(TSheetRegion::TCellText), at) &&
           WriteAll(fd, region.Block().data(), region.Block().size() * sizeof(char16_t), at);
}

[[noreturn]] void ReadInChild(const std::function<void(TSheetCells &)> &read, int memory, int pipe)
{
    try {
        TSheetCells cells;
        read(cells);
        if (!WriteRegion(memory, cells.CurrentRegion()))
            _exit(1);
        // Said before the child's memory is given back, which for a large sheet takes a while
        // the program need not wait for.
        [[maybe_unused]] const ssize_t said = write(pipe, &RegionReady, 1);
        _exit(0);
    } catch (const std::exception &error) {
        const std::string reason = error.what();
        const uint32_t size = uint32_t(std::min<size_t>(reason.size(), 4096));
        [[maybe_unused]] const ssize_t a = write(pipe, &Failed, 1);
        [[maybe_unused]] const ssize_t b = write(pipe, &size, 4);
        [[maybe_unused]] const ssize_t c = write(pipe, reason.data(), size);
        _exit(1);
    }
}

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd() { Close(); }
    TFd(const TFd &) = delete;
    TFd &operator=(const TFd &) = delete;
    int Get() const { return FFd; }
    void Close()
    {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

// The child, ended and reaped however the reading ends.
class TChild {
public:
    explicit TChild(pid_t pid) : FPid(pid) {}
    ~TChild()
    {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;
    // A child that said its region is ready is reaped in the background while its memory is
    // given back.
    void Release()
    {
        std::thread([pid = FPid] { waitpid(pid, nullptr, 0); }).detach();
        FPid = -1;
    }

private:
    pid_t FPid;
};

// What the child says through the pipe until it closes its end: nothing, or a failure's reason.
std::string WaitForChild(int fd)
{
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ChildReadSeconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw ESheetError("the workbook takes too long to read");
        pollfd wait{fd, POLLIN, 0};
        const int ready = poll(&wait, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            throw ESheetError("the workbook takes too long to read");
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ESheetError("the workbook cannot be read");
        if (n == 0)
            return said;
        if (said.size() < 8192)
            said.append(buffer, size_t(n));
        if (said.size() == 1 && said[0] == RegionReady)
            return said;
    }
}

void ThrowChildFailure(const std::string &said)
{
    uint32_t size = 0;
    if (said.size() >= 5 && said[0] == Failed)
        std::memcpy(&size, said.data() + 1, 4);
    if (said.size() >= 5 && said[0] == Failed && said.size() - 5 == size)
        throw ESheetError(said.substr(5));
    throw ESheetError("the workbook cannot be read");
}

// The child's memory file, mapped as it stands: the region it holds is used in place.
TSheetRegion TakeRegion(int fd)
{
    struct stat file {};
    if (fstat(fd, &file) != 0)
        throw ESheetError("the workbook cannot be read");
    const uint64_t size = uint64_t(file.st_size);
    if (size > MaxChildOutput)
        throw ESheetError("the sheet holds too much to import");
    if (size < sizeof(THeader))
        throw ESheetError("the workbook cannot be read");
    void *mapped = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (mapped == MAP_FAILED)
        throw ESheetError("the workbook cannot be read");
    const std::shared_ptr<const void> keep(mapped, [size](const void *at) { munmap(const_cast<void *>(at), size_t(size)); });
    THeader header;
    std::memcpy(&header, mapped, sizeof header);
    // The counts must add up to the file exactly before anything is made of them.
    const uint64_t body = size - sizeof header;
    if (header.Magic != HeaderMagic || header.RowStarts > body / sizeof(uint32_t) ||
        header.Cells > body / sizeof(TSheetRegion::TCellText) || header.BlockUnits > body / sizeof(char16_t) ||
        header.RowStarts * sizeof(uint32_t) + header.Cells * sizeof(TSheetRegion::TCellText) +
                header.BlockUnits * sizeof(char16_t) != body)
        throw ESheetError("the workbook cannot be read");
    const char *at = static_cast<const char *>(mapped) + sizeof header;
    const std::span rowStarts(reinterpret_cast<const uint32_t *>(at), size_t(header.RowStarts));
    at += header.RowStarts * sizeof(uint32_t);
    const std::span cells(reinterpret_cast<const TSheetRegion::TCellText *>(at), size_t(header.Cells));
    at += header.Cells * sizeof(TSheetRegion::TCellText);
    const std::span block(reinterpret_cast<const char16_t *>(at), size_t(header.BlockUnits));
    return TSheetRegion::FromParts(header.Rows, header.Columns, keep, rowStarts, cells, block);
}

}   // namespace

TSheetRegion ReadSheetInChild(const std::function<void(TSheetCells &)> &read)
{
    TFd memory(memfd_create("tessaro-sheet-region", MFD_CLOEXEC));
    if (memory.Get() < 0)
        throw ESheetError("no memory file for reading the workbook");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw ESheetError("no pipe for reading the workbook");
    TFd input(fds[0]);
    TFd output(fds[1]);
    const pid_t pid = fork();
    if (pid < 0)
        throw ESheetError("no process for reading the workbook");
    if (pid == 0) {
        close(fds[0]);
        ReadInChild(read, memory.Get(), fds[1]);
    }
    TChild child(pid);
    output.Close();
    const std::string said = WaitForChild(input.Get());
    if (said.size() != 1 || said[0] != RegionReady)
        ThrowChildFailure(said);
    child.Release();
    return TakeRegion(memory.Get());
}
