#include "document/database/XlsSheetReader.h"

#include "document/database/SheetCells.h"
#include "document/database/SheetError.h"

#include <QLocale>
#include <QTime>

#include <freexl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// libfreexl trusts lengths and chains of the file it reads (a damaged workbook makes it read past
// its buffers), so it runs in a child process of its own: the child writes the cells it reads
// into a pipe, and a child that crashes, hangs past its time or says too much leaves only an
// unreadable workbook behind.

namespace {

constexpr int ReadSeconds = 30;
constexpr qsizetype MaxCells = qsizetype(1) << 23;

enum TRecord : uint8_t { rNumber = 1, rText = 2, rDate = 3 };

// ---------------------------------------------------------------- the child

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
    bool Flush()
    {
        size_t written = 0;
        while (written < FBuffer.size()) {
            const ssize_t n = write(FFd, FBuffer.data() + written, FBuffer.size() - written);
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

void PutCell(TPipeWriter &out, TRecord kind, uint32_t row, uint16_t column)
{
    out.Put(&kind, 1);
    out.Put(&row, 4);
    out.Put(&column, 2);
}

void PutText(TPipeWriter &out, TRecord kind, uint32_t row, uint16_t column, const char *text)
{
    const size_t length = std::min<size_t>(std::strlen(text), 4 * size_t(TSheetCells::MaxCellText));
    const uint32_t size = uint32_t(length);
    PutCell(out, kind, row, column);
    out.Put(&size, 4);
    out.Put(text, length);
}

// Exit codes of the child: 0 read, 1 unreadable workbook, 2 no worksheet.
[[noreturn]] void ReadInChild(const std::string &path, int fd)
{
    TPipeWriter out(fd);
    const void *book = nullptr;
    if (freexl_open(path.c_str(), &book) != FREEXL_OK)
        _exit(1);
    unsigned int sheets = 0;
    if (freexl_get_info(book, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0 ||
        freexl_select_active_worksheet(book, 0) != FREEXL_OK)
        _exit(2);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_worksheet_dimensions(book, &rows, &columns) != FREEXL_OK)
        _exit(1);
    rows = std::min<unsigned int>(rows, TSheetCells::MaxRows);
    for (unsigned int r = 0; r < rows; ++r)
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell;
            if (freexl_get_cell_value(book, r, c, &cell) != FREEXL_OK)
                _exit(1);
            switch (cell.type) {
            case FREEXL_CELL_INT: {
                const double value = cell.value.int_value;
                PutCell(out, rNumber, r, c);
                out.Put(&value, sizeof value);
                break;
            }
            case FREEXL_CELL_DOUBLE:
                PutCell(out, rNumber, r, c);
                out.Put(&cell.value.double_value, sizeof cell.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                if (cell.value.text_value)
                    PutText(out, rText, r, c, cell.value.text_value);
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (cell.value.text_value)
                    PutText(out, rDate, r, c, cell.value.text_value);
                break;
            default:
                break;
            }
        }
    _exit(out.Flush() ? 0 : 1);
}

// ---------------------------------------------------------------- the parent

// An anonymous file in memory holding the bytes, reachable by a path while it is open.
class TMemoryFile {
public:
    explicit TMemoryFile(const QByteArray &bytes)
    {
        FHandle = memfd_create("tessaro-sheet", MFD_CLOEXEC);
        if (FHandle < 0)
            throw ESheetError("no memory file for the workbook");
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(FHandle, bytes.constData() + written, size_t(bytes.size() - written));
            if (n <= 0) {
                close(FHandle);
                throw ESheetError("no memory file for the workbook");
            }
            written += n;
        }
    }
    ~TMemoryFile() { close(FHandle); }
    TMemoryFile(const TMemoryFile &) = delete;
    TMemoryFile &operator=(const TMemoryFile &) = delete;
    std::string Path() const { return "/proc/self/fd/" + std::to_string(FHandle); }

private:
    int FHandle = -1;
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
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status);
    }

private:
    pid_t FPid;
};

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

// Everything the child writes, within the time it has; throws when it takes longer.
std::vector<char> ReadAll(int fd)
{
    std::vector<char> data;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(ReadSeconds);
    char buffer[1 << 16];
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
            return data;
        data.insert(data.end(), buffer, buffer + n);
        if (data.size() > size_t(MaxCells) * 16 + (size_t(1) << 28))
            throw ESheetError("the sheet holds too many cells to import");
    }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS", as libfreexl writes dates and times.
void SetDateText(TSheetCells &cells, int row, int column, const std::string &text)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (text.size() == 8 && std::sscanf(text.c_str(), "%d:%d:%d", &hour, &minute, &second) == 3) {
        cells.SetText(row, column, QLocale().toString(QTime(hour, minute, second), QLocale::ShortFormat));
        return;
    }
    const int parts = std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d", &year, &month, &day, &hour, &minute, &second);
    if (parts == 3 || parts == 6)
        cells.SetDateTime(row, column, year, month, day, hour, minute, second);
    else
        cells.SetUtf8(row, column, text);
}

void TakeCells(const std::vector<char> &data, TSheetCells &cells)
{
    size_t at = 0;
    auto take = [&](void *to, size_t size) {
        if (data.size() - at < size)
            throw ESheetError("the workbook cannot be read");
        std::memcpy(to, data.data() + at, size);
        at += size;
    };
    while (at < data.size()) {
        uint8_t kind = 0;
        uint32_t row = 0;
        uint16_t column = 0;
        take(&kind, 1);
        take(&row, 4);
        take(&column, 2);
        if (kind == rNumber) {
            double value = 0;
            take(&value, sizeof value);
            cells.SetNumber(int32_t(row), column, value);
        } else if (kind == rText || kind == rDate) {
            uint32_t size = 0;
            take(&size, 4);
            if (data.size() - at < size)
                throw ESheetError("the workbook cannot be read");
            const std::string text(data.data() + at, size);
            at += size;
            if (kind == rText)
                cells.SetUtf8(int32_t(row), column, text);
            else
                SetDateText(cells, int32_t(row), column, text);
        } else {
            throw ESheetError("the workbook cannot be read");
        }
        if (cells.CellCount() > MaxCells)
            throw ESheetError("the sheet holds too many cells to import");
    }
}

}   // namespace

void ReadXlsSheet(const QByteArray &bytes, TSheetCells &cells)
{
    const TMemoryFile file(bytes);
    const std::string path = file.Path();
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
        ReadInChild(path, fds[1]);
    }
    TChild child(pid);
    output.Close();
    const std::vector<char> data = ReadAll(input.Get());
    const int status = child.Wait();
    if (status == 2)
        throw ESheetError("the workbook has no worksheet");
    if (status != 0)
        throw ESheetError("the workbook cannot be read");
    TakeCells(data, cells);
}
