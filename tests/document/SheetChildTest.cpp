/*
 * Compares a sheet read in a child process with the same sheet read in this one. ReadSheetInChild
 * takes a function that fills a TSheetCells; the tests run that function here too, take
 * CurrentRegion and compare the texts. Further tests cover the errors thrown when the child fails,
 * the checks of TSheetRegion::FromParts, and the end of a reading child whose parent is killed.
 * That last test follows the reader through /proc, so it needs Linux.
 */
#include "document/database/SheetCells.h"
#include "document/database/SheetChild.h"
#include "document/database/SheetError.h"
#include "tests/document/SheetFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Cells of every kind a reader sets, out of order, with a shared string shown twice.
void FillMixedCells(TSheetCells &cells)
{
    // Index 0 is shown by two cells, 1 starts with a byte order mark, and 2 is longer than
    // MaxCellText, so its text has to come back cut.
    cells.Shared = {"shared", "\xEF\xBB\xBFwith a mark", std::string(40000, 'y')};
    cells.SetShared(0, 0, 0);
    cells.SetUtf8(0, 1, "Анна 😀");
    cells.SetNumber(0, 2, 42);
    cells.SetBool(1, 0, true);
    cells.SetShared(1, 1, 0);
    cells.SetShared(1, 2, 1);
    cells.SetText(2, 1, "text");
    cells.SetShared(2, 0, 2);
    cells.SetUtf8(2, 2, "bad \xFF byte");
    cells.SetNumber(2, 3, -7.5);
    cells.SetShared(3, 3, 99);   // past the table: present, but shows nothing
    cells.SetUtf8(0, 0, "replaced");
}

// Whether the process is gone or only a zombie waiting for a reaper that may never come.
bool ProcessEnded(pid_t pid)
{
    // The line reads like "123 (name) Z 1 ...". The name may itself hold spaces and brackets, so
    // the state is looked for two characters after the last ')'. No file or no line means the
    // process is gone.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}   // namespace

TEST(SheetChild, TheRegionReadInAChildEqualsTheOneReadHere)
{
    TSheetCells here;
    FillMixedCells(here);
    const TSheetRegion expected = here.CurrentRegion();
    const TSheetRegion handed = ReadSheetInChild(FillMixedCells);
    ASSERT_EQ(handed.Rows, 4);
    ASSERT_EQ(handed.Columns, 4);
    EXPECT_EQ(RegionRows(handed), RegionRows(expected));
    EXPECT_EQ(handed.Text(0, 0), "replaced");
    EXPECT_EQ(handed.Text(0, 1), QString::fromUtf8("Анна 😀"));
    EXPECT_EQ(handed.Text(1, 1), "shared");
    EXPECT_EQ(handed.Text(1, 2), "with a mark") << "a leading byte order mark is dropped, as everywhere";
    EXPECT_EQ(handed.Text(2, 0).size(), TSheetCells::MaxCellText);
    EXPECT_EQ(handed.Text(2, 2), QString::fromUtf8("bad \xFF byte"));
    EXPECT_EQ(handed.Text(2, 3), TSheetCells::NumberText(-7.5));
    // This cell is the sole one in row 3, so the four rows asserted above depend on a cell without
    // text still counting as present.
    EXPECT_EQ(handed.Text(3, 3), "");

    // A copy shares what the child handed over and outlives the original.
    TSheetRegion copy;
    {
        const TSheetRegion again = ReadSheetInChild(FillMixedCells);
        copy = again;
    }
    EXPECT_EQ(RegionRows(copy), RegionRows(expected));
}

// More cells and texts than the child hands over in one piece, with shared strings shown again
// pieces later and a region that ends before the sheet does.
TEST(SheetChild, ARegionHandedOverInManyPiecesEqualsTheOneReadHere)
{
    // Row 12000 and column 4 stay empty, which leaves the last two cells outside the region and
    // gives 12000 * 4 = 48000 cells inside it.
    const auto fill = [](TSheetCells &cells) {
        for (int s = 0; s < 500; ++s)
            cells.Shared.push_back("shared " + std::to_string(s) + std::string(size_t(s % 40), 'x'));
        for (int32_t r = 0; r < 12000; ++r) {
            cells.SetShared(r, 0, uint32_t(r % 500));
            cells.SetUtf8(r, 1, "Строка " + std::to_string(r));
            cells.SetNumber(r, 2, r * 0.25);
            cells.SetShared(r, 3, uint32_t((r * 7) % 500));
        }
        cells.SetUtf8(12001, 0, "below the region");
        cells.SetUtf8(5, 5, "beside it");
    };
    TSheetCells here;
    fill(here);
    const TSheetRegion expected = here.CurrentRegion();
    const TSheetRegion handed = ReadSheetInChild(fill);
    ASSERT_EQ(handed.Rows, 12000);
    ASSERT_EQ(handed.Columns, 4);
    EXPECT_EQ(handed.CellCount(), 48000);
    EXPECT_EQ(RegionRows(handed), RegionRows(expected));
    // 11999 * 7 = 83993, and 83993 % 500 = 493, so the last cell shows shared string 493.
    EXPECT_EQ(handed.Text(11999, 3), QString::fromStdString(here.Shared[(11999 * 7) % 500]));
}

TEST(SheetChild, AFailingOrCrashingChildLeavesAClearError)
{
    struct TCase {
        const char *What;
        void (*Read)(TSheetCells &);
        const char *Message;
    } cases[] = {
        {"a reason thrown", [](TSheetCells &) { throw ESheetError("the worksheet cannot be read"); },
         "the worksheet cannot be read"},
        {"a crash", [](TSheetCells &) { std::abort(); }, "the workbook cannot be read"},
        {"an exit without a word", [](TSheetCells &) { std::_Exit(0); }, "the workbook cannot be read"},
    };
    for (const TCase &c : cases) {
        try {
            ReadSheetInChild(c.Read);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const ESheetError &error) {
            EXPECT_STREQ(error.what(), c.Message) << c.What;
        }
    }
}

TEST(SheetChild, PartsThatDoNotFitTogetherAreRefused)
{
    using TCell = TSheetRegion::TCellText;
    // TCell::Make takes the column, the start in the block and the length. Row r owns the cells
    // from Starts[r] up to Starts[r + 1]. With two characters in the block, Make(0, 1, 2) would
    // end at 3, and {0, 1, 0} would give row 1 the cells from 1 to 0.
    const std::vector<char16_t> block{u'a', u'b'};
    struct TCase {
        const char *What;
        int32_t Rows, Columns;
        std::vector<uint32_t> Starts;
        std::vector<TCell> Cells;
    } cases[] = {
        {"a piece past the block", 1, 1, {0, 1}, {TCell::Make(0, 1, 2)}},
        {"an empty text", 1, 1, {0, 1}, {TCell::Make(0, 0, 0)}},
        {"a column outside the region", 1, 1, {0, 1}, {TCell::Make(1, 0, 1)}},
        {"columns out of order", 1, 2, {0, 2}, {TCell::Make(1, 0, 1), TCell::Make(0, 1, 1)}},
        {"row starts past the cells", 1, 1, {0, 2}, {TCell::Make(0, 0, 1)}},
        {"falling row starts", 2, 1, {0, 1, 0}, {TCell::Make(0, 0, 1)}},
        {"more rows than a sheet has", TSheetCells::MaxRows + 1, 1, {}, {}},
    };
    for (const TCase &c : cases)
        EXPECT_THROW(TSheetRegion::FromParts(c.Rows, c.Columns, nullptr, c.Starts, c.Cells, block), ESheetError)
            << c.What;
    const std::vector<uint32_t> starts{0, 1};
    const std::vector<TCell> cells{TCell::Make(0, 0, 2)};
    EXPECT_EQ(TSheetRegion::FromParts(1, 1, nullptr, starts, cells, block).Text(0, 0), "ab");
}

TEST(SheetChild, AReadingChildEndsWithItsProgram)
{
    // Three processes take part: this test, the program it forks, and the reader that
    // ReadSheetInChild starts from the program. The reader's pid comes back through the pipe,
    // since this test is not its parent and cannot wait for it.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    const pid_t program = fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        // The program's reading child tells who it is and then reads forever.
        close(said[0]);
        try {
            ReadSheetInChild([&](TSheetCells &) {
                const pid_t self = getpid();
                [[maybe_unused]] const ssize_t written = write(said[1], &self, sizeof self);
                for (;;)
                    pause();
            });
        } catch (...) {
        }
        // The fork is a copy of the test runner, so it must end here: going on would run the
        // remaining tests a second time, and exit() would flush output buffers copied from the
        // parent.
        _exit(0);
    }
    // With this end left open, read() below would block for good if the program and its reader
    // ended without writing.
    close(said[1]);
    pid_t reader = 0;
    const ssize_t got = read(said[0], &reader, sizeof reader);
    close(said[0]);
    kill(program, SIGKILL);
    waitpid(program, nullptr, 0);
    // Checked after the kill and the wait, because a failed ASSERT leaves the test at once and
    // would leave the program running.
    ASSERT_EQ(got, ssize_t(sizeof reader));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ProcessEnded(reader) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool ended = ProcessEnded(reader);
    if (!ended)
        kill(reader, SIGKILL);
    EXPECT_TRUE(ended) << "the reading child outlived its killed program";
}
