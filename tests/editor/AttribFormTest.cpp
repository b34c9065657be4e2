// The object-properties dialog over the editor frame: each object kind through the shown
// dialog and back, renaming on a change of type, the name check, the spin edits' ranges, the
// pictures it takes and its previews.
#include "editor/AttribForm.h"

#include "tests/document/RenderTestSupport.h"
#include "tests/editor/ShownPropertiesDialog.h"

#include "document/database/PrintDataBase.h"
#include "document/frame/ObjectPropertiesDialog.h"
#include "document/objects/QvGraphObject.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "widgets/ColorBtn.h"
#include "widgets/SpinEditSingle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <functional>

namespace {

// Check boxes and radio buttons take clicks on their mark and caption only, at their left.
void Click(QAbstractButton *button)
{
    const bool marked = qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button);
    // A mark sits at the left edge, so x = 6 at half height hits it however wide the layout has
    // stretched the widget. The centre of a wide check box could fall into the empty space behind
    // its caption.
    const QPoint at = marked ? QPoint(6, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, {}, at);
}
// The code has to be the id of a button in TypeButtons: QButtonGroup::button gives null for any
// other id, and Click reads the button's size.
void ClickType(TAttribForm &form, int code) { Click(form.TypeButtons->button(code)); }
void TypeInto(QWidget *edit, const QString &text)
{
    // The old content is selected and deleted by keys, and the new text comes as single key
    // presses, so the widget's own key handling and range checks run as they would not with
    // setText. An empty text just leaves the field cleared.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Each dialog test here adds a region, selects it, queues the answers its clicks will ask for and
// sets Dialog.Script. The script then runs on the shown form from within EditObjectProperties, and
// the frame is read after that call returns. The last test builds its form by hand instead.
class AttribFormTest : public TDesignTest {
protected:
    void SetUp() override
    {
        TDesignTest::SetUp();
        TessaroGlobals().CaptionList[69] = "Constant Text";
        TessaroGlobals().CaptionList[71] = "Text From Data Base";
        // The test of a name in use compares the question with this text word for word.
        TessaroGlobals().MessageList[71] = "A region of that name exists already.";
    }
    TWorkFrame &Frame() { return Doc.Work(); }
    void Select(int index)
    {
        // All marks are cleared by hand first, so no region selected earlier can stay selected
        // beside the wanted one.
        for (TShapeRecord &r : Frame().Shapes->Shapes)
            r.Selected = 0;
        Frame().SelectRegion(index, true, true);
    }
    QString PicturePath(const QString &name, const QColor &colour)
    {
        // A small picture of one colour is enough to be read back. QImage::save takes the format
        // from the suffix of the name and makes no folders, so the pictures folder has to exist
        // already.
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(colour);
        const QString path = Folder.Path() + "pictures/" + name;
        picture.save(path);
        return path;
    }

    TRenderDocument Doc;
    TShownPropertiesDialog Dialog;
    // Declared after Dialog because members are built in order and destroyed in reverse: the scope
    // refers to Dialog and has to end before it does.
    TObjectPropertiesDialogScope DialogScope{Dialog};
};

TEST_F(AttribFormTest, AContourBecomesAPerforationLineWithTheValuesChosen)
{
    AddRect(Frame(), okContour, 10, 10, 60, 30, 0, "Contour0");
    Select(0);
    // Queued before the dialog opens; the click on SBLineColor in the script uses it up.
    Dialogs.QueueColor(QColor(255, 0, 0));
    Dialog.Script = [](TAttribForm &form) {
        EXPECT_TRUE(form.TypeRadioGroup->isVisible());
        EXPECT_FALSE(form.PanelPerfoLine->isVisible());
        ClickType(form, otPerforatingLine);
        EXPECT_TRUE(form.PanelPerfoLine->isVisible());
        EXPECT_EQ(form.EditShapeName->text(), "Line0") << "a type chosen in the shown dialog renames the region";
        Click(form.SBLineColor);
        form.ComboBoxLineType->setCurrentIndex(1);
        // Four steps up from 1 give the line width 5 expected below.
        for (int i = 0; i < 4; ++i)
            form.EditLineThick->UpClick();
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    EXPECT_EQ(Frame().GetObjectKind(0), okLine);
    EXPECT_EQ(Frame().GetRegionName(0), "Line0");
    // The change of type is to give an object of the graph class. If the cast fails, the assertion
    // ends the test before the null pointer is used.
    auto *line = dynamic_cast<TQvGraphObject *>(Frame().Object(0));
    ASSERT_NE(line, nullptr);
    // The thickness ends up in the shape record, while the colour belongs to the object.
    EXPECT_EQ(Frame().Shapes->Shapes[0].LineWidth, 5);
    EXPECT_EQ(line->Colour, MakeColorRef(255, 0, 0));
}

TEST_F(AttribFormTest, ATextTakesItsLinesFontShadowAndOutline)
{
    // The cast relies on okText making a TQvTextObject.
    auto *text = static_cast<TQvTextObject *>(AddRect(Frame(), okText, 10, 10, 90, 40, 0, "Text0"));
    // The object separates lines with CR LF, the memo with a bare line feed. The script therefore
    // sees "first\nsecond", and the two lines typed there come back as "Hello\r\nworld".
    text->Info.Text = "first\r\nsecond";
    Select(0);
    // Colours are handed out in the order queued, so the script has to click ShadowButton before
    // ColorTextButton; the other way round the two colours would be swapped.
    Dialogs.QueueColor(QColor(0, 0, 255));     // shadow
    Dialogs.QueueColor(QColor(255, 255, 255)); // text
    Dialog.Script = [](TAttribForm &form) {
        EXPECT_FALSE(form.TypeRadioGroup->isVisible()) << "a text keeps its type list hidden";
        EXPECT_TRUE(form.GroupRegionType->isVisible());
        EXPECT_TRUE(form.PageTextControl->isVisible());
        EXPECT_EQ(form.MemoText->toPlainText(), "first\nsecond");
        // This hook stands in for the font dialog: it fills in the font, and true means accepted.
        // Bold comes from here and underline from the check box, which together make the style
        // fsBold | fsUnderline checked below.
        form.ChooseFont = [](QFont &font) {
            font = QFont("Carlito", 20);
            font.setBold(true);
            return true;
        };
        Click(form.TextFontButton);
        Click(form.CheckUnderline);
        TypeInto(form.MemoText, "Hello");
        // Return has to start a new line in the memo and must not press OK, or "world" would never
        // arrive.
        QTest::keyClick(form.MemoText, Qt::Key_Return);
        QTest::keyClicks(form.MemoText, "world");
        // The shadow and outline controls are on the second tab, which must be in front before
        // mouse clicks can reach them.
        form.PageTextControl->setCurrentIndex(1);
        Click(form.CheckShadow);
        // Two steps up take the distance from 1 to 3; the single step on EditTextOuter further
        // down takes the outline from 0 to 1.
        form.EditDistShadow->UpClick();
        form.EditDistShadow->UpClick();
        TypeInto(form.EditAngle, "45");
        Click(form.ShadowButton);
        form.EditTextOuter->UpClick();
        form.PageTextControl->setCurrentIndex(0);
        Click(form.ColorTextButton);
        EXPECT_EQ(form.MemoText->palette().color(QPalette::Base), QColor(Qt::black)) << "white text on black";
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    // Fetched again by index rather than through the pointer from before the dialog, so the checks
    // hold even if OK put another object in its place.
    text = dynamic_cast<TQvTextObject *>(Frame().Object(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Info.Text, "Hello\r\nworld");
    EXPECT_EQ(text->Info.FontName, "Carlito");
    EXPECT_EQ(text->Info.Size, 20);
    EXPECT_EQ(text->Info.Style, fsBold | fsUnderline);
    EXPECT_EQ(text->Colour, 0xFFFFFFu);
    EXPECT_EQ(text->Info.Shadow.On, 1);
    EXPECT_EQ(text->Info.Shadow.Distance, 3);
    EXPECT_EQ(text->Info.Shadow.Angle, 45);
    EXPECT_EQ(text->Info.Shadow.Colour, MakeColorRef(0, 0, 255));
    EXPECT_EQ(text->Info.Outline.Width, 1);
    EXPECT_EQ(Frame().GetRegionName(0), "Text0") << "no change of type, no new name";
}

TEST_F(AttribFormTest, APictureTakesItsFileStretchAndGradient)
{
    AddRect(Frame(), okImage, 10, 10, 60, 60, 0xFFFFFF, "Image0");
    Select(0);
    // The path that the click on ButtonTakeImage will deliver; it has to be set before the dialog
    // runs.
    Dialog.Picture = PicturePath("red.png", Qt::red);
    Dialogs.QueueColor(QColor(0, 255, 0));
    Dialog.Script = [this](TAttribForm &form) {
        EXPECT_TRUE(form.PageImageControl->isVisible());
        EXPECT_FALSE(form.SpinEditGradient->isVisible());
        Click(form.ButtonTakeImage);
        EXPECT_EQ(form.ImageFileedit->text(), Dialog.Picture);
        EXPECT_EQ(TAttribForm::LastPictureFolder(), Folder.Path() + "pictures");
        // The button's id is the stretch mode itself: button 2 gives StretchMode 2.
        Click(form.StretchButtons->button(2));
        // The angle's edit is hidden until the gradient is switched on, so this click has to come
        // before 90 is typed into it.
        Click(form.CheckGradient);
        EXPECT_TRUE(form.SpinEditGradient->isVisible());
        Click(form.EndColorButton);
        TypeInto(form.SpinEditGradient, "90");
        form.PageImageControl->setCurrentIndex(1);
        Click(form.CheckBoxShowOutline);
        EXPECT_TRUE(form.PanelPerfoLine->isVisible()) << "a picture's outline is set on its second tab";
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    auto *image = dynamic_cast<TQvImageObject *>(Frame().Object(0));
    ASSERT_NE(image, nullptr);
    // Only the folder is compared, which leaves the name of the copy open.
    EXPECT_TRUE(image->GetPictureFile().startsWith(TessaroGlobals().Param.WorkFolder + "edit/"))
        << "the picture is copied for the design";
    EXPECT_EQ(image->Info.StretchMode, 2);
    EXPECT_EQ(image->GradientOn, 1);
    EXPECT_EQ(image->GradientAngle, 90);
    EXPECT_EQ(image->GradientEndColour, MakeColorRef(0, 255, 0));
    EXPECT_EQ(image->ShowOutline, 1);
}

TEST_F(AttribFormTest, TheChooserBindsATextToADatabaseField)
{
    TPrintDB db;
    // The file name carries the suffix, whereas the frame below refers to the database as "people"
    // without it.
    db.Name = "people.pdb";
    db.Fields = {TDBFields{ftText, "Name"}, TDBFields{ftText, "City"}};
    db.Records = {Tfieldcols{"Anna", "Brno"}};
    // The frame is given no more than the database's name, so the file has to be on disk before
    // the dialog looks for its fields.
    db.SaveToFile();
    Frame().HasDatabase = true;
    Frame().DatabaseName = "people";
    AddRect(Frame(), okText, 10, 10, 90, 40, 0, "Text0");
    Select(0);
    Dialog.Script = [](TAttribForm &form) {
        // A failed ASSERT in a script leaves only the script, not the test around it.
        ASSERT_NE(form.Chooser, nullptr) << "a text with text fields offers constant or from the database";
        Click(form.ChooserButtons->button(1));
        EXPECT_EQ(form.CurrentType(), otDatabaseText);
        EXPECT_FALSE(form.MemoText->isVisible());
        EXPECT_TRUE(form.GroupBoxDB->isVisible());
        form.PageTextControl->setCurrentIndex(1);
        EXPECT_FALSE(form.GroupBoxDB->isVisible()) << "the field list belongs to the first tab";
        form.PageTextControl->setCurrentIndex(0);
        // Index 1 is the second field, City. The text expected after OK is that field's value in
        // the only record, "Brno".
        form.ComboBoxTextDB->setCurrentIndex(1);
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    auto *text = dynamic_cast<TQvTextObject *>(Frame().Object(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Info.FromDatabase, 1);
    EXPECT_EQ(text->Info.FieldName, "City");
    EXPECT_EQ(text->Info.Text, "Brno");
}

TEST_F(AttribFormTest, ACalendarShowsOnlyItsPictureSettings)
{
    AddRect(Frame(), okCalendar, 10, 10, 60, 60, 0xFFFFFF, "Calendar");
    Select(0);
    // The form is at hand only inside the script, so its height is carried out through this
    // variable.
    int heightShown = 0;
    Dialog.Script = [&](TAttribForm &form) {
        EXPECT_FALSE(form.TypeRadioGroup->isVisible());
        EXPECT_FALSE(form.GroupRegionType->isVisible());
        EXPECT_TRUE(form.PageImageControl->isVisible());
        heightShown = form.height();
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    EXPECT_LT(heightShown, 473) << "without type list and region types the dialog is shorter";
    EXPECT_EQ(Frame().GetObjectKind(0), okCalendar);
}

TEST_F(AttribFormTest, ANameInUseKeepsTheDialogOpenAndCancelRestoresTheName)
{
    AddRect(Frame(), okContour, 10, 10, 60, 30, 0, "Contour0");
    AddRect(Frame(), okContour, 10, 40, 60, 60, 0, "Other");
    Select(0);
    Dialogs.QueueAnswer(IDOK);
    Dialog.Script = [this](TAttribForm &form) {
        // The other region is called "Other", so the refusal shows that names are compared without
        // regard to case.
        TypeInto(form.EditShapeName, "OTHER");
        Click(form.ButtonOk);
        EXPECT_TRUE(form.isVisible()) << "a duplicate name keeps the dialog open";
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_EQ(Dialogs.Questions()[0].Text, "A region of that name exists already.");
        EXPECT_EQ(Dialogs.Questions()[0].Title, "");
        // By now the region has been given a new type and, with it, a new name. Escape has to undo
        // both, which the name and the kind checked at the end confirm.
        ClickType(form, otPerforatingLine);   // renames the region while shown
        QTest::keyClick(&form, Qt::Key_Escape);
    };
    EXPECT_FALSE(Frame().EditObjectProperties(false));
    EXPECT_EQ(Frame().GetRegionName(0), "Contour0");
    EXPECT_EQ(Frame().GetObjectKind(0), okContour);
}

TEST_F(AttribFormTest, TypedValuesStayWithinTheirRanges)
{
    auto *text = static_cast<TQvTextObject *>(AddRect(Frame(), okText, 10, 10, 90, 40, 0, "Text0"));
    Select(0);
    Dialog.Script = [](TAttribForm &form) {
        form.PageTextControl->setCurrentIndex(1);
        TypeInto(form.EditAngle, "400");
        EXPECT_EQ(form.EditAngle->text(), "360") << "above the maximum the value is the maximum";
        // TypeInto has cleared the field first, so a minus sign found there could only come from
        // this key.
        TypeInto(form.EditAngle, "-");
        EXPECT_FALSE(form.EditAngle->text().contains('-')) << "the minus key is ignored";
        TypeInto(form.EditAngle, "");
        // The field may stay empty while it is being edited; the 0 is put in when the focus
        // leaves, so the focus has to move before the text is read.
        form.EditDistShadow->setFocus();
        EXPECT_EQ(form.EditAngle->text(), "0") << "no number puts 0 in it";
        // From 1, thirty steps would lead to 31, well past the limit of 25. The 7 typed afterwards
        // must leave that value alone.
        for (int i = 0; i < 30; ++i)
            form.EditDistShadow->UpClick();
        form.EditDistShadow->setFocus();
        QTest::keyClicks(form.EditDistShadow, "7");
        // Thirty steps from 0 would give 30; the outline stops at 20.
        for (int i = 0; i < 30; ++i)
            form.EditTextOuter->UpClick();
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    text = dynamic_cast<TQvTextObject *>(Frame().Object(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Info.Shadow.Angle, 0);
    EXPECT_EQ(text->Info.Shadow.Distance, 25) << "distance stops at 25 and is not typable";
    EXPECT_EQ(text->Info.Outline.Width, 20);
}

TEST_F(AttribFormTest, APictureThatCannotBeReadIsRefused)
{
    AddRect(Frame(), okImage, 10, 10, 60, 60, 0x0000FF, "Image0");
    Select(0);
    const QString damaged = Folder.Path() + "pictures/damaged.png";
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes begin like a PNG signature but do not complete it, so the file exists and still
    // cannot be decoded. The hex escape ends before P, which is not a hex digit.
    file.write("\x89PNG not really");
    // Closing writes out the buffered bytes before the dialog tries to read the file.
    file.close();
    Dialog.Picture = Folder.Path() + "pictures/missing.png";
    Dialogs.QueueAnswer(IDOK);
    Dialog.Script = [&](TAttribForm &form) {
        // The missing file is passed over without a message, so the single question counted below
        // comes from OK and the damaged file.
        Click(form.ButtonTakeImage);
        EXPECT_EQ(form.ImageFileedit->text(), "") << "a file that does not exist is not taken";
        TypeInto(form.ImageFileedit, damaged);
        Click(form.ButtonOk);
        EXPECT_TRUE(form.isVisible());
        ASSERT_EQ(Dialogs.Questions().size(), 1u);
        EXPECT_TRUE(Dialogs.Questions()[0].Text.contains("damaged.png"));
        // The refused OK left the dialog open, so it has to be closed here; cancelling makes
        // EditObjectProperties return false.
        Click(form.ButtonCancel);
    };
    EXPECT_FALSE(Frame().EditObjectProperties(false));
    auto *image = dynamic_cast<TQvImageObject *>(Frame().Object(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetPictureFile(), "");
    EXPECT_EQ(image->Colour, 0x0000FFu);
}

TEST_F(AttribFormTest, TheClipboardPictureIsSavedInTheWorkFolderUnderItsName)
{
    AddRect(Frame(), okImage, 10, 10, 60, 60, 0xFFFFFF, "Image0");
    Select(0);
    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // The picture has to be on the clipboard before the dialog opens, as the script expects the
    // button to be enabled.
    QGuiApplication::clipboard()->setImage(picture);
    // Answers the prompt for a name. The folder parts are dropped and the suffix is added, so
    // "../../outside/logo" becomes "logo.bmp" in the work folder.
    Dialogs.QueueText("../../outside/logo");
    Dialog.Script = [](TAttribForm &form) {
        ASSERT_TRUE(form.ButtonFromClipboard->isEnabled());
        Click(form.ButtonFromClipboard);
        Click(form.ButtonOk);
    };
    ASSERT_TRUE(Frame().EditObjectProperties(false));
    const QString saved = TessaroGlobals().Param.WorkFolder + "logo.bmp";
    EXPECT_TRUE(QFile::exists(saved)) << "the typed name stays a name within the work folder";
    // The clipboard outlives this test, so the picture is removed before another test can find it.
    QGuiApplication::clipboard()->clear();
}

TEST_F(AttribFormTest, ThePreviewsFollowTheControls)
{
    TAttribFormState state;
    state.SelectType(otConstantText);
    TAttribForm form(state);
    form.show();
    // Pixels are read and widgets clicked below, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.PageTextControl->setCurrentIndex(1);
    // Counts the pixels of one colour. The mask drops the alpha byte, so only red, green and blue
    // have to agree.
    auto count = [](const QImage &image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    // The preview stands beside the shadow controls, inside the tab.
    QWidget *tab = form.PaintBoxText->parentWidget();
    const QRect preview = form.PaintBoxText->geometry();
    EXPECT_TRUE(tab->rect().contains(preview));
    // The casts give the list one element type, which a braced list in a range-for needs.
    for (QWidget *control : {static_cast<QWidget *>(form.CheckShadow), static_cast<QWidget *>(form.EditDistShadow),
                             static_cast<QWidget *>(form.EditAngle), static_cast<QWidget *>(form.EditTextOuter)}) {
        // A control may sit in a nested container, where its geometry would be relative to another
        // parent; mapTo puts it in the tab's coordinates, the same as the preview's.
        const QRect at(control->mapTo(tab, QPoint(0, 0)), control->size());
        EXPECT_FALSE(at.intersects(preview)) << control->objectName().toStdString();
        EXPECT_TRUE(tab->rect().contains(at)) << control->objectName().toStdString();
    }
    const QRgb grey = qRgb(0x80, 0x80, 0x80);
    // No grey before the shadow is switched on, so the grey counted afterwards can only come from
    // the shadow.
    EXPECT_EQ(count(form.PaintBoxText->grab().toImage(), grey), 0);
    Click(form.CheckShadow);
    for (int i = 0; i < 9; ++i)
        form.EditDistShadow->UpClick();
    EXPECT_GT(count(form.PaintBoxText->grab().toImage(), grey), 20) << "the shadow appears in its colour";

    ClickType(form, otPerforatingLine);
    // Two steps up from 1 make a thickness of 3: rows 17, 18 and 19 are black, and the rows on
    // either side, 16 and 20, stay white.
    for (int i = 0; i < 2; ++i)
        form.EditLineThick->UpClick();
    const QImage line = form.PaintBoxLine->grab().toImage();
    EXPECT_EQ(line.pixel(10, 16), qRgb(255, 255, 255));
    for (int y = 17; y < 20; ++y)
        EXPECT_EQ(line.pixel(10, y), qRgb(0, 0, 0)) << "one line per unit of thickness, row " << y;
    EXPECT_EQ(line.pixel(10, 20), qRgb(255, 255, 255));
}

} // namespace
