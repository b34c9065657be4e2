#pragma once
// A spreadsheet that cannot be read: damaged, of no format the reader knows, or refused by one of
// its bounds (a zip that would inflate too far, too many cells).
#include <stdexcept>

class ESheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
