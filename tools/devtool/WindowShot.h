#pragma once
// The windows of `tessaro-devtool window-shot`: each source file registers its windows with a
// name, what FILE is ("-" when the window takes none) and a help text, and how to make the
// window over the started program. The command shows the window offscreen, lets it settle and
// writes a grab of it as PNG.
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

class QWidget;
class TFormFormEditor;

// What a window is made from: the main window started on the program folder (offscreen, without
// start-up screens) and FILE ("" when none was given).
struct TWindowShotContext {
    TFormFormEditor &MainWindow;
    QString File;
};

// A FILE the window cannot be made from: the command says why and ends with 1.
class EWindowShotError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TWindowShotMaker = std::function<std::unique_ptr<QWidget>(TWindowShotContext &)>;

struct TWindowShot {
    QString File;   // what FILE is, "-" for none
    QString Help;
    TWindowShotMaker Make;
};

std::map<QString, TWindowShot> &WindowShots();

struct TWindowShotRegistration {
    TWindowShotRegistration(const QString &name, const QString &file, const QString &help, TWindowShotMaker make)
    {
        WindowShots()[name] = TWindowShot{file, help, std::move(make)};
    }
};
