#pragma once
// A test program environment: a private settings store and work folder under a temporary home,
// a temporary program folder, scripted dialogs and a shell that only records what it opens.
#include "editor/FormGallery.h"
#include "editor/ProgramStart.h"
#include "editor/QvManagerForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "foundation/state/TextLists.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/SettingsStore.h"
#include "platform/rt/WorkFolder.h"
#include "platform/ui/ShellOpen.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <memory>

class TProgramFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        LangFree();
        RegisterUnitTexts();
        SetSettingsStore(std::make_unique<TSettingsStore>(Home.File(QStringLiteral("settings.ini"))));
        SetWorkFolderBase(Home.Path());
        FPreviousHook = std::make_unique<TShellOpenScope>([this](const QUrl &url) {
            Opened.append(url.toString());
            return true;
        });
        FScope = std::make_unique<TDialogServiceScope>(Dialogs);
        // A shown main window opens the start screen or the gallery on its first activation;
        // unless a test drives them itself they are closed as a user would close them (the
        // start screen by its gallery button, so that the program goes on).
        FStartupCloser = std::make_unique<QTimer>();
        FStartupCloser->setInterval(10);
        QObject::connect(FStartupCloser.get(), &QTimer::timeout, [this] {
            if (!CloseStartupWindows)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *screen = qobject_cast<TQvManagerForm *>(modal))
                screen->WizardButtonClick(screen->WizardButton);
            else if (auto *gallery = qobject_cast<TGalleryForm *>(modal))
                gallery->reject();
        });
        FStartupCloser->start();
    }
    void TearDown() override
    {
        FStartupCloser.reset();
        FScope.reset();
        FPreviousHook.reset();
        SetSettingsStore(nullptr);
        SetWorkFolderBase(QString());
        LangFree();
        ResetTessaroGlobals();
    }

    // The main window's interface texts in the program folder: 90 numbered messages and the
    // sections it reads, empty.
    void WriteMainWindowTexts()
    {
        QByteArray messages;
        for (int i = 1; i <= 90; ++i)
            messages += "mess" + QByteArray::number(i) + ": message " + QByteArray::number(i) + ";\n";
        Program.Write(QStringLiteral("Interf/FEparam.Int"), messages + "[formformeditor]\n");
        Program.Write(QStringLiteral("Interf/dbparam.int"), "mess1: db;\n");
        Program.Write(QStringLiteral("Interf/FrameParam.ini"), "[main_info]\n");
    }

    TTempFolder Home;
    TTempFolder Program;
    TScriptedDialogService Dialogs;
    QStringList Opened;
    bool CloseStartupWindows = true;

private:
    std::unique_ptr<TDialogServiceScope> FScope;
    std::unique_ptr<QTimer> FStartupCloser;
    std::unique_ptr<TShellOpenScope> FPreviousHook;
};
