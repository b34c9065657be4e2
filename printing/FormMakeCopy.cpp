/*
 * Collects the two margins and two gaps for filling a sheet with copies. The caller sets Unit and
 * MaxValue after construction; the labels pick up the unit on showing, and the limit is read at
 * each check. An event filter on the four edits screens typed characters and checks an edit when
 * it loses the focus. Enter moves the focus to OK to force that check, and closes the dialog only
 * if the value passed.
 */
#include "printing/FormMakeCopy.h"

#include "foundation/state/TessaroGlobal.h"
#include "platform/rt/DialogService.h"
#include "platform/rt/Format.h"
#include "widgets/CaptionTexts.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <algorithm>

TMakePrintCopyForm::TMakePrintCopyForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(CaptionTextOr(112, QStringLiteral("Make Copies")));
    setFixedSize(330, 232);
    // These are stems with an open bracket; showEvent adds the unit word that closes it, as in
    // "Left margin (" + "mm)". Index 217 exists only when the list holds at least 218 captions.
    FLabelTexts = {CaptionTextOr(113, QStringLiteral("Left margin (")),
                   CaptionTextOr(114, QStringLiteral("Top margin (")),
                   CaptionTextOr(115, QStringLiteral("Horizontal gap (")),
                   TessaroGlobals().CaptionList.size() > 217 ? CaptionText(217) : QStringLiteral("Vertical gap (")};
    for (int i = 0; i < EditCount; ++i) {
        FLabels[i] = new QLabel(FLabelTexts[i], this);
        FLabels[i]->setGeometry(10, 12 + i * 30, 200, 20);
        FEdits[i] = new QLineEdit(this);
        FEdits[i]->setGeometry(220, 10 + i * 30, 100, 24);
        FEdits[i]->installEventFilter(this);
    }
    FWarning = new QLabel(CaptionTextOr(116, QString()), this);
    FWarning->setWordWrap(true);
    FWarning->setGeometry(10, 130, 310, 56);
    // Stays hidden until a caller shows it through WarningLabel().
    FWarning->hide();
    FOk = new QPushButton(CaptionTextOr(0, QStringLiteral("OK")), this);
    FCancel = new QPushButton(CaptionTextOr(1, QStringLiteral("Cancel")), this);
    FOk->setGeometry(160, 198, 75, 25);
    FCancel->setGeometry(245, 198, 75, 25);
    for (QPushButton *b : {FOk, FCancel})
        b->setAutoDefault(false);
    connect(FOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TMakePrintCopyForm::showEvent(QShowEvent *event)
{
    const QString unitWord = Unit == InchUnit ? CaptionTextOr(219, QStringLiteral("inches)"))
                                              : CaptionTextOr(218, QStringLiteral("mm)"));
    // Built from the stored stem and not from the label's current text, so showing the dialog
    // again does not add the unit twice.
    for (int i = 0; i < EditCount; ++i)
        FLabels[i]->setText(FLabelTexts[i] + unitWord);
    QDialog::showEvent(event);
}

bool TMakePrintCopyForm::AcceptsChar(const QLineEdit &edit, QChar c) const
{
    const QString separator = QLocale().decimalPoint();
    if (c == u'\b')
        return true;
    // The length limit applies to digits alone. The decimal separator follows the locale and may
    // occur once; a minus sign is refused, so a negative number can only arrive by pasting or from
    // code.
    if (c.isDigit())
        return edit.text().size() < MaxTextLength;
    if (separator == QString(c))
        return !edit.text().contains(separator);
    return false;
}

void TMakePrintCopyForm::CheckEdit(QLineEdit *edit)
{
    bool ok = false;
    double value = QLocale().toDouble(edit->text().trimmed(), &ok);
    // Blank or unreadable text is checked as 0, but the edit's text is not set to 0; a caller
    // reading it back must expect a blank.
    if (!ok)
        value = 0;
    // Both ends of the range are allowed. With MaxValue 100, an entry of 120 and one of -3 both
    // become 100.
    if (value > MaxValue || value < 0) {
        MessageBox(MessageText(43) + QStringLiteral(" 0 ") + MessageText(44) + u' ' + Format(QStringLiteral("%4.0f"), MaxValue),
                   QString(), MB_OK);
        edit->setFocus();
        edit->setText(QLocale().toString(MaxValue, 'g', 15));
        // One flag serves all four edits, so it holds the result of the latest check, whichever
        // edit that was.
        FValueAccepted = false;
    } else {
        FValueAccepted = true;
    }
    edit->setText(edit->text().remove(u' '));
}

bool TMakePrintCopyForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (!edit || std::find(FEdits.begin(), FEdits.end(), edit) == FEdits.end())
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            EnterPressed();
            return true;
        }
        const QString typed = key->text();
        // Control shortcuts and keys without a printable character, such as Backspace and the
        // arrows, skip the screening. Returning true swallows a refused character before the edit
        // sees it.
        if (!typed.isEmpty() && typed.front().isPrint() && !(key->modifiers() & Qt::ControlModifier) &&
            !AcceptsChar(*edit, typed.front()))
            return true;
    } else if (event->type() == QEvent::FocusOut && isVisible()) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // The message box of CheckEdit takes the focus by activating another window; without this
        // test that would start the same check again.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            CheckEdit(edit);
    }
    return QDialog::eventFilter(watched, event);
}

void TMakePrintCopyForm::EnterPressed()
{
    // Moving the focus runs CheckEdit through the event filter before setFocus returns. If 120 was
    // typed with a limit of 100, the check puts 100 in, takes the focus back and clears the flag,
    // so the dialog stays open; a second Enter finds 100 and accepts.
    FOk->setFocus(Qt::OtherFocusReason);
    if (FValueAccepted && FOk->hasFocus())
        accept();
}

void TMakePrintCopyForm::keyPressEvent(QKeyEvent *event)
{
    // Reached when an edit does not have the focus. Neither button is auto-default, so Enter on
    // Cancel also ends up here and counts as OK.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        EnterPressed();
        return;
    }
    QDialog::keyPressEvent(event);  // Escape cancels
}
