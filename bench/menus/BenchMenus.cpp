// Opening the main window's menus: each of its eight pop-up menus opened in turn (its pop-up
// rules on aboutToShow, the menu painter measuring and drawing every entry, the window shown and
// painted) against plain menus with the same entries, states and sub-menu in the same run. The
// window stands over the built program folder in edit mode on a one-item design. Opening the
// owner-drawn menus may cost at most 1.2 times the plain ones, else the run fails.
#include "bench/common/FastestReporter.h"
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/form/WorkForm.h"
#include "document/frame/QvCustomFrame.h"
#include "document/objects/QvObject.h"
#include "editor/FormFormEditor.h"
#include "editor/FramePlacing.h"
#include "editor/QvManager.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const char *const MenuNames[] = {"PopupMenuFile", "PopupMenuEdit", "PopupMenuView", "PopupMenuDB",
                                 "PopupMenuInternet", "PopupMenuHelp", "MenuAttributes", "MenuPlacing"};

struct TMenuWindow {
    TMenuWindow()
    {
        SetSettingsStore(std::make_unique<TSettingsStore>(Home.path() + QStringLiteral("/settings.ini")));
        SetWorkFolderBase(Home.path() + u'/');
        Dialogs.SetUnexpectedHandler([](const QString &) {});
        Window = std::make_unique<TFormFormEditor>(QStringLiteral(TESSARO_PROGRAM_FOLDER));
        Window->MarkStarted();
        Window->resize(1000, 720);
        Window->show();
        OpenDesign();
        for (const char *name : MenuNames) {
            Menus.push_back(Window->Menu(QLatin1String(name)));
            Plain.push_back(PlainCopy(*Menus.back()));
        }
    }
    ~TMenuWindow()
    {
        Plain.clear();
        if (OpenDocument())
            OpenDocument()->Saved = true;
        Window->CloseDocument();
        CloseOpenDocument();
        Window.reset();
        SetSettingsStore(nullptr);
        SetWorkFolderBase(QString());
    }

    // A design of one item with a picture region, saved and opened as Open opens it, in edit mode.
    void OpenDesign()
    {
        TQvCustomForm doc(true, [] { return std::make_unique<TQvCustomFrame>(); });
        doc.PageWidthMm = 210;
        doc.PageHeightMm = 297;
        doc.SetZoom(1.0);
        TQvCustomFrame &frame = *doc.Frames[0];
        TShapeSpec spec;
        spec.Kind = skRectangle;
        spec.Left = 20;
        spec.Top = 20;
        spec.Width = 200;
        spec.Height = 100;
        frame.AddRegionOfKind(spec, okImage, QStringLiteral("Block"))->SetFillColors(0, 0xFF0000, -1);
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, 300, 400, 0);
        sheet.RenderPlacement(0, 300, 200, 1.0, doc);
        const QString path = Home.path() + QStringLiteral("/card.shp");
        if (!doc.SaveToFile(&sheet, path, 0) || !Window->Manager()->OpenDesignPath(path, Window->PaperWidth, Window->PaperHeight))
            return;
        Window->EditFrameMIClick();
        if (TWorkFrame *current = OpenDocument()->CurrentWorkFrame())
            current->SelectRegion(0, true, true);
    }

    // The same entries with the same texts, keys and states, drawn by the application's style.
    static std::unique_ptr<QMenu> PlainCopy(const QMenu &menu)
    {
        auto copy = std::make_unique<QMenu>();
        for (const QAction *a : menu.actions()) {
            QAction *c = a->isSeparator() ? copy->addSeparator() : copy->addAction(a->text());
            c->setShortcut(a->shortcut());
            c->setCheckable(a->isCheckable());
            c->setChecked(a->isChecked());
            c->setVisible(a->isVisible());
            c->setEnabled(a->isEnabled());
            if (a->menu()) {
                QMenu *sub = copy->addMenu(a->text());
                for (const QAction *s : a->menu()->actions())
                    sub->addAction(s->text());
                copy->removeAction(c);
            }
        }
        return copy;
    }

    QTemporaryDir Home;
    TScriptedDialogService Dialogs;
    TDialogServiceScope Scope{Dialogs};
    std::unique_ptr<TFormFormEditor> Window;
    std::vector<QMenu *> Menus;
    std::vector<std::unique_ptr<QMenu>> Plain;
};

// Made in main, after the application object and freed before it.
TMenuWindow *GMenuWindow = nullptr;

TMenuWindow &MenuWindow() { return *GMenuWindow; }

void Open(QMenu &menu, const QPoint &at)
{
    menu.popup(at);
    QApplication::processEvents();
    menu.hide();
    QApplication::processEvents();
}

void OwnerDrawnMenus(benchmark::State &state)
{
    TMenuWindow &w = MenuWindow();
    const QPoint at = w.Window->mapToGlobal(QPoint(40, 40));
    for (auto _ : state)
        for (QMenu *menu : w.Menus)
            Open(*menu, at);
}

void PlainMenus(benchmark::State &state)
{
    TMenuWindow &w = MenuWindow();
    const QPoint at = w.Window->mapToGlobal(QPoint(40, 40));
    for (auto _ : state)
        for (const auto &menu : w.Plain)
            Open(*menu, at);
}

constexpr int Rounds = 5;

// Both cases once a round, so each owner-drawn run is set against the plain run beside it.
void RegisterRound()
{
    benchmark::RegisterBenchmark("OwnerDrawnMenus", OwnerDrawnMenus)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("PlainMenus", PlainMenus)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TFastestReporter reporter;
    auto window = std::make_unique<TMenuWindow>();
    GMenuWindow = window.get();
    RunRounds(reporter, Rounds, RegisterRound);
    GMenuWindow = nullptr;
    window.reset();
    reporter.ReportLimit(reporter.PairedRatio("OwnerDrawnMenus/real_time", "PlainMenus/real_time"), 1.2,
                         "opening the owner-drawn menus costs %.2f times plain menus (limit 1.2; median of the paired runs)\n");
    benchmark::Shutdown();
    return reporter.ExitStatus();
}
