// The new-design command of tessaro-devtool:
//   design-new PROGRAM_FOLDER TEMPLATE OUT.shp [--paper PAPER] [--sides 1|2] [--name NAME]
// Runs the new-design flow of the main window on the program folder, offscreen, as the gallery
// ends it: TEMPLATE is a template as gallery-list prints it (readyforms/<partition>/...) or
// blank:PARTITION_ID/CATEGORY. The new-design dialog is accepted with PAPER (a built-in size by
// its first word, a paper template of the category by its name, or WxH in millimetres; a
// ":landscape" after it turns the paper), the sides and NAME (by default the dialog's proposal);
// the design is saved to OUT.shp as Save saves it, and design-info of OUT.shp is printed.
#include "document/form/NewDesignRules.h"
#include "document/form/QvCustomForm.h"
#include "document/form/WorkForm.h"
#include "editor/FormFormEditor.h"
#include "editor/QvManager.h"
#include "editor/QvNewForm.h"
#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/IniFile.h"
#include "tools/devtool/DevCommand.h"
#include "tools/devtool/DevSettle.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

namespace {

// For what goes wrong with files, folders or the program itself: exit code 1.
int Fail(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// For arguments the user must change, including choices the dialog refuses: exit code 2.
int Wrong(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 2;
}

constexpr const char *UsageText =
    "usage: tessaro-devtool design-new PROGRAM_FOLDER TEMPLATE OUT.shp [--paper PAPER] [--sides 1|2] [--name NAME]";

// What the user left out must stay recognisable, so that the dialog's own proposal is kept. An
// empty Paper or Sides 0 means not given; Name is optional because an empty name can be given on
// purpose and is then put into the dialog.
struct TOptions {
    QString Paper;
    int Sides = 0;   // 0: as the dialog proposes
    std::optional<QString> Name;
};

// The design record the gallery leaves for a template below readyforms/ or a blank design.
bool RecordFor(const QString &programFolder, const QString &templ, TDesignInfo &record, QString &file, QString &error)
{
    const TIniFile options(programFolder + QStringLiteral("Interf/FrameParam.ini"));
    QStringList parts;
    if (templ.startsWith(QStringLiteral("blank:"))) {
        // Cuts off the six characters of "blank:", so blank:3/cards gives the parts 3 and cards.
        // file stays empty, which later tells DesignNew that there is no template to read.
        parts = templ.mid(6).split(u'/');
        if (parts.size() != 2) {
            error = QStringLiteral("a blank design is named blank:PARTITION_ID/CATEGORY: ") + templ;
            return false;
        }
    } else {
        parts = templ.split(u'/');
        // Four parts are the least: the root folder, the partition, the category and the file
        // itself.
        if (parts.size() < 4 || parts.first() != u"readyforms" || !parts.last().endsWith(QStringLiteral(".shp"), Qt::CaseInsensitive)) {
            error = QStringLiteral("a template is named readyforms/PARTITION_ID/CATEGORY/.../NAME.shp: ") + templ;
            return false;
        }
        // The path is joined while the file name is still in parts; only then is the name dropped.
        // readyforms/3/cards/a.shp leaves 3 and cards, the same shape as a blank design has.
        parts.removeFirst();
        file = programFolder + QStringLiteral("readyforms/") + parts.join(u'/');
        parts.removeLast();
        if (!QFileInfo(file).isFile()) {
            error = file + QStringLiteral(": no such template");
            return false;
        }
    }
    for (const QString &part : parts)
        if (!IsPlainName(part)) {
            error = QStringLiteral("not a plain folder name: ") + part;
            return false;
        }
    QStringList partitions;
    options.ReadSectionValues(QStringLiteral("main_gallery"), partitions);
    // A line reads caption=id;more. From Cards=3;x the text after the equals sign is 3;x, and its
    // piece before the semicolon, 3, is compared with the wanted id. The loop runs on after a
    // match, so the last matching line counts.
    for (const QString &line : partitions)
        if (line.section(u'=', 1).section(u';', 0, 0) == parts[0]) {
            record.PartitionCaption = line.section(u'=', 0, 0);
            record.PartitionId = parts[0];
        }
    if (record.PartitionId.isEmpty()) {
        error = QStringLiteral("no partition %1 in Interf/FrameParam.ini").arg(parts[0]);
        return false;
    }
    record.CategoryFolder = parts[1];
    // The category captions are in a section named after the partition's caption, so the partition
    // must be found first. A category without an entry there is shown under its folder name.
    record.CategoryCaption = options.ReadString(record.PartitionCaption, parts[1], parts[1]);
    // Folders below the category fill levels three and four, with the folder name as caption too:
    // 3/cards/a/b gives a and b. Anything deeper is left out of the record.
    if (parts.size() > 2)
        record.Level3Folder = record.Level3Caption = parts[2];
    if (parts.size() > 3)
        record.Level4Folder = record.Level4Caption = parts[3];
    return true;
}

// Fills the shown dialog with the options and presses OK; an empty text when it was accepted.
QString FillAndAccept(TQvFormNewForm &dialog, const TOptions &options, TScriptedDialogService &dialogs)
{
    if (!options.Paper.isEmpty()) {
        QString paper = options.Paper;
        // The suffix has ten characters, so chop(10) leaves just the paper's name for the
        // comparisons below.
        const bool landscape = paper.endsWith(QStringLiteral(":landscape"), Qt::CaseInsensitive);
        if (landscape)
            paper.chop(10);
        // The name is tried as a paper template, then as a built-in size, and last as WxH. The
        // first hit wins, because both loops stop once index is set; a template named like a
        // built-in size therefore hides it.
        int index = -1;
        for (int i = 0; i < dialog.PaperTemplateCount() && index < 0; ++i)
            if (dialog.ComboBoxSize->itemText(i).compare(paper, Qt::CaseInsensitive) == 0)
                index = i;
        const std::vector<TBuiltInPaper> &builtIn = BuiltInPapers();
        // In the size list the built-in sizes follow the templates, hence the offset: with two
        // templates, the third built-in size (i = 2) is entry 4.
        for (size_t i = 0; i < builtIn.size() && index < 0; ++i)
            if (BuiltInPaperKey(builtIn[i]).compare(paper, Qt::CaseInsensitive) == 0)
                index = dialog.PaperTemplateCount() + int(i);
        // At most four digits a side are accepted, so toInt can't overflow. 210x297 gives w = 210
        // and h = 297; a 0 matches here and is left to the range check.
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("^(\\d{1,4})x(\\d{1,4})$")).match(paper);
        if (index >= 0) {
            dialog.SelectSizeEntry(index);
        } else if (size.hasMatch()) {
            const int w = size.captured(1).toInt(), h = size.captured(2).toInt();
            if (w < MinPaperField || h < MinPaperField || w > MaxPaperField || h > MaxPaperField)
                return QStringLiteral("a paper of %1 to %2 mm a side, not %3").arg(MinPaperField).arg(MaxPaperField).arg(paper);
            // The last entry of the list is chosen for a free size. It must be selected before the
            // fields are filled, and MatchPaperSize comes last because it works on the values just
            // entered.
            dialog.SelectSizeEntry(dialog.SizeEntryCount() - 1);
            dialog.SetPaperFields(w, h);
            dialog.MatchPaperSize();
        } else {
            return QStringLiteral("no paper %1: a built-in size (A4, Letter ...), a paper template of the category or WxH").arg(paper);
        }
        if (landscape)
            dialog.SetOrientation(1);
    }
    if (options.Sides != 0) {
        // A hidden group means the partition offers no choice. Asking for what is already set
        // still passes; only a different wish is refused. isHidden tells whether the group itself
        // was hidden, not whether its window is on the screen.
        if (dialog.RadioGroupTypeSide->isHidden() && dialog.TwoSided() != (options.Sides == 2))
            return QStringLiteral("this partition offers no choice of sides");
        dialog.SetTwoSided(options.Sides == 2);
    }
    if (options.Name)
        dialog.EditTemplateName->setText(*options.Name);
    // The number of earlier questions is kept so that only one raised by this press of OK is
    // quoted as the reason for a refusal.
    const size_t asked = dialogs.Questions().size();
    // Runs the button's handler directly, so the dialog's result can be read on the next line.
    dialog.ButtonOKClick();
    if (dialog.result() == QDialog::Accepted)
        return QString();
    const QString said = dialogs.Questions().size() > asked ? dialogs.Questions().back().Text : QString();
    return QStringLiteral("the new-design dialog did not accept the choice") + (said.isEmpty() ? QString() : QStringLiteral(": ") + said);
}

int DesignNew(const QStringList &args)
{
    QStringList positional;
    TOptions options;
    // Options may stand before, between or after the three positional arguments, and the last one
    // wins if repeated. An option takes the next argument without looking at it, so a name may
    // itself begin with two dashes.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == u"--paper" || a == u"--sides" || a == u"--name") {
            if (i + 1 >= args.size())
                return Wrong(QString::fromLatin1(UsageText));
            const QString value = args[++i];
            if (a == u"--paper") {
                options.Paper = value;
            } else if (a == u"--name") {
                options.Name = value;
            } else if (value == u"1" || value == u"2") {
                options.Sides = value.toInt();
            } else {
                return Wrong(QStringLiteral("--sides takes 1 or 2: ") + value);
            }
        } else if (a.startsWith(QStringLiteral("--"))) {
            return Wrong(QString::fromLatin1(UsageText));
        } else {
            positional.append(a);
        }
    }
    if (positional.size() != 3)
        return Wrong(QString::fromLatin1(UsageText));
    const QFileInfo programInfo(positional[0]);
    if (!programInfo.isDir() || !QFileInfo(positional[0] + QStringLiteral("/Interf/FrameParam.ini")).isFile())
        return Fail(positional[0] + QStringLiteral(": not a program folder (no Interf/FrameParam.ini)"));
    // The slash is needed because later paths are made by simply adding to this text.
    const QString programFolder = programInfo.absoluteFilePath() + u'/';
    const QFileInfo out(positional[2]);
    // Checked before the window is built, so a wrong target is reported without running the whole
    // flow.
    if (!out.absoluteDir().exists())
        return Fail(positional[2] + QStringLiteral(": its folder does not exist"));
    if (out.isDir())
        return Fail(positional[2] + QStringLiteral(": is a folder"));

    TDesignInfo record;
    QString templateFile, error;
    if (!RecordFor(programFolder, positional[1], record, templateFile, error))
        return Fail(error);

    // Questions are answered OK (a name that exists in the users folder is replaced there only
    // when the design is saved there, which this command does not do).
    TScriptedDialogService dialogs;
    dialogs.SetUnexpectedHandler([](const QString &) {});
    // In force before the main window is made, so that questions from its set-up are answered by
    // the script too. The window is declared later and so is destroyed while the service still
    // exists.
    TDialogServiceScope scope(dialogs);
    TFormFormEditor window(programFolder);
    // Read after the constructor, which was given the program folder; nothing is shown when the
    // set-up failed.
    if (TessaroGlobals().SetupFailed)
        return Fail(positional[0] + QStringLiteral(": the program folder could not be set up"));
    window.MarkStarted();
    window.resize(1000, 720);
    window.show();
    SettleEvents(100);

    QString refused;
    bool wrongChoice = false;
    // Takes the place of a user at the dialog: shows it, fills it in, presses OK and returns its
    // result. The lambda holds references to locals of this function, so it may be called only
    // while they exist, as it is during FinishGallery below.
    window.Manager()->SetNewFormRunner([&](TQvFormNewForm &dialog) {
        dialog.show();
        SettleEvents(100);
        refused = FillAndAccept(dialog, options, dialogs);
        wrongChoice = !refused.isEmpty();
        dialog.hide();
        return dialog.result();
    });
    // templateFile is empty just for a blank design, and that alone decides the first argument.
    // The runner above sets refused and wrongChoice during this call.
    const int result = window.Manager()->FinishGallery(templateFile.isEmpty() ? 6 : 1, record, templateFile);
    // Marks the design as saved before closing, so that closing finds no unsaved changes. No
    // design may be open yet when a choice was refused, hence the test.
    auto close = [&] {
        if (OpenDocument())
            OpenDocument()->Saved = true;
        window.CloseDocument();
    };
    // Must be looked at before the result: a refused choice also leaves the dialog unaccepted and
    // would otherwise be reported as an unreadable template, with exit code 1 instead of 2.
    if (wrongChoice) {
        close();
        return Wrong(refused);
    }
    TWorkForm *doc = OpenDocument();
    if (result != QDialog::Accepted || !doc) {
        close();
        return Fail(positional[1] + QStringLiteral(": the template could not be read"));
    }
    // SaveDesign isn't given a path, so the target is put in the global design record first. It is
    // set after FinishGallery, when the new design is open.
    TessaroGlobals().DesignInfo.DesignPath = out.absoluteFilePath();
    if (!window.SaveDesign(error)) {
        close();
        return Fail(positional[2] + QStringLiteral(": ") + error);
    }
    close();
    // The saved file is read again from disk by the other command, which prints what was really
    // stored. Its exit code becomes this command's, so a file that can't be read back counts as a
    // failure.
    return DevCommands()[QStringLiteral("design-info")].Run({out.absoluteFilePath()});
}

const TDevCommandRegistration designNew(QStringLiteral("design-new"),
                                        QStringLiteral("PROGRAM_FOLDER TEMPLATE OUT.shp [--paper PAPER] [--sides 1|2] [--name NAME]"),
                                        DesignNew);

} // namespace
