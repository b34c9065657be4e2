#pragma once
// The main window with the database windows' shipped texts, and a user's ways into them: the
// Database menu opened and an entry chosen with the mouse, clicks and keys sent to the window
// a widget lies in, and modal windows handled as they come up.
#include "editor/WorkDataBase.h"
#include "tests/editor/MainWindowFixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

class TDatabaseWindowsFixture : public TMainWindowFixture {
protected:
    void SetUp() override
    {
        TMainWindowFixture::SetUp();
        // The database windows' shipped texts, in place of the fixture's one message.
        const QString texts = QStringLiteral(TESSARO_TEST_SOURCE_DIR "/../../data/Interf/dbparam.int");
        ASSERT_TRUE(Window->DatabaseWindow()->Texts().Load(texts));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // The Database menu is there while a design is open.
        OpenBlueBlockDesign();
    }
    void TearDown() override
    {
        EXPECT_TRUE(FHandlers.empty()) << FHandlers.size() << " window(s) expected but never shown";
        FHandlers.clear();
        TMainWindowFixture::TearDown();
    }

    // Runs handle on the next modal window of type T when it is shown (in the order queued).
    template <class T>
    void WhenShown(std::function<void(T &)> handle)
    {
        FHandlers.push_back({[](QWidget *modal) { return qobject_cast<T *>(modal) != nullptr; },
                             [handle](QWidget *modal) { handle(*qobject_cast<T *>(modal)); }});
    }

    // Opens the Database menu with a click on the menu bar and clicks the entry.
    void ChooseDatabaseMenu(const char *entry)
    {
        QMenuBar *bar = Window->ToolBarMenu;
        QAction *menuAction = Window->Action(QStringLiteral("DBEditorMI"));
        ASSERT_TRUE(menuAction);
        QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {},
                          bar->mapTo(Window.get(), bar->actionGeometry(menuAction).center()));
        QMenu *menu = Window->Menu(QStringLiteral("PopupMenuDB"));
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000))
            << "menu bar entry at " << bar->actionGeometry(menuAction).x() << "," << bar->actionGeometry(menuAction).y()
            << " of " << bar->width() << "x" << bar->height() << " visible " << bar->isVisible();
        QAction *action = Window->Action(QLatin1String(entry));
        ASSERT_TRUE(action);
        StartHandling();
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(action).center());
        StopHandling();
    }

    // A click at the middle of a widget (or at a point of it), through its top-level window.
    static void Click(QWidget *widget, QPoint at = QPoint(-1, -1), Qt::KeyboardModifiers modifiers = {})
    {
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        QWidget *top = widget->window();
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, modifiers, widget->mapTo(top, at));
    }
    static void DoubleClick(QWidget *widget, QPoint at)
    {
        QWidget *top = widget->window();
        QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, widget->mapTo(top, at));
    }
    // A click on a cell of a list, table or tree.
    static void ClickItem(QAbstractItemView *view, const QModelIndex &index, Qt::KeyboardModifiers modifiers = {})
    {
        Click(view->viewport(), view->visualRect(index).center(), modifiers);
    }
    // Keys typed into the window a widget lies in (the widget has the focus).
    static void Type(QWidget *widget, const QString &text)
    {
        QWindow *window = widget->window()->windowHandle();
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }
    static void Key(QWidget *widget, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(widget->window()->windowHandle(), key, modifiers);
    }

private:
    // A timer per level of modal windows: a handler that opens another modal window (its
    // click runs that window's loop) needs a watcher of its own, as a timer is not run again
    // while its own call is still on the stack.
    void StartHandling()
    {
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(20);
        QObject::connect(timer.get(), &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || FHandlers.empty() || FHandled.contains(modal) || !modal->isVisible())
                return;
            if (!FHandlers.front().Matches(modal))
                return;
            // Taken off the queue first: the handler may open further windows of its own.
            const THandler handler = FHandlers.front();
            FHandlers.pop_front();
            FHandled.append(modal);
            StartHandling();
            handler.Run(modal);
            StopHandling();
            // A window kept for several uses (the record editor) is handled again next time.
            FHandled.removeAll(modal);
        });
        timer->start();
        FTimers.push_back(std::move(timer));
    }
    void StopHandling()
    {
        FTimers.pop_back();
        FHandled.removeAll(nullptr);
    }

    struct THandler {
        std::function<bool(QWidget *)> Matches;
        std::function<void(QWidget *)> Run;
    };
    std::deque<THandler> FHandlers;
    std::vector<std::unique_ptr<QTimer>> FTimers;
    QList<QPointer<QWidget>> FHandled;
};
