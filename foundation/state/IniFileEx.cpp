#include "foundation/state/IniFileEx.h"

#include "foundation/state/IniApp.h"
#include "platform/rt/DialogService.h"

namespace {

int GIniFileExBase = -1;

const TLangTableRow IniFileExTexts[] = {
    // The shipped default is the original Russian wording; the language file gives ours.
    {"Write_error", "Параметры не могут быть сохранены!"},
};

} // namespace

void RegisterIniFileExTexts()
{
    GIniFileExBase = LangRegister(IniFileExTexts, std::size(IniFileExTexts), QStringLiteral("IniFileEx"));
}

int IniFileExTextBase() { return GIniFileExBase; }

TIniFileEx::TIniFileEx(const QString &fileName, TIniWriteErrorMode mode) : TIniFile(fileName), FMode(mode) {}

TIniFileEx::~TIniFileEx()
{
    // A destructor must not throw: a failure that should propagate is reported like mode 1,
    // and a change whose failure the user was already told about is not reported twice.
    if (FMode == iwePropagate)
        FMode = iweShowMessage;
    if (FFailed)
        FMode = iweIgnore;
    Guarded([this] { TIniFile::UpdateFile(); });
}

template <typename F>
bool TIniFileEx::Guarded(F &&write)
{
    try {
        write();
        FFailed = false;
        return true;
    } catch (const EIniWriteError &) {
        FFailed = true;
        if (FMode == iwePropagate)
            throw;
        if (FMode == iweShowMessage) {
            const QString text = GIniFileExBase >= 0 ? LangGetString(GIniFileExBase)
                                                     : QString::fromUtf8(IniFileExTexts[0].Default);
            MessageBox(text + u' ' + FileName(), QString(), MB_OK);
        }
        return false;
    }
}

void TIniFileEx::WriteString(const QString &section, const QString &key, const QString &value)
{
    Guarded([&] { TIniFile::WriteString(section, key, value); });
}

void TIniFileEx::EraseSection(const QString &section)
{
    Guarded([&] { TIniFile::EraseSection(section); });
}

void TIniFileEx::UpdateFile()
{
    Guarded([this] { TIniFile::UpdateFile(); });
}
