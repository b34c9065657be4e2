/*
 * Runs Qt dialogs for callers that use the platform's button codes and filter strings, and
 * translates the answers back. A message box maps codes to Qt buttons and the pressed button back
 * to a code. The file dialogs rewrite the filter string as a Qt filter list, in which a type is
 * known by its position counted from 1. Cancelling an input, file, folder or colour dialog gives
 * false or an empty string and leaves the caller's values as they were.
 */
#include "platform/ui/QtDialogService.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Must stay the mirror of PlatformResult: a code added to one table only would show a button whose
// press is not reported, or the reverse.
QMessageBox::StandardButton QtButton(int result)
{
    switch (result) {
    case IDOK: return QMessageBox::Ok;
    case IDCANCEL: return QMessageBox::Cancel;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::NoButton;
    }
}

// Zero stands for no known button, which makes MessageBox use its fallback answer.
int PlatformResult(int qtButton)
{
    switch (qtButton) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return 0;
    }
}

QMessageBox::Icon QtIcon(int flags)
{
    // Only the second hex digit selects the icon, so the button bits combined with it do not
    // disturb the match: 0x34 & 0xF0 is 0x30.
    switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The program's texts break lines with a carriage return, as the platform's message box did;
// a Qt label breaks only at a line feed.
QString WithLineFeeds(QString text)
{
    // The pair goes first; otherwise "a\r\nb" would become two line feeds and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QWidget *TQtDialogService::DialogParent()
{
    // Null when none of the program's windows is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

int TQtDialogService::MessageBox(const QString &text, const QString &title, int buttons, int icon)
{
    const int flags = buttons | icon;
    QMessageBox box(QtIcon(flags), title, QString(), QMessageBox::NoButton, DialogParent());
    // Texts from language files are shown as written, never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(WithLineFeeds(text));
    for (int result : MessageBoxButtons(flags))
        box.addButton(QtButton(result));
    box.setDefaultButton(QtButton(MessageBoxDefaultResult(flags)));
    // Zero means that the button set has no answer for Escape, and the choice of an escape button
    // is left to Qt.
    const int escape = MessageBoxEscapeResult(flags);
    if (escape != 0)
        box.setEscapeButton(QtButton(escape));
    const int chosen = PlatformResult(box.exec());
    if (chosen != 0)
        return chosen;
    // Reached when exec reports none of the known buttons. The caller still gets a code: the
    // escape answer if there is one, else the default.
    return escape != 0 ? escape : MessageBoxDefaultResult(flags);
}

bool TQtDialogService::InputQuery(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog(DialogParent());
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // As wide as the system's input query: 180 dialog units, a dialog unit across being a
    // quarter of the font's average character (Qt's own would be as narrow as its prompt, and a
    // title bar that narrow cuts its caption short). The dialog takes its size from its
    // layout, so the edit is given the width.
    const int width = 180 * dialog.fontMetrics().averageCharWidth() / 4;
    // The width is multiplied before it is divided: an average character of 7 pixels gives 1260 /
    // 4 = 315, where dividing first would give 180.
    if (auto *edit = dialog.findChild<QLineEdit *>()) {
        // The width is meant for the whole dialog, so the layout's side margins come off the edit:
        // 315 with margins of 9 leaves 297.
        const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
        edit->setMinimumWidth(width - margins.left() - margins.right());
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString TQtDialogService::QtFilter(const QString &platformFilter)
{
    const QStringList parts = platformFilter.split(u'|');
    QStringList entries;
    // Parts are taken as pairs of description and masks; a last part without a partner is dropped,
    // as after a single closing '|'.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (QString &m : masks) {
            m = m.trimmed();
            // In Qt "*.*" matches only names with a dot, so files without an extension would be
            // hidden.
            if (m == u"*.*")
                m = QStringLiteral("*");
        }
        // "Images (*.bmp)|*.bmp" becomes "Images [*.bmp] (*.bmp)", leaving one pair of parentheses
        // for Qt to read.
        QString description = parts[i];
        description.replace(u'(', u'[').replace(u')', u']');  // Qt reads masks from parentheses
        entries.append(description + QStringLiteral(" (") + masks.join(u' ') + u')');
    }
    return entries.join(QStringLiteral(";;"));
}

QString TQtDialogService::SelectedFilter(const QString &qtFilter, int index)
{
    const QStringList entries = qtFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // Index 1 is entries[0]; 0, negative numbers and numbers past the end give an empty string,
    // which selects no type.
    return index >= 1 && index <= entries.size() ? entries[index - 1] : QString();
}

QString TQtDialogService::OpenFileName(const TFileDialogRequest &request)
{
    const QString filter = QtFilter(request.Filter);
    QString selected = SelectedFilter(filter, request.FilterIndex);
    // Folder and name are joined as they stand, so Folder must end in a slash when a name is
    // given.
    const QString start = request.FileName.isEmpty() ? request.Folder : request.Folder + request.FileName;
    return QFileDialog::getOpenFileName(DialogParent(), request.Title, start, filter, &selected);
}

// Builds the dialog itself instead of using Qt's static call, because it has to react while the
// user switches types. On acceptance the chosen type is written back to the request.
QString TQtDialogService::SaveFileName(TFileDialogRequest &request)
{
    const QString filter = QtFilter(request.Filter);
    const QStringList entries = filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    QFileDialog dialog(DialogParent(), request.Title, request.Folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.OverwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    const QString selected = SelectedFilter(filter, request.FilterIndex);
    if (!selected.isEmpty())
        dialog.selectNameFilter(selected);
    if (!request.FileName.isEmpty())
        dialog.selectFile(request.FileName);
    // Picking another file type gives the name in the name box that type's extension.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &chosen) {
        // A filter that is not found gives -1 + 1 = 0, which is below the first valid index.
        // Identical entries count as the first of them.
        const int index = int(entries.indexOf(chosen)) + 1;
        if (index < 1 || !request.TypeChanged)
            return;
        // selectedFiles holds full paths, while TypeChanged is given the bare name, or an empty
        // one when nothing is typed.
        const QStringList typed = dialog.selectedFiles();
        const QString name = typed.isEmpty() ? QString() : QFileInfo(typed.first()).fileName();
        // An empty answer leaves the name box unchanged.
        const QString renamed = request.TypeChanged(index, name);
        if (!renamed.isEmpty())
            dialog.selectFile(renamed);
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // Stored before WithChosenTypeExtension receives the request, so that call sees the type the
    // user ended with, not the one first offered.
    const int index = int(entries.indexOf(dialog.selectedNameFilter())) + 1;
    if (index >= 1)
        request.FilterIndex = index;
    return WithChosenTypeExtension(dialog.selectedFiles().first(), request);
}

QString TQtDialogService::ChooseFolder(const QString &title, const QString &folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(DialogParent(), title, folder);
    // Empty means cancelled and must stay empty, since adding a slash would turn it into the root
    // folder. The root itself already ends in one.
    if (chosen.isEmpty() || chosen.endsWith(u'/'))
        return chosen;
    return chosen + u'/';
}

bool TQtDialogService::ChooseColor(QColor &color)
{
    const QColor chosen = QColorDialog::getColor(color, DialogParent());
    // Qt reports a cancelled colour dialog as an invalid colour.
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}
