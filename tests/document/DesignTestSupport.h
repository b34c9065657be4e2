/*
 * Gives document tests a fixture that points the program's global settings at a temporary folder,
 * with helpers that build frames and turn documents into bytes and back. SetUp resets the globals
 * before filling them, and TearDown resets them again, so no path or caption carries over into the
 * next test. Tests fill a frame through the fixture, then save to DesignPath or go through memory
 * with DesignBytes and ReadBytes. The recording sheet can be passed to those two as the placement
 * sheet.
 */
#pragma once
// Designs made by the tests: folders, texts, a frame with every object kind, and a sheet layout
// that only records the placements it is given.
#include "document/database/PrintDataBase.h"
#include "document/form/QvCustomForm.h"
#include "document/frame/QvCustomFrame.h"
#include "document/objects/QvCalendarObject.h"
#include "document/objects/QvGraphObject.h"
#include "document/objects/QvImageObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/BezierShapes.h"
#include "document/regions/RegionGlobals.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

// A sheet layout that keeps what the design file gives it, with the parsed size on every
// position and pictures the tests hand it for the first placement.
class TRecordingSheet : public TPlacementRecorder {
public:
    void SetPlacementPosition(int index, int left, int top, int angle) override
    {
        // The base class handles the position first; the size is then taken from the item at that
        // index.
        TPlacementRecorder::SetPlacementPosition(index, left, top, angle);
        TakeFrameSize(Items.at(size_t(index)));
    }
    QImage SidePicture(int index, int side) const override
    {
        // Only placement 0 has pictures, picked by side: with one picture stored, side 0 returns
        // it and side 1 a null QImage.
        return side < int(Pictures.size()) && index == 0 ? Pictures[size_t(side)] : QImage();
    }
    std::vector<QImage> Pictures;
};

class TDesignTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetTessaroGlobals();
        ResetRegionGlobals();
        WorkingMergeDatabase().Clear();
        TTessaroGlobals &g = TessaroGlobals();
        g.Param.WorkFolder = Folder.Path() + "work/";
        g.DatabaseFolder = Folder.Path() + "db/";
        g.DesignFolder = Folder.Path() + "designs/";
        g.TemplateFolder = Folder.Path() + "readyforms/";
        g.AltTemplateFolder = "-";
        // The folders must exist before a test writes to them, because QImage::save creates no
        // missing directories.
        for (const char *sub : {"work", "db", "designs", "readyforms", "pictures"})
            QDir().mkpath(Folder.Path() + sub);
        g.CaptionList.clear();
        // Filler texts make indexes 0 to 239 valid, so the assignments by index below must come
        // after this loop.
        for (int i = 0; i < 240; ++i)
            g.CaptionList.append(QStringLiteral("caption%1").arg(i));
        g.CaptionList[67] = "Contour";
        g.CaptionList[68] = "Line";
        g.CaptionList[227] = "Calendar";
        g.CaptionList[232] = "Image";
        g.CaptionList[233] = "Text";
        g.CalendarRegionName = "Calendar";
        g.MessageList.clear();
        for (int i = 0; i < 100; ++i)
            g.MessageList.append(QStringLiteral("message%1").arg(i));
        g.MessageList[89] = "The design file is damaged.";
        // The handler only collects texts in Unexpected; the fixture itself does not check that
        // list.
        Dialogs.SetUnexpectedHandler([this](const QString &text) { Unexpected.append(text); });
    }
    void TearDown() override
    {
        WorkingMergeDatabase().Clear();
        ResetTessaroGlobals();
        ResetRegionGlobals();
    }

    QString DesignPath(const QString &name = "Card.shp") const { return Folder.Path() + "designs/" + name; }

    // A region of the shape kind (1 line, 2 rectangle, 3 ellipse, 4 rounded rectangle) in steps
    // of 6 design pixels (about a millimetre), with an object of the kind.
    static TQvObject *AddRegion(TQvCustomFrame &frame, uint8_t shapeKind, uint8_t objectKind, float left, float top,
                                float width, float height, const QString &name)
    {
        TShapeSpec spec;
        spec.Kind = shapeKind;
        // The arguments are steps, not pixels: a left of 5 and a width of 40 become 30 and 240.
        spec.Left = left * 6;
        spec.Top = top * 6;
        spec.Width = width * 6;
        spec.Height = height * 6;
        return frame.AddRegionOfKind(spec, objectKind, name);
    }

    QString Picture(const QString &name, const QImage &image) const
    {
        const QString path = Folder.Path() + "pictures/" + name;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. The suffix of the name picks the image format, and an existing file of that name
        // is overwritten.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    void MakeDatabase(const QString &name) const
    {
        TPrintDB db;
        db.Name = name + ".pdb";
        db.Fields = {TDBFields{ftText, "Name"}, TDBFields{ftPicture, "Photo"}};
        // Values follow the order of Fields: "Anna" is the Name and "anna.png" the Photo.
        db.Records = {Tfieldcols{"Anna", "anna.png"}};
        db.SaveToFile();
    }

    // One frame with every object kind and a merge binding.
    void FillEveryKind(TQvCustomFrame &frame)
    {
        MakeDatabase("people");
        frame.HasDatabase = true;
        frame.DatabaseName = "people";
        // The order of these calls matters: DesignSaveFailureTest takes Object(2) as a text and
        // Object(6) as an image, which are Text0 and Image0 when the frame starts empty.
        AddRegion(frame, skRectangle, okContour, 1, 1, 88, 50, "Contour0");
        AddRegion(frame, skLine, okLine, 5, 45, 60, 0, "Line0");
        auto *rect = static_cast<TQvTextObject *>(AddRegion(frame, skRectangle, okText, 5, 5, 40, 10, "Text0"));
        rect->Info.Text = "In a box";
        rect->Info.Alignment = 1;
        auto *along = static_cast<TQvTextObject *>(AddRegion(frame, skLine, okText, 5, 20, 50, 0, "Text1"));
        along->Info.Text = "Along a line";
        auto *round = static_cast<TQvTextObject *>(AddRegion(frame, skEllipse, okText, 50, 5, 30, 20, "Text2"));
        round->Info.Text = "Round";
        round->TextOutMode = 1;
        auto *bound = static_cast<TQvTextObject *>(AddRegion(frame, skRectangle, okText2, 5, 30, 40, 10, "Text3"));
        bound->Info.Text = "Anna";
        bound->Info.FromDatabase = 1;
        // Must match a field name made in MakeDatabase; the text above equals that field's value
        // in the only record.
        bound->Info.FieldName = "Name";
        QImage raster(40, 30, QImage::Format_RGB32);
        raster.fill(qRgb(200, 30, 30));
        auto *photo = static_cast<TQvImageObject *>(AddRegion(frame, skRectangle, okImage, 50, 28, 20, 15, "Image0"));
        photo->SetPictureFile(Picture("rose.png", raster), true);
        photo->SetStretchMode(stStretch);
        auto *fill = static_cast<TQvImageObject *>(AddRegion(frame, skRoundRect, okImage2, 60, 30, 20, 15, "Image1"));
        // The index is that of the region just added, 7 if the frame started empty, so no other
        // region may be added in between.
        fill->SetFillColors(int(frame.Objects.size()) - 1, 0x00FF00, 0x0000FF);
        AddRegion(frame, skRectangle, okCalendar, 72, 5, 15, 15, "Calendar");
    }

    TTempFolder Folder;
    TScriptedDialogService Dialogs;
    // Declared after Dialogs because it is built from it, and so is destroyed before it.
    TDialogServiceScope DialogScope{Dialogs};
    QStringList Unexpected;
};

// The item of the window tests: a 200 x 100 rectangle at (20, 20) filled blue, named Block.
inline void AddBlueBlock(TQvCustomFrame &frame)
{
    TShapeSpec spec;
    spec.Kind = skRectangle;
    spec.Left = 20;
    spec.Top = 20;
    spec.Width = 200;
    spec.Height = 100;
    // Blue is the highest of the three colour bytes here. Index 0 is the new block only in a frame
    // that had no objects.
    frame.AddRegionOfKind(spec, okImage, QStringLiteral("Block"))->SetFillColors(0, 0xFF0000, -1);
}

// The design bytes of a document written in memory.
inline QByteArray DesignBytes(TQvCustomForm &doc, TPlacementSheet *sheet, const QString &path, int saveMode)
{
    QByteArray bytes;
    // The buffer writes straight into bytes, so nothing has to be copied out before the return.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    doc.WriteDesign(buffer, sheet, path, saveMode);
    return bytes;
}

// Reads design bytes from memory into the document.
inline bool ReadBytes(TQvCustomForm &doc, QByteArray bytes, TPlacementSheet *sheet, const QString &path, int mode)
{
    // QBuffer needs a modifiable array, hence the parameter by value; the caller's bytes stay
    // untouched.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return doc.ReadDesign(buffer, sheet, path, mode);
}
