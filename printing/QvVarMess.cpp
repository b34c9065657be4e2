/*
 * Builds a fixed-size dialog from the texts of one interface file section and reports which button
 * was pressed. ShowVariants runs it: the constructor lays out the controls, exec waits, and Answer
 * reads what the clicked button stored before accepting. Only the print section has a layout; for
 * another section the dialog is empty and the answer stays -1.
 */
#include "printing/QvVarMess.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/Paths.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {

const QString PrintSection = QStringLiteral("formvarmessprint");
constexpr int Margin = 10;
constexpr int Side = 20;
constexpr int ButtonHeight = 25;

QString InterfaceFile()
{
    const QString path = TessaroGlobals().Param.InterfaceFolder + QStringLiteral("Feparam.Int");
    const QString found = FindFileCaseInsensitive(path);
    return found.isEmpty() ? path : found;
}

} // namespace

TQvFormVarMess::TQvFormVarMess(const QString &section, QWidget *parent)
    : QDialog(parent), FSection(section.toLower()), FIni(std::make_unique<TIniFile>(InterfaceFile()))
{
    setWindowTitle(QGuiApplication::applicationDisplayName());
    if (FSection == PrintSection)
        BuildPrintLayout();
    setFixedSize(size());
}

TQvFormVarMess::~TQvFormVarMess() = default;

void TQvFormVarMess::BuildPrintLayout()
{
    FAnswer = 2;
    const QString blank = QStringLiteral(" ");
    int top = Margin;
    int widestLabel = 0;
    for (int i = 0; i < LabelCount; ++i) {
        auto *label = new QLabel(FIni->ReadString(FSection, QStringLiteral("labelmess%1").arg(i), blank), this);
        label->adjustSize();
        label->move(Margin, top);
        widestLabel = std::max(widestLabel, label->width());
        // An empty text takes no height, so the next control moves up. The default of one blank is
        // not empty and still takes a line.
        if (!label->text().isEmpty())
            top = label->geometry().bottom() + 1 + Margin;
        FLabels.append(label);
    }
    const QFontMetrics fm(font());
    int widestButton = 0;
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QPushButton(FIni->ReadString(FSection, QStringLiteral("buttonvar%1").arg(i), blank), this);
        // QDialog lets Enter press an auto-default button, which could give an answer the user did
        // not choose.
        button->setAutoDefault(false);
        const int width = fm.horizontalAdvance(button->text());
        widestButton = std::max(widestButton, width);
        button->setGeometry(Margin, top, width, ButtonHeight);
        top += ButtonHeight + Margin;
        connect(button, &QPushButton::clicked, this, [this, i] {
            FAnswer = i;
            accept();
        });
        FButtons.append(button);
    }
    // The common width is known only after all buttons are made, so they are placed again. A
    // widest text of 80 and labels of 150 give buttons of 100, a client width of 190 and a left
    // edge of 45.
    const int buttonWidth = widestButton + Side;
    const int clientWidth = std::max(widestLabel, buttonWidth) + 2 * Side;
    for (QPushButton *button : FButtons)
        button->setGeometry((clientWidth - buttonWidth) / 2, button->y(), buttonWidth, ButtonHeight);
    resize(clientWidth, FButtons.back()->geometry().bottom() + 1 + Margin);
}

int ShowVariants(const QString &section, QWidget *parent)
{
    TQvFormVarMess dialog(section, parent);
    dialog.exec();
    return dialog.Answer();
}
