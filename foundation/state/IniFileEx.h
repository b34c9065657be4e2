#pragma once
// An ini file that decides what a failed write means to its caller.
//
// mode 0: the write error propagates (EIniWriteError);
// mode 1: the user is told ("Write_error" text of the language store, a blank, the file
//         name) and the error is consumed;
// mode 2: the error is consumed silently.
// The destructor writes what is still pending, under the same rule.
#include "platform/rt/IniFile.h"

#include <cstdint>

enum TIniWriteErrorMode : std::uint8_t {
    iwePropagate = 0,
    iweShowMessage = 1,
    iweIgnore = 2,
};

class TIniFileEx : public TIniFile {
public:
    explicit TIniFileEx(const QString &fileName, TIniWriteErrorMode mode = iwePropagate);
    ~TIniFileEx() override;

    TIniWriteErrorMode WriteErrorMode() const { return FMode; }
    void SetWriteErrorMode(TIniWriteErrorMode mode) { FMode = mode; }

    void WriteString(const QString &section, const QString &key, const QString &value) override;
    void EraseSection(const QString &section) override;
    void UpdateFile() override;

private:
    // Runs a write under the error mode; returns false when it failed and was consumed.
    template <typename F>
    bool Guarded(F &&write);

    TIniWriteErrorMode FMode;
    bool FFailed = false;   // the last write failed (its change is still pending)
};

// The language table of this unit: row 0 is the write-error text.
void RegisterIniFileExTexts();
int IniFileExTextBase();
