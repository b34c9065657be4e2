/*
 * Checks the picture dialog's filter building, its layout arithmetic and its preview against small
 * files written to a temporary folder. The filter text made from the ini file is the format that
 * FilterMasks later splits into wildcards. The layout helpers are called with plain numbers and
 * need no window. In the preview test one dialog is reused, so each selection also has to replace
 * what the previous one left behind.
 */
#include "widgets/OpenPict.h"

#include "platform/rt/IniFile.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <gtest/gtest.h>

TEST(OpenPictFilter, BuiltFromQvIni)
{
    TTempFolder Temp;
    // The two ini sections are paired by position, not by key: a goes with x and b with y. A
    // format with no extensions drops its name as well, and a missing partner or an empty result
    // makes the call return false.
    struct TCase {
        const char *Content;
        bool Built;
        const char *Filter;
    } Cases[] = {
        // Extension lists end with ";", as in the shipped file: the text after the last ";"
        // is not an extension.
        {"[FilterFormats]\na=bmp;jpg;\nb=png;\n[FilterNames]\nx=Pictures\ny=PNG\n", true, "Pictures|*.bmp;*.jpg|PNG|*.png|"},
        {"[FilterFormats]\na=bmp;jpg\nb=png;\n[FilterNames]\nx=Pictures\ny=PNG\n", true, "Pictures|*.bmp|PNG|*.png|"},
        {"[FilterFormats]\na=\nb=png;\n[FilterNames]\nx=Nothing\ny=PNG\n", true, "PNG|*.png|"},
        {"[FilterFormats]\na=bmp\nb=png\nc=gif\n[FilterNames]\nx=B\ny=P\n", false, "kept"},
        {"[FilterFormats]\n[FilterNames]\nx=B\n", false, "kept"},
        {"[FilterFormats]\na=\n[FilterNames]\nx=B\n", false, "kept"},
    };
    for (const TCase &Case : Cases) {
        Temp.Write("qv.ini", Case.Content);
        TZelvoOpenPictureDialog Dialog;
        // A marker value: on a false return the filter must still read "kept", so failure may not
        // leave it half built.
        Dialog.Filter = "kept";
        EXPECT_EQ(SetPictureDialogFilter(Dialog, Temp.File("qv.ini")), Case.Built) << Case.Content;
        EXPECT_EQ(Dialog.Filter, Case.Filter) << Case.Content;
    }
    TZelvoOpenPictureDialog Dialog;
    EXPECT_FALSE(SetPictureDialogFilter(Dialog, Temp.File("absent.ini")));
}

TEST(OpenPictLayout, ThumbnailsAndPreviewPlaces)
{
    // Seven cells in 400 pixels at a wished size of 100 give 4 columns. Two rows fit in a height
    // of 1000, but not in 150, where the 17 pixel bar leaves 383, so the cell shrinks to 94.
    const TThumbnailLayout L = ThumbnailLayout(7, 400, 1000, 100, 17);
    EXPECT_EQ(L.Columns, 4);
    EXPECT_EQ(L.Cell, 99);
    EXPECT_EQ(ThumbnailLayout(7, 400, 150, 100, 17).Cell, 94); // rows need a scroll bar
    EXPECT_EQ(ThumbnailLayout(7, 400, 1000, 0, 17).Columns, 4);
    // Scaled to fit 99, 300x150 becomes 99x50, and the spare height puts it at (99 - 50) / 2 = 24.
    EXPECT_EQ(ThumbnailPictureRect(QSize(300, 150), 99), QRect(0, 24, 99, 50));
    // A picture smaller than the area is centred at its own size; larger ones are shrunk in
    // proportion and placed at the top left, so 306x100 becomes 153x50 at (0, 0).
    EXPECT_EQ(PreviewRect(QSize(50, 40), QSize(153, 141)), QRect(51, 50, 50, 40));
    EXPECT_EQ(PreviewRect(QSize(306, 100), QSize(153, 141)), QRect(0, 0, 153, 50));
    EXPECT_EQ(PreviewRect(QSize(100, 282), QSize(153, 141)), QRect(0, 0, 50, 141));
    // The filter index counts from 1, and an index past the last pair gives an empty list.
    EXPECT_EQ(FilterMasks("A|*.bmp;*.jpg|B|*.png|", 1), QStringList({"*.bmp", "*.jpg"}));
    EXPECT_EQ(FilterMasks("A|*.bmp;*.jpg|B|*.png|", 2), QStringList({"*.png"}));
    EXPECT_TRUE(FilterMasks("A|*.bmp|", 3).isEmpty());
}

TEST(OpenPictDialog, PreviewOfTheHighlightedFile)
{
    TTempFolder Temp;
    QImage Picture(30, 20, QImage::Format_RGB32);
    Picture.fill(Qt::red);
    ASSERT_TRUE(Picture.save(Temp.File("red.png")));
    Temp.Write("broken.png", "not a picture");
    Temp.Write("notes.txt", "text");

    TZelvoOpenPictureDialog Dialog;
    Dialog.Filter = "Pictures|*.png|";
    Dialog.SelectionChanged(Temp.File("red.png"));
    EXPECT_EQ(Dialog.PictureLabelText(), " (30x20)");
    EXPECT_TRUE(Dialog.PreviewEnabled());
    EXPECT_EQ(Dialog.Picture().size(), QSize(30, 20));
    // A file that matches the mask but cannot be decoded must clear the earlier preview, not keep
    // the red picture.
    Dialog.SelectionChanged(Temp.File("broken.png"));
    EXPECT_EQ(Dialog.PictureLabelText(), "Picture");
    EXPECT_FALSE(Dialog.PreviewEnabled());
    EXPECT_TRUE(Dialog.Picture().isNull());

    // The owner's loader comes first.
    Dialog.OnUserLoad = [](QImage &Bitmap, const QString &) {
        Bitmap = QImage(5, 6, QImage::Format_RGB32);
        return true;
    };
    Dialog.SelectionChanged(Temp.File("notes.txt"));
    EXPECT_EQ(Dialog.PictureLabelText(), " (5x6)");

    // Listed by name without regard to case, as the original's file system enumerated them,
    // whatever order this file system keeps.
    Temp.Write("Apple.PNG", "x");
    Temp.Write("zebra.png", "x");
    Temp.Write("Mango.png", "x");
    EXPECT_EQ(MatchingFilesIn(Temp.Path(), {"*.PNG"}),
              QStringList({Temp.File("Apple.PNG"), Temp.File("broken.png"), Temp.File("Mango.png"),
                           Temp.File("red.png"), Temp.File("zebra.png")}));
}
