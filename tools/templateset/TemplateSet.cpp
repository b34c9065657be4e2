/*
 * Generates the design gallery's contents below the program folder: caption cards as JPEG, design
 * templates with previews, and two paper templates. The partitions and categories come from an ini
 * file in the data folder, and the levels below a category from its .wiz lists. Control runs from
 * the partitions through each category down to its lowest levels, where every template is built as
 * a form in memory, rendered on a sheet and saved. Paths are made by joining strings, so both
 * folders must end in a slash. A failed write does not stop the run; the first error is kept and
 * reported at the end.
 */
#include "tools/templateset/TemplateSet.h"

#include "document/form/NewDesignRules.h"
#include "document/form/QvCustomBitmapForm.h"
#include "document/form/QvCustomForm.h"
#include "document/form/QvMakePaperForm.h"
#include "document/frame/WorkFrame.h"
#include "document/objects/ObjectFactory.h"
#include "document/objects/QvCalendarObject.h"
#include "document/objects/QvObject.h"
#include "document/objects/QvTextObject.h"
#include "document/regions/BezierShapes.h"
#include "foundation/DesignUnits.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <vector>

namespace {

// Where a template's item lies on its page, in design pixels (as Save as template puts it).
constexpr int ItemOffset = 42;
// The year of the shipped calendars: fixed, so that the set does not change with the date.
constexpr int CalendarYear = 2027;

// Sides in millimetres; Orientation is 0 for an upright sheet and 1 for one lying on its side.
struct TPaperSize {
    int Width, Height, Orientation;
};

// The templates a category level gets: most levels three, one level more than a gallery page.
int TemplateCount(const QString &folder) { return folder == u"7/classic/" ? 30 : 3; }

// A colour of its own for every name, the same on every run (qHash is seeded per process).
QColor ColourOf(const QString &name, int variant = 0)
{
    // The unsigned arithmetic wraps round on long names, which is well defined. Only the hue
    // varies: "a" (code 97) gives 7 * 31 + 97 = 314, and variant 1 adds 47, so 361 wraps to hue 1.
    quint32 h = 7;
    for (const QChar c : name)
        h = h * 31 + c.unicode();
    return QColor::fromHsv(int((h + quint32(variant) * 47) % 360), 110, 235);
}

// Returns whole "key=caption" lines. A missing file gives an empty list, which Category takes to
// mean that there is no level below. Lines whose key fails IsPlainName are dropped, because the
// keys become file and folder names.
QStringList WizLines(const QString &path, const QString &section)
{
    QStringList lines;
    if (QFileInfo(path).isFile())
        TIniFile(path).ReadSectionValues(section, lines);
    QStringList plain;
    for (const QString &line : lines)
        if (IsPlainName(line.section(u'=', 0, 0)))
            plain.append(line);
    return plain;
}

// Use one object per run: FError is not cleared by Run, so an error from an earlier run would be
// reported again.
class TTemplateSetWriter {
public:
    TTemplateSetWriter(const QString &data, const QString &program) : FData(data), FProgram(program) {}

    bool Run(QString &error)
    {
        // These settings are process-wide; they are made before the first form is built and are
        // not put back afterwards.
        TTessaroGlobals &g = TessaroGlobals();
        g.Param.ProgramFolder = FProgram;
        g.TemplateFolder = FProgram + QStringLiteral("readyforms/");
        g.PlacingMode = 1;
        g.Param.ShowContour = 0;
        g.Param.EditView = 0;
        const TIniFile options(FData + QStringLiteral("Interf/FrameParam.ini"));
        // Without the partition list there is nothing to generate, so this error returns at once,
        // before anything is written.
        if (!options.LoadError().isEmpty()) {
            error = options.LoadError();
            return false;
        }
        QStringList partitions;
        options.ReadSectionValues(QStringLiteral("main_gallery"), partitions);
        // A line reads caption=id;...;picture. For example "Cards=24;0;cards.jpg" gives the
        // caption "Cards", the id "24" and the picture "cards.jpg". value() returns an empty
        // string for a field that is not there, so short lines do not read out of range.
        for (const QString &line : partitions) {
            const QString caption = line.section(u'=', 0, 0);
            const QStringList fields = line.section(u'=', 1).split(u';');
            const QString id = fields.value(0), picture = fields.value(2);
            // The id names the partition's folder, so a partition whose id is not a plain name is
            // left out together with its categories.
            if (!IsPlainName(id))
                continue;
            if (IsPlainName(picture))
                Picture(QStringLiteral("CategoryDB/") + picture, caption);
            Picture(QStringLiteral("CategoryDB/%1/users.jpg").arg(id), QStringLiteral("My templates"));
            for (const TCategoryEntry &category : ReadCategories(options, caption))
                Category(options, caption, id, category);
            WriteSpecialPapers(id);
        }
        error = FError;
        return FError.isEmpty();
    }

private:
    // What the templates of one category have in common. Category fills it once and hands it down
    // unchanged; sizes are in millimetres.
    struct TCategoryLook {
        QString PartitionId;
        QString Folder;   // the category folder
        float WidthMm = 90, HeightMm = 40;
        int Shape = 0;
        bool TwoSided = false;
    };

    // Keeps only the first message. Callers carry on after it, so one unwritable file does not
    // prevent the others.
    void Fail(const QString &text)
    {
        if (FError.isEmpty())
            FError = text;
    }

    // A gallery picture: the caption on a card of its own colour, as JPEG.
    void Picture(const QString &relative, const QString &caption, QSize size = QSize(200, 150))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(ColourOf(caption).darker(130));
        {
            // The inner block ends the painter before the image is saved; a QPainter should be
            // finished with its image by then.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ColourOf(caption));
            painter.drawRoundedRect(QRectF(image.rect()).adjusted(8, 8, -8, -8), 12, 12);
            QFont font(QStringLiteral("Liberation Sans"));
            // The size is set in pixels, so it follows the card and not the image's resolution: a
            // card 150 high gets letters of 21.
            font.setPixelSize(size.height() / 7);
            font.setBold(true);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(image.rect().adjusted(14, 14, -14, -14), Qt::AlignCenter | Qt::TextWordWrap, caption);
        }
        const QString path = FProgram + relative;
        // The result is not tested here, because a folder that could not be made shows up as a
        // failed save just below.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "JPEG", 85))
            Fail(path + QStringLiteral(": cannot be written"));
    }

    void Category(const TIniFile &options, const QString &partition, const QString &id, const TCategoryEntry &category)
    {
        const QString section = CategorySection(partition, category.Folder);
        const QString picture = options.ReadString(section, QStringLiteral("imagegallery")).trimmed();
        if (IsPlainName(picture))
            Picture(QStringLiteral("CategoryDB/%1/%2").arg(id, picture), category.Caption);
        TCategoryLook look;
        look.PartitionId = id;
        look.Folder = category.Folder;
        const TCategoryFrame frame = ReadCategoryFrame(options, section);
        look.WidthMm = frame.WidthMm;
        look.HeightMm = frame.HeightMm;
        look.Shape = frame.Shape;
        // Both must agree: a category marked two-sided still gets one side in a partition that is
        // one-sided.
        look.TwoSided = ReadCategoryTwoSided(options, section) && !PartitionIsOneSided(id);

        // The levels below the category, as the gallery walks them: a "Category.wiz" of two or
        // more lines is a level with pictures; one of a single line is skipped into that line.
        const QString folder = id + u'/' + category.Folder + u'/';
        const QStringList entries = WizLines(FData + QStringLiteral("CategoryDB/") + folder + QStringLiteral("Category.wiz"),
                                             QStringLiteral("category"));
        // The styles are read once, from the category's own folder, and apply to every level below
        // it.
        const QStringList styles = WizLines(FData + QStringLiteral("CategoryDB/") + folder + QStringLiteral("style.wiz"),
                                            QStringLiteral("style"));
        // With no entries the category is itself the lowest level, and its templates go straight
        // into its folder.
        if (entries.isEmpty()) {
            Templates(look, folder, category.Caption, styles);
            return;
        }
        Picture(QStringLiteral("CategoryDB/") + folder + QStringLiteral("DEFAULTNEW.jpg"), QStringLiteral("Blank design"));
        for (const QString &entry : entries) {
            const QString name = entry.section(u'=', 0, 0), caption = entry.section(u'=', 1);
            Picture(QStringLiteral("CategoryDB/") + folder + name + QStringLiteral(".jpg"), caption);
            const QString below = folder + name + u'/';
            const QStringList subs = WizLines(FData + QStringLiteral("CategoryDB/") + below + QStringLiteral("Category.wiz"),
                                              QStringLiteral("category"));
            // An entry without a list of its own is a lowest level, named by the entry's caption.
            if (subs.isEmpty()) {
                Templates(look, below, caption, styles);
                continue;
            }
            for (const QString &sub : subs) {
                const QString subName = sub.section(u'=', 0, 0), subCaption = sub.section(u'=', 1);
                // A single sub-entry gets no picture, yet its templates still go into its own
                // folder below the entry.
                if (subs.size() > 1)
                    Picture(QStringLiteral("CategoryDB/") + below + subName + QStringLiteral(".jpg"), subCaption);
                Templates(look, below + subName + u'/', subCaption, styles);
            }
        }
    }

    // The templates of one level: per style two, named after its key, else a count of their own.
    void Templates(const TCategoryLook &look, const QString &folder, const QString &caption, const QStringList &styles)
    {
        // Runs on through the whole level and not per style, so three styles use the variants 0 to
        // 5. Template derives the colour and the playing card's rank from it.
        int variant = 0;
        if (!styles.isEmpty()) {
            for (const QString &style : styles)
                for (int n = 1; n <= 2; ++n)
                    Template(look, folder, style.section(u'=', 0, 0) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')),
                             style.section(u'=', 1) + u' ' + caption, variant++);
            return;
        }
        // The count depends on the full folder path with its closing slash. "7/classic/" gets
        // classic01 to classic30; a level below it has another path and gets three.
        const int count = TemplateCount(folder);
        for (int n = 1; n <= count; ++n)
            Template(look, folder, look.Folder + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')),
                     caption + QStringLiteral(" %1").arg(n), variant++);
    }

    // Takes the first sheet that holds the item with 7.5 mm to spare on each side, so the list
    // must stay in order of size. An item of 250 x 100 mm needs 265 x 115: too wide for 210 x 297,
    // it lands on 297 x 210. Whatever fits none of the four gets 420 x 594.
    static TPaperSize PaperFor(float w, float h)
    {
        const float margin = 2 * 7.5f;
        for (const TPaperSize paper : {TPaperSize{210, 297, 0}, TPaperSize{297, 210, 1}, TPaperSize{297, 420, 0}, TPaperSize{420, 297, 1}})
            if (w + margin <= float(paper.Width) && h + margin <= float(paper.Height))
                return paper;
        return {420, 594, 0};
    }

    static TQvObject *AddRegion(TQvCustomFrame &frame, uint8_t shapeKind, uint8_t objectKind, QRect r, const QString &name)
    {
        return frame.AddRegionOfKind(TShapeSpec::FromRect(shapeKind, r), objectKind, name);
    }

    static void AddBlock(TQvCustomFrame &frame, uint8_t shapeKind, uint8_t objectKind, QRect r, QColor colour, const QString &name)
    {
        // Red goes into the lowest byte and blue into the third, so red 255, green 128, blue 0
        // becomes 0x0080FF.
        const TColorRef ref = TColorRef(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
        // The new region is the last shape, hence Count - 1. Since C++17 the call before the arrow
        // is evaluated ahead of the arguments, so Count already includes it.
        AddRegion(frame, shapeKind, objectKind, r, name)->SetFillColors(frame.Shapes->Count - 1, int32_t(ref), -1);
    }

    static void AddText(TQvCustomFrame &frame, uint8_t objectKind, QRect r, const QString &text, int points, const QString &name)
    {
        // The cast is unchecked, so objectKind must be a kind whose object is a TQvTextObject; the
        // callers pass okText and okText2.
        auto *object = static_cast<TQvTextObject *>(AddRegion(frame, skRectangle, objectKind, r, name));
        object->Info.Text = text;
        object->Info.FontName = QStringLiteral("Arial");
        object->Info.Size = points;
        object->Info.Style = 1;   // bold
        object->Info.Alignment = 1;
    }

    void Template(const TCategoryLook &look, const QString &folder, const QString &name, const QString &title, int variant)
    {
        const TPaperSize paper = PaperFor(look.WidthMm, look.HeightMm);
        // The function passed in makes the form's frames TWorkFrame objects, which the static_cast
        // on Frames[0] below relies on.
        TQvCustomForm doc(true, [] { return std::unique_ptr<TQvCustomFrame>(std::make_unique<TWorkFrame>()); });
        doc.PageWidthMm = paper.Width;
        doc.PageHeightMm = paper.Height;
        doc.Orientation = paper.Orientation;
        doc.TwoSided = look.TwoSided;
        doc.Category = look.Folder;
        doc.TemplateName = name;
        doc.SetZoom(1.0);
        const int w = MmToDesignPixels(look.WidthMm), h = MmToDesignPixels(look.HeightMm);
        auto &frame = static_cast<TWorkFrame &>(*doc.Frames[0]);
        frame.AddShapeRegion(look.Shape, float(w), float(h));

        // The front: a coloured field and the title; a calendar below a picture field in the
        // calendar partition; rank and suit on a playing card.
        const uint8_t fieldShape = look.Shape == 3 ? skEllipse : skRectangle;
        // A sixteenth of the width, but at least 6 pixels: a width of 480 gives 30, while 80 would
        // give 5 and is raised to 6.
        const int inset = std::max(6, w / 16);
        const QColor colour = ColourOf(look.Folder, variant);
        const bool calendar = look.PartitionId == u"26";
        // In the calendar partition the field stops at half the height. With h 600 and inset 30 it
        // covers 30 to 300, and the calendar below runs from 330 to 570, leaving the same inset at
        // the bottom.
        const QRect field(inset, inset, w - 2 * inset, calendar ? h / 2 - inset : h - 2 * inset);
        AddBlock(frame, fieldShape, okImage, field, colour, QStringLiteral("image1"));
        // Points at 150 dots per inch: a title about a sixteenth of the item's height.
        const int points = std::clamp(h / 32, 7, 40);
        // The ranks repeat every four variants, so 0 and 4 are both aces. The corner shows just
        // the first letter, at twice the size.
        if (look.PartitionId == u"24") {
            static const char *const ranks[] = {"Ace", "King", "Queen", "Jack"};
            AddText(frame, okText, QRect(inset, inset, w / 4, h / 6), QString::fromLatin1(ranks[variant % 4]).left(1), points * 2, QStringLiteral("Corner"));
            AddText(frame, okText, QRect(inset, h / 2 - h / 10, w - 2 * inset, h / 5),
                    QStringLiteral("%1 of spades").arg(QString::fromLatin1(ranks[variant % 4])), points, QStringLiteral("Rank"));
        } else {
            // The title is centred on the field and not on the item, so on a calendar it stays
            // within the upper half: with h 600 and inset 30 the field's centre is 164 and the
            // text starts at 89.
            AddText(frame, okText, QRect(inset * 2, field.center().y() - h / 8, w - 4 * inset, h / 4), title, points, QStringLiteral("Title"));
        }
        if (calendar) {
            const QRect r(inset, h / 2 + inset, w - 2 * inset, h / 2 - 2 * inset);
            auto *object = static_cast<TQvCalendarObject *>(AddRegion(frame, skRectangle, okCalendar, r, QStringLiteral("calendar")));
            object->SetFillColors(frame.Shapes->Count - 1, 0xFFFFFF, -1);
            // Year, month and the size in millimetres are filled in before GenerateCalendar, so
            // that it works from these values; keep the call last.
            object->CalendarInfo.CalendarRec.calendaryear = CalendarYear;
            object->CalendarInfo.currmonth = 1;
            object->OrigWidthMM = float(DesignPixelsToMm(r.width()));
            object->OrigHeightMM = float(DesignPixelsToMm(r.height()));
            object->GenerateCalendar();
        }
        if (look.TwoSided) {
            // The back lies as the back of the sheet shows it, from the page's right edge.
            const int x0 = doc.PageWidth - w;
            // On a page 1240 pixels wide an item of 480 starts at 760, and with an inset of 30 its
            // back field starts at 790.
            AddBlock(frame, fieldShape, okImage2, QRect(x0 + inset, inset, w - 2 * inset, h - 2 * inset), colour.lighter(120),
                     QStringLiteral("imageback"));
            // The multiplication comes first on purpose of integer arithmetic: 20 points give 40 /
            // 3 = 13, whereas 2 / 3 on its own would be 0.
            AddText(frame, okText2, QRect(x0 + 2 * inset, h / 2 - h / 8, w - 4 * inset, h / 4), QStringLiteral("Inside: ") + title,
                    points * 2 / 3, QStringLiteral("Back"));
        }

        // The sheet holds this one item as placement 0. It is rendered before saving because both
        // the template file and the previews are written from it.
        TQvCustomBitmapForm sheet;
        sheet.AddPlacement();
        sheet.SetPlacementPosition(0, ItemOffset, ItemOffset, 0);
        sheet.RenderPlacement(0, w, h, 1.0, doc);
        const QString target = FProgram + QStringLiteral("readyforms/") + folder;
        QDir().mkpath(target);
        QString error;
        // Previews are attempted only once the template itself is saved, so a failure is reported
        // for one or the other, never for both.
        if (!doc.SaveToFile(&sheet, target + name + QStringLiteral(".shp"), smTemplateVariants, &error))
            Fail(target + name + QStringLiteral(".shp: ") + error);
        else if (!doc.SavePreviews(sheet, 0, target))
            Fail(target + name + QStringLiteral(": the previews cannot be written"));
    }

    // A paper template: one cell per rectangle (millimetres), each holding its contour.
    void PaperTemplate(const QString &relative, int pageW, int pageH, const std::vector<QRectF> &cells, int shape)
    {
        TQvMakePaperForm paper(false);
        // Drops whatever frames the form starts with, so that the file holds exactly the cells
        // given.
        paper.Frames.clear();
        paper.PageWidthMm = pageW;
        paper.PageHeightMm = pageH;
        paper.Orientation = pageW > pageH ? 1 : 0;
        paper.SetZoom(1.0);
        for (size_t i = 0; i < cells.size(); ++i) {
            auto cell = std::make_unique<TQvMakePaperFrame>();
            cell->Caption = QString::number(i);
            cell->Left = MmToDesignPixels(cells[i].left());
            cell->Top = MmToDesignPixels(cells[i].top());
            cell->Width = MmToDesignPixels(cells[i].width());
            cell->Height = MmToDesignPixels(cells[i].height());
            // The contour stays one pixel inside the cell on every side: in a cell 400 wide it
            // covers columns 1 to 398. It must be added before the cell is moved into Frames, as
            // the pointer is empty afterwards.
            AddRegion(*cell, uint8_t(shape), okContour, QRect(1, 1, cell->Width - 2, cell->Height - 2), QStringLiteral("Contour0"));
            paper.Frames.push_back(std::move(cell));
        }
        paper.CurrentFrame = 0;
        const QString path = FProgram + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString error;
        // A paper has cells but no placed items, so no sheet is passed.
        if (!paper.SaveToFile(nullptr, path, smTemplateVariants, &error))
            Fail(path + QStringLiteral(": ") + error);
    }

    void WriteSpecialPapers(const QString &id)
    {
        // The labels sit evenly: 46.5 mm remain left and right of 117 on a width of 210, and 21 mm
        // lie above, between and below them on a height of 297.
        if (id == u"25") {
            // Two disc labels of 117 mm on an A4 sheet, one above the other.
            PaperTemplate(QStringLiteral("CategoryDB/25/cd/CD Labels 5x9.pap"), 210, 297,
                          {QRectF(46.5, 21, 117, 117), QRectF(46.5, 159, 117, 117)}, skEllipse);
        } else if (id == u"4") {
            // Address labels of 70 x 37 mm, three across and eight down, filling an A4 sheet.
            std::vector<QRectF> cells;
            // Three columns of 70 mm use the full 210. Eight rows of 37 make 296, and the 0.5
            // start splits the remaining millimetre between top and bottom. Cells are numbered row
            // by row, from 0 to 23.
            for (int row = 0; row < 8; ++row)
                for (int column = 0; column < 3; ++column)
                    cells.emplace_back(column * 70.0, 0.5 + row * 37.0, 70.0, 37.0);
            PaperTemplate(QStringLiteral("CategoryDB/4/address/A4 Address 3x8.pap"), 210, 297, cells, skRectangle);
        }
    }

    QString FData, FProgram, FError;
};

} // namespace

// Adds the closing slash that the writer's path joining needs. On success error comes back empty.
bool MakeTemplateSet(const QString &dataFolder, const QString &programFolder, QString &error)
{
    auto folder = [](QString f) { return f.endsWith(u'/') ? f : f + u'/'; };
    TTemplateSetWriter writer(folder(dataFolder), folder(programFolder));
    return writer.Run(error);
}
