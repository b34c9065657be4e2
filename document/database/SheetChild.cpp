#include "document/database/SheetChild.h"

#include "document/database/SheetError.h"

#include <fcntl.h>
#include <linux/falloc.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The child hands the region over in a memory file: a header, the row starts, the cells (room
// for the most the region can have) and, from a page boundary on, the block of texts, each as
// the region keeps it, so the program takes them over without reading them cell by cell. The
// child writes them a chunk at a time as they are made, so the region is never whole in its
// memory beside the cells it was made from. The pipe carries only a failure's reason, and its
// end tells that the child is done.
struct THeader {
    uint64_t Magic;
    int32_t Rows;
    int32_t Columns;
    uint64_t RowStarts;
    uint64_t Cells;
    uint64_t CellsAt;   // bytes from the file's start
    uint64_t BlockAt;   // bytes from the file's start, a whole number of pages
    uint64_t BlockUnits;
};
constexpr uint64_t HeaderMagic = 0x5453686565745232ull;   // "TSheetR2"

constexpr uint64_t MaxChildOutput = uint64_t(1) << 31;
// Free heap above which it goes back to the system before the fork rather than after it.
constexpr size_t LargeFreeHeap = size_t(64) << 20;
// The room by which the child's heap grows in large steps, and the allocator's own.
constexpr size_t LargeHeapStep = size_t(64) << 20;

// What the child says through the pipe: the region is ready in the memory file, or the reading
// failed, followed by the reason's length and text.
constexpr char RegionReady = 'R';
constexpr char Failed = 'F';

uint64_t PageSize() { return uint64_t(sysconf(_SC_PAGESIZE)); }

uint64_t RoundUp(uint64_t value, uint64_t step) { return (value + step - 1) / step * step; }

void WriteAll(int fd, const void *data, size_t size, uint64_t at)
{
    const auto *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw ESheetError("no memory for reading the workbook");
        bytes += n;
        size -= size_t(n);
        at += uint64_t(n);
    }
}

// The region written into the memory file as the cells give it.
class TRegionFile final : public TSheetCells::TRegionOutput {
public:
    explicit TRegionFile(int fd) : FFd(fd) {}

    void Begin(int32_t rows, int32_t columns, size_t mostCells) override
    {
        FHeader.Rows = rows;
        FHeader.Columns = columns;
        FHeader.RowStarts = rows > 0 ? uint64_t(rows) + 1 : 0;
        FHeader.CellsAt = RoundUp(sizeof(THeader) + FHeader.RowStarts * sizeof(uint32_t), sizeof(TSheetRegion::TCellText));
        FHeader.BlockAt = RoundUp(FHeader.CellsAt + uint64_t(mostCells) * sizeof(TSheetRegion::TCellText), PageSize());
        if (FHeader.BlockAt > MaxChildOutput)
            throw ESheetError("the sheet holds too much to import");
    }
    void Cells(std::span<const TSheetRegion::TCellText> cells) override
    {
        WriteAll(FFd, cells.data(), cells.size_bytes(), FHeader.CellsAt + FHeader.Cells * sizeof(TSheetRegion::TCellText));
        FHeader.Cells += cells.size();
    }
    void Block(std::span<const char16_t> units) override
    {
        if (FHeader.BlockAt + (FHeader.BlockUnits + units.size()) * sizeof(char16_t) > MaxChildOutput)
            throw ESheetError("the sheet holds too much to import");
        WriteAll(FFd, units.data(), units.size_bytes(), FHeader.BlockAt + FHeader.BlockUnits * sizeof(char16_t));
        FHeader.BlockUnits += units.size();
    }
    void End(std::span<const uint32_t> rowStarts) override
    {
        WriteAll(FFd, rowStarts.data(), rowStarts.size_bytes(), sizeof(THeader));
        if (ftruncate(FFd, off_t(FHeader.BlockAt + FHeader.BlockUnits * sizeof(char16_t))) != 0)
            throw ESheetError("no memory for reading the workbook");
        WriteAll(FFd, &FHeader, sizeof FHeader, 0);
    }

private:
    int FFd;
    THeader FHeader{HeaderMagic, 0, 0, 0, 0, 0, 0, 0};
};

[[noreturn]] void ReadInChild(const std::function<void(TSheetCells::TRegionOutput &)> &writeRegion, int memory, int pipe)
{
    try {
        // Blocks above 4 MiB are mapped each on its own and given back as soon as they are
        // freed; left in the heap (as the allocator does once it has freed one such block), a
        // workbook's inflated parts would stay beside what follows. Smaller ones (the pieces of
        // a worksheet, one after another) are reused in the heap.
        mallopt(M_MMAP_THRESHOLD, 4 << 20);
        TRegionFile output(memory);
        writeRegion(output);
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

// The pages taken in advance beyond the end of what the child wrote.
void GiveBackPagesPast(int fd, uint64_t taken)
{
    struct stat file {};
    if (taken > 0 && fstat(fd, &file) == 0 && uint64_t(file.st_size) < taken)
        fallocate(fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, file.st_size, off_t(taken - uint64_t(file.st_size)));
}

// A part of the child's memory file, mapped as it stands and unmapped with the last region
// that uses it.
std::shared_ptr<const char> MapPart(int fd, uint64_t at, uint64_t size)
{
    if (size == 0)
        return std::shared_ptr<const char>();
    void *mapped = mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED | MAP_POPULATE, fd, off_t(at));
    if (mapped == MAP_FAILED)
        throw ESheetError("the workbook cannot be read");
    return std::shared_ptr<const char>(static_cast<const char *>(mapped),
                                       [size](const char *part) { munmap(const_cast<char *>(part), size_t(size)); });
}

// The region in the child's memory file, used in place: the row starts and cells in one mapping,
// the block in another (the room left between them is never touched).
TSheetRegion TakeRegion(int fd)
{
    struct stat file {};
    if (fstat(fd, &file) != 0)
        throw ESheetError("the workbook cannot be read");
    const uint64_t size = uint64_t(file.st_size);
    if (size > MaxChildOutput)
        throw ESheetError("the sheet holds too much to import");
    THeader header;
    if (size < sizeof header || pread(fd, &header, sizeof header, 0) != ssize_t(sizeof header))
        throw ESheetError("the workbook cannot be read");
    // The parts must lie in order inside the file, and the block end it, before anything is made
    // of them; every count is bounded by the file's size first, so no sum below overflows.
    const uint64_t cellSize = sizeof(TSheetRegion::TCellText);
    if (header.Magic != HeaderMagic || header.RowStarts > size / sizeof(uint32_t) || header.Cells > size / cellSize ||
        header.BlockUnits > size / sizeof(char16_t) || header.CellsAt > size || header.BlockAt > size ||
        header.CellsAt < sizeof header + header.RowStarts * sizeof(uint32_t) || header.CellsAt % cellSize != 0 ||
        header.CellsAt + header.Cells * cellSize > header.BlockAt || header.BlockAt % PageSize() != 0 ||
        header.BlockAt + header.BlockUnits * sizeof(char16_t) != size)
        throw ESheetError("the workbook cannot be read");
    if (header.Cells == 0)
        return {};
    const std::shared_ptr<const char> table = MapPart(fd, 0, header.CellsAt + header.Cells * cellSize);
    const std::shared_ptr<const char> texts = MapPart(fd, header.BlockAt, header.BlockUnits * sizeof(char16_t));
    const std::span rowStarts(reinterpret_cast<const uint32_t *>(table.get() + sizeof header), size_t(header.RowStarts));
    const std::span cells(reinterpret_cast<const TSheetRegion::TCellText *>(table.get() + header.CellsAt),
                          size_t(header.Cells));
    const std::span block(reinterpret_cast<const char16_t *>(texts.get()), size_t(header.BlockUnits));
    const auto keep = std::make_shared<std::pair<std::shared_ptr<const char>, std::shared_ptr<const char>>>(table, texts);
    return TSheetRegion::FromParts(header.Rows, header.Columns, keep, rowStarts, cells, block);
}

}   // namespace

void GrowChildHeapInLargeSteps()
{
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, int(LargeHeapStep));
}

TSheetRegion ReadSheetInChild(const std::function<void(TSheetCells &)> &read, uint64_t expectedBytes)
{
    return ReadRegionInChild(
        [&read](TSheetCells::TRegionOutput &output) {
            TSheetCells cells;
            read(cells);
            cells.WriteCurrentRegion(output);
        },
        expectedBytes);
}

TSheetRegion ReadRegionInChild(const std::function<void(TSheetCells::TRegionOutput &)> &write, uint64_t expectedBytes)
{
    TFd memory(memfd_create("tessaro-sheet-region", MFD_CLOEXEC));
    if (memory.Get() < 0)
        throw ESheetError("no memory file for reading the workbook");
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw ESheetError("no pipe for reading the workbook");
    TFd input(fds[0]);
    TFd output(fds[1]);
    // The free memory of the heap goes back to the system in the program, not in the child: a
    // child that gave it back itself would walk the whole free heap once more, and the program,
    // after the child, would again write into pages the fork had marked for copying. Giving it
    // back walks every free block, a call into the kernel for each: a heap that has held a
    // large workbook takes milliseconds even when little of it is free. A large free part goes
    // back before the fork, which would otherwise copy the page tables of all of it; a smaller
    // one while the child reads, when the program would only wait.
    const bool largeFreeHeap = mallinfo2().fordblks > LargeFreeHeap;
    if (largeFreeHeap)
        malloc_trim(0);
    const pid_t program = getpid();
    const pid_t pid = fork();
    if (pid < 0)
        throw ESheetError("no process for reading the workbook");
    if (pid == 0) {
        // A child whose program has gone (killed, crashed) has no one to take its region or
        // end it at its time limit: it goes with the program, also when that went before the
        // child could ask.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != program)
            _exit(1);
        close(fds[0]);
        ReadInChild(write, memory.Get(), fds[1]);
    }
    TChild child(pid);
    output.Close();
    // The program would only wait while the child starts and reads: it takes the pages the
    // region will fill meanwhile, so that the child only copies into them.
    expectedBytes = std::min(expectedBytes, MaxChildOutput);
    if (expectedBytes > 0)
        fallocate(memory.Get(), FALLOC_FL_KEEP_SIZE, 0, off_t(expectedBytes));
    if (!largeFreeHeap)
        malloc_trim(0);
    const std::string said = WaitForChild(input.Get());
    if (said.size() != 1 || said[0] != RegionReady)
        ThrowChildFailure(said);
    child.Release();
    GiveBackPagesPast(memory.Get(), expectedBytes);
    return TakeRegion(memory.Get());
}
