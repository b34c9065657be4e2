#include "document/database/SheetChild.h"

#include "document/database/SheetError.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the child writes: cells as (row, column, UTF-8 text) in region order, or one failure.
enum TRecord : uint8_t { rCell = 1, rFailure = 2 };

constexpr size_t MaxChildOutput = size_t(1) << 31;

class TPipeWriter {
public:
    explicit TPipeWriter(int fd) : FFd(fd) {}
    void Put(const void *data, size_t size)
    {
        const auto *bytes = static_cast<const char *>(data);
        FBuffer.insert(FBuffer.end(), bytes, bytes + size);
        if (FBuffer.size() >= 1 << 16)
            Flush();
    }
    void PutText(const QByteArray &text)
    {
        const uint32_t size = uint32_t(text.size());
        Put(&size, 4);
        Put(text.constData(), size_t(text.size()));
    }
    bool Flush()
    {
        size_t written = 0;
        while (written < FBuffer.size()) {
            const ssize_t n = write(FFd, FBuffer.data() + written, FBuffer.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            written += size_t(n);
        }
        FBuffer.clear();
        return true;
    }

private:
    int FFd;
    std::vector<char> FBuffer;
};

[[noreturn]] void ReadInChild(const std::function<void(TSheetCells &)> &read, int fd)
{
    TPipeWriter out(fd);
    try {
        TSheetCells cells;
        read(cells);
        const TSheetRegion region = cells.CurrentRegion();
        for (int32_t row = 0; row < region.Rows; ++row)
            for (const auto *cell = region.RowBegin(row); cell != region.RowEnd(row); ++cell) {
                const uint8_t kind = rCell;
                const uint32_t r = uint32_t(row);
                const uint32_t c = uint32_t(cell->Column);
                out.Put(&kind, 1);
                out.Put(&r, 4);
                out.Put(&c, 4);
                out.PutText(cell->Text.toUtf8());
            }
    } catch (const std::exception &error) {
        const uint8_t kind = rFailure;
        out.Put(&kind, 1);
        out.PutText(QByteArray(error.what()));
        out.Flush();
        _exit(1);
    }
    _exit(out.Flush() ? 0 : 1);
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
    // The exit code, or -1 when the child did not end by itself.
    int Wait()
    {
        int status = 0;
        const pid_t pid = FPid;
        FPid = -1;
        pid_t done;
        do
            done = waitpid(pid, &status, 0);
        while (done < 0 && errno == EINTR);
        return done == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t FPid;
};

std::vector<char> ReadAll(int fd)
{
    std::vector<char> data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ChildReadSeconds);
    std::vector<char> buffer(size_t(1) << 16);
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
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw ESheetError("the workbook cannot be read");
        if (n == 0)
            return data;
        data.insert(data.end(), buffer.data(), buffer.data() + n);
        if (data.size() > MaxChildOutput)
            throw ESheetError("the sheet holds too much to import");
    }
}

TSheetRegion TakeRegion(const std::vector<char> &data, int status)
{
    TSheetCells cells;
    size_t at = 0;
    auto take = [&](void *to, size_t size) {
        if (data.size() - at < size)
            throw ESheetError("the workbook cannot be read");
        std::memcpy(to, data.data() + at, size);
        at += size;
    };
    while (at < data.size()) {
        uint8_t kind = 0;
        take(&kind, 1);
        uint32_t row = 0, column = 0, size = 0;
        if (kind == rCell) {
            take(&row, 4);
            take(&column, 4);
        } else if (kind != rFailure) {
            throw ESheetError("the workbook cannot be read");
        }
        take(&size, 4);
        if (data.size() - at < size)
            throw ESheetError("the workbook cannot be read");
        const std::string_view text(data.data() + at, size);
        at += size;
        if (kind == rFailure)
            throw ESheetError(std::string(text));
        cells.SetUtf8(int32_t(std::min<uint32_t>(row, INT32_MAX)), int32_t(std::min<uint32_t>(column, INT32_MAX)), text);
    }
    if (status != 0)
        throw ESheetError("the workbook cannot be read");
    return cells.CurrentRegion();
}

}   // namespace

TSheetRegion ReadSheetInChild(const std::function<void(TSheetCells &)> &read)
{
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
        ReadInChild(read, fds[1]);
    }
    TChild child(pid);
    output.Close();
    const std::vector<char> data = ReadAll(input.Get());
    return TakeRegion(data, child.Wait());
}
