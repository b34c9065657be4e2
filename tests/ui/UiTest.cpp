/*
 * Drives the real Qt dialogs, the wait cursor and the opening of links and documents without a
 * person at the screen. A dialog call blocks until the dialog closes, so each test first queues a
 * zero-delay timer; it fires inside the dialog's own event loop, finds the active modal widget,
 * checks it and presses a button. The helper therefore has to be called before the dialog is
 * opened. Links are caught by a hook, so no outside program starts.
 */
#include "platform/ui/QtDialogService.h"
#include "platform/ui/ShellOpen.h"
#include "platform/ui/WaitCursor.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <stdexcept>

namespace {

// Presses the button with the given text in the message box once it is shown, and keeps
// what the box looked like.
struct TBoxPress {
    QString Title;
    QString Text;
    // Starts as a value other than PlainText, so a later PlainText can only have come from the
    // box.
    Qt::TextFormat Format = Qt::AutoText;
    QStringList Buttons;
    QString DefaultButton;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
};

// Returns at once, before the box exists. The button text is copied, but seen is held by reference
// and has to live until the box is closed. With escape set, the text is not used.
void PressWhenShown(const QString &buttonText, TBoxPress &seen, bool escape = false)
{
    QTimer::singleShot(0, [=, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        seen.Title = box->windowTitle();
        seen.Text = box->text();
        seen.Format = box->textFormat();
        seen.Icon = box->icon();
        // The '&' marks a shortcut letter and is removed so that labels compare as plain words. A
        // box may have no default button.
        seen.DefaultButton = box->defaultButton() ? box->defaultButton()->text().remove(u'&') : QString();
        for (QAbstractButton *b : box->buttons())
            seen.Buttons.append(b->text().remove(u'&'));
        if (escape) {
            // Does what Escape or closing the window does, without pressing a button.
            box->reject();
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text().remove(u'&') == buttonText)
                b->click();
    });
}

TEST(QtDialogService, MessageBoxButtonsAndResults)
{
    TQtDialogService service;
    TBoxPress seen;
    PressWhenShown("No", seen);
    EXPECT_EQ(service.MessageBox("Save changes?", "", MB_YESNOCANCEL, MB_ICONQUESTION), IDNO);
    EXPECT_EQ(seen.Title, "");
    EXPECT_EQ(seen.Text, "Save changes?");
    EXPECT_EQ(seen.Icon, QMessageBox::Question);
    EXPECT_EQ(seen.Buttons.size(), 3);
    // Without a default flag the first button is the default.
    EXPECT_EQ(seen.DefaultButton, "Yes");

    TBoxPress second;
    PressWhenShown("OK", second);
    // The icon is given inside the flags here, while the call above passes it as its own argument;
    // both ways have to reach the box.
    EXPECT_EQ(service.MessageBox("Done", "Tessaro", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2, MB_ICONNONE), IDOK);
    EXPECT_EQ(second.Title, "Tessaro");
    EXPECT_EQ(second.Icon, QMessageBox::Warning);
    // The default is Cancel, yet the result above is OK, because the result follows the button
    // pressed.
    EXPECT_EQ(second.DefaultButton, "Cancel");

    TBoxPress closed;
    PressWhenShown("", closed, true);
    EXPECT_EQ(service.MessageBox("Really?", "", MB_YESNO, MB_ICONNONE), IDNO);  // closing means No
}

TEST(QtDialogService, MessageTextsBreakAtCarriageReturnsAndStayPlain)
{
    // Texts come from language files and from the program, written for a message box that
    // breaks lines at a carriage return and shows markup as it stands.
    TQtDialogService service;
    // A carriage return with a line feed gives one break, not two, and markup has to come through
    // unchanged.
    const struct {
        const char *Given;
        const char *Shown;
    } cases[] = {
        {"Screen resolution must be 800-600 or higher.\rProgram terminated.",
         "Screen resolution must be 800-600 or higher.\nProgram terminated."},
        {"one\r\ntwo\nthree", "one\ntwo\nthree"},
        {"<b>bold</b> & <img src=x>", "<b>bold</b> & <img src=x>"},
    };
    for (const auto &c : cases) {
        // A fresh record for each case, since the button labels are appended and would pile up.
        TBoxPress seen;
        PressWhenShown("OK", seen);
        EXPECT_EQ(service.MessageBox(c.Given, "", MB_OK, MB_ICONERROR), IDOK);
        EXPECT_EQ(seen.Text, c.Shown);
        // The text alone would look the same if the box interpreted markup, so the format is
        // checked too.
        EXPECT_EQ(seen.Format, Qt::PlainText);
    }
}

// Runs action on the modal dialog of type T as soon as it is shown.
template <typename T, typename F>
void WhenShown(F action)
{
    // The action is copied into the timer because this function returns before it runs. What the
    // action itself holds by reference must last until the dialog call returns.
    QTimer::singleShot(0, [action] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        action(dialog);
    });
}

TEST(QtDialogService, InputAndFileDialogs)
{
    TQtDialogService service;
    WhenShown<QInputDialog>([](QInputDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Caption");
        EXPECT_EQ(d->labelText(), "Name:");
        EXPECT_EQ(d->textValue(), "start");
        // As wide as the system's input query, 180 dialog units (a dialog unit across is a
        // quarter of the font's average character), so that a title like "New Database"
        // shows whole in the title bar beside its buttons.
        EXPECT_GE(d->width(), 180 * d->fontMetrics().averageCharWidth() / 4);
        QFont bold = d->font();
        bold.setBold(true);
        // The 100 pixels leave room for the title bar's buttons next to the text.
        EXPECT_GE(d->width(), QFontMetrics(bold).horizontalAdvance(QStringLiteral("New Database \u2014 Tessaro")) + 100);
        d->setTextValue("typed");
        d->accept();
    });
    EXPECT_EQ(service.InputBox("Caption", "Name:", "start"), "typed");
    WhenShown<QInputDialog>([](QInputDialog *d) { d->reject(); });
    // Cancelling gives back the starting text, as in the scripted service.
    EXPECT_EQ(service.InputBox("Caption", "Name:", "start"), "start");

    TTempFolder dir;
    TFileDialogRequest request;
    request.Title = "Save design";
    request.Folder = dir.Path();
    // Labels and masks alternate, separated by '|', and two such pairs make two file types.
    request.Filter = "Designs|*.shp|All files|*.*";
    request.DefaultExt = "shp";
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        EXPECT_EQ(d->windowTitle(), "Save design");
        EXPECT_EQ(d->selectedNameFilter(), "Designs (*.shp)");
        d->selectFile(dir.File("card"));
        // QFileDialog makes accept protected, so it is called through the base class; being
        // virtual, it still runs the file dialog's own version.
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(service.SaveFileName(request), dir.File("card.shp"));
    WhenShown<QFileDialog>([](QFileDialog *d) { d->reject(); });
    // A cancelled file dialog returns an empty name.
    EXPECT_EQ(service.SaveFileName(request), "");
}

// Picking another file type renames the name in the name box; the chosen type comes back in
// the request and gives a name typed without extension its extension.
TEST(QtDialogService, SaveDialogReportsTheChosenType)
{
    TQtDialogService service;
    TTempFolder dir;
    TFileDialogRequest request;
    request.Folder = dir.Path();
    request.FileName = "photo.bmp";
    request.Filter = "Bitmap|*.bmp|PNG|*.png|All files|*.*";
    // The request counts types from 1, the combo box from 0. Bitmap is 1 here, and PNG is 2 here
    // but 1 in the combo box.
    request.FilterIndex = 1;
    request.DefaultExt = "jpg";
    // Gets the new type and the current name and returns the new name. The empty string for other
    // types means there is no new name to offer.
    request.TypeChanged = [](int index, const QString &name) {
        return index == 2 ? QFileInfo(name).completeBaseName() + ".png" : QString();
    };
    WhenShown<QFileDialog>([&](QFileDialog *d) {
        // These object names belong to Qt's own file dialog. A native dialog would have no such
        // children to find.
        auto *types = d->findChild<QComboBox *>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        types->setCurrentIndex(1);
        // Changing the index from code does not send the signals that a user's choice sends, so
        // both are sent by hand.
        emit types->activated(1);
        emit types->textActivated(types->itemText(1));
        auto *name = d->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), "photo.png");
        static_cast<QDialog *>(d)->accept();
    });
    EXPECT_EQ(service.SaveFileName(request), dir.File("photo.png"));
    EXPECT_EQ(request.FilterIndex, 2);

    // Typed without extension: the chosen type's, or the default one for "All files".
    for (const auto &[index, expected] : {std::pair{2, "snap.png"}, std::pair{3, "snap.jpg"}}) {
        // Set anew in each round because the dialog writes the chosen type back into the request.
        // Type 3 has no extension of its own, so the name gets the default "jpg".
        request.FilterIndex = index;
        WhenShown<QFileDialog>([&](QFileDialog *d) {
            d->selectFile(dir.File("snap"));
            static_cast<QDialog *>(d)->accept();
        });
        EXPECT_EQ(service.SaveFileName(request), dir.File(expected));
        EXPECT_EQ(request.FilterIndex, index);
    }
}

TEST(QtDialogService, FiltersInThePlatformForm)
{
    // Qt separates masks with blanks and types with two semicolons. "*.*" becomes "*" because in
    // Qt's form it would demand a dot in the name.
    EXPECT_EQ(TQtDialogService::QtFilter("Designs|*.qvf;*.QVT|All files|*.*"),
              "Designs (*.qvf *.QVT);;All files (*)");
    // Qt takes the masks from the parentheses, so parentheses in the label are turned into square
    // brackets.
    EXPECT_EQ(TQtDialogService::QtFilter("Images (bmp)|*.bmp"), "Images [bmp] (*.bmp)");
    EXPECT_EQ(TQtDialogService::QtFilter(""), "");
    // The position counts from 1, and one past the end gives an empty string instead of failing.
    EXPECT_EQ(TQtDialogService::SelectedFilter("A (*.a);;B (*.b)", 2), "B (*.b)");
    EXPECT_EQ(TQtDialogService::SelectedFilter("A (*.a)", 3), "");
}

TEST(WaitCursor, RestoredAlsoAfterAnException)
{
    // Qt keeps override cursors on a stack, so the checks below need an empty one to start with.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        TWaitCursor wait;
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TWaitCursor nested;
        }
        // The nested object has removed only its own entry, and the outer wait cursor still shows.
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // Unwinding destroys the cursor object before the handler is entered, which is what
        // restores the pointer.
        throw std::runtime_error("step failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    TWaitCursor early;
    // The object is still alive at the check that follows, so Restore has to act at once and not
    // leave it to the destructor.
    early.Restore();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(ShellOpen, OnlyWebMailAndDocuments)
{
    TTempFolder dir;
    dir.Write("readme.htm", "<p>x</p>");
    dir.Write("run.sh", "#!/bin/sh\n");
    // The execute permission marks this file as a program; its contents are not needed for that.
    QFile::setPermissions(dir.File("run.sh"), QFile::ReadOwner | QFile::ExeOwner);
    dir.Write("app.desktop", "[Desktop Entry]\nExec=xterm\n");

    QList<QUrl> opened;
    // The hook takes the place of the real opening and reports success. It is held by a pointer so
    // that it can be removed before the test ends.
    auto hook = std::make_unique<TShellOpenScope>([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    // The scheme is compared without regard to case, and a web address needs a host. A local
    // document is accepted as a plain path, while the same kind of target written as a file
    // address is refused.
    const struct { QString Target; bool Opens; } cases[] = {
        {"http://www.example.com/cards", true},
        {"HTTPS://example.com", true},
        {"mailto:friend@example.com?subject=Card", true},
        {dir.File("readme.htm"), true},
        {"ftp://example.com/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"http://", false},
        {dir.File("missing.htm"), false},
        {dir.Path(), false},                 // a folder
        {dir.File("run.sh"), false},         // a program
        {dir.File("app.desktop"), false},    // a desktop entry runs its command
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShellOpen(c.Target), c.Opens) << c.Target.toStdString();
    hook.reset();
    // Four cases are expected to open. The exact count shows that a refused target did not reach
    // the hook, and it has to hold before the fourth entry is read.
    ASSERT_EQ(opened.size(), 4);
    // The plain path reaches the hook as a proper file address.
    EXPECT_EQ(opened[3], QUrl::fromLocalFile(dir.File("readme.htm")));
}

} // namespace
