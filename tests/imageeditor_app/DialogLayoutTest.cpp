// Every registered parameter dialog of the editor opens at its layout's size: opened by its own
// command over an open picture (the command that names it, or a test command for a dialog no
// command names yet), each control it shows lies wholly inside it. The oil paint dialog once
// opened as a 100 x 30 sliver on an X display (its preview ran while it was being shown); run the
// test with QT_QPA_PLATFORM=xcb under xvfb-run to try the window system's own sizing.
#include "imageeditor/app/FormMain.h"
#include "imageeditor/core/FilterDialogService.h"
#include "imageeditor/core/filters/GeometricFilters.h"
#include "imageeditor/core/filters/FilterCommand.h"
#include "tests/common/TestSupport.h"
#include "tests/imageeditor_app/EditorTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The dialog's class name for each command class that names one.
QHash<QString, QString> CommandsByDialog(TConnectorObject &Context)
{
    QHash<QString, QString> Commands;
    for (const QString &Class : ActionClasses().ClassNames()) {
        const std::unique_ptr<TActionObject> Object = ActionClasses().Create(Class, Context);
        QString Dialog;
        if (const auto *Lead = dynamic_cast<const TBaseLeadFilters *>(Object.get()))
            Dialog = Lead->DialogClassName;
        else if (const auto *Geometric = dynamic_cast<const TGeometricFilter *>(Object.get()))
            Dialog = Geometric->DialogClassName;
        if (!Dialog.isEmpty() && !Commands.contains(Dialog.toCaseFolded()))
            Commands.insert(Dialog.toCaseFolded(), Class);
    }
    return Commands;
}

} // namespace

TEST(DialogLayout, EveryRegisteredDialogHoldsAllItsControls)
{
    TTempFolder Temp;
    QImage Picture(300, 200, QImage::Format_RGB32);
    Picture.fill(QColor(40, 110, 170));
    ASSERT_TRUE(Picture.save(Temp.File("picture.png")));
    TFormMain Form(TFormMain::PluginMode);
    Form.resize(900, 600);
    ASSERT_TRUE(Form.OpenForEditing(Temp.File("picture.png"), nullptr));
    const QHash<QString, QString> Commands = CommandsByDialog(Form.Context());
    const QStringList Names = RegisteredFilterDialogs();
    ASSERT_GE(Names.size(), 30);
    for (const QString &Name : Names) {
        SCOPED_TRACE(Name.toStdString());
        QStringList Outside;
        QSize Shown;
        bool Seen = false;
        QTimer Inspect;
        Inspect.setInterval(5);
        QObject::connect(&Inspect, &QTimer::timeout, [&] {
            auto *Dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!Dialog || !Dialog->isVisible())
                return;
            Inspect.stop();
            Seen = true;
            Shown = Dialog->size();
            for (QWidget *W : Dialog->findChildren<QWidget *>()) {
                if (!W->isVisibleTo(Dialog) || W->isWindow())
                    continue;
                const QRect At(W->mapTo(Dialog, QPoint(0, 0)), W->size());
                if (!Dialog->rect().contains(At))
                    Outside << W->objectName() + QStringLiteral(" (") + QLatin1String(W->metaObject()->className()) + u')';
            }
            Dialog->reject();
        });
        Inspect.start();
        if (Commands.contains(Name)) {
            Form.RunNonMouseAction(Commands.value(Name));
        } else {
            TTestInvertAction Command(Form.Context());
            TFilterPreview Preview(Form.Context(), Command);
            ShowFilterDialog(Name, Preview, QStringLiteral("Caption"));
        }
        ASSERT_TRUE(Seen);
        EXPECT_TRUE(Outside.isEmpty()) << Shown.width() << " x " << Shown.height() << ": "
                                       << Outside.join(QStringLiteral(", ")).toStdString();
    }
}
