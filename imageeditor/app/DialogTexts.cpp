/*
 * Translates a form in three steps: it collects the texts of the named controls, lets
 * TranslateForm replace them, and writes them back to the widgets. Two lists of equal length tie
 * each set of texts to its widget by index, so TranslateForm must keep their number and order.
 */
#include "imageeditor/app/DialogTexts.h"

#include "imageeditor/core/CoreServices.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace {

QStringList ItemsOf(const QComboBox &Box)
{
    QStringList Items;
    for (int I = 0; I < Box.count(); ++I)
        Items << Box.itemText(I);
    return Items;
}

QStringList ItemsOf(const QListWidget &List)
{
    QStringList Items;
    for (int I = 0; I < List.count(); ++I)
        Items << List.item(I)->text();
    return Items;
}

QStringList ItemsOf(const QTabWidget &Pages)
{
    QStringList Items;
    for (int I = 0; I < Pages.count(); ++I)
        Items << Pages.tabText(I);
    return Items;
}

// Each named control of the form with its texts, and how the translated texts go back.
struct TCollected {
    QVector<TComponentTexts> Texts;
    QVector<QWidget *> Widgets;

    void Add(QWidget *W, TComponentClass Class, const QString &Caption, const QString &Hint = {},
             const QStringList &Items = {})
    {
        // The object name is the key of a control's texts. Both lists are appended to together, or
        // neither is.
        if (W->objectName().isEmpty())
            return;
        Texts.append(TComponentTexts{Class, W->objectName(), Caption, Hint, Items});
        Widgets.append(W);
    }
};

} // namespace

void TranslateDialog(QWidget &Form, const TIniFile *Ini)
{
    if (!Ini || Form.objectName().isEmpty())
        return;
    TCollected C;
    // The search goes through all levels, so controls inside group boxes and pages are found too.
    for (QWidget *W : Form.findChildren<QWidget *>()) {
        if (auto *L = qobject_cast<QLabel *>(W)) {
            // Blank labels are left out. This also spares labels that show a picture, since
            // setText would clear it.
            if (!L->text().trimmed().isEmpty())
                C.Add(L, ccLabel, L->text());
        } else if (auto *R = qobject_cast<QRadioButton *>(W))
            C.Add(R, ccRadioButton, R->text());
        else if (auto *K = qobject_cast<QCheckBox *>(W))
            C.Add(K, ccCheckBox, K->text());
        else if (auto *T = qobject_cast<QToolButton *>(W))
            C.Add(T, ccToolButton, T->text(), T->toolTip());
        else if (auto *P = qobject_cast<QPushButton *>(W))
            C.Add(P, P->objectName().startsWith(QLatin1String("BitBtn")) ? ccBitBtn : ccButton, P->text(),
                  P->toolTip());
        else if (auto *G = qobject_cast<QGroupBox *>(W))
            C.Add(G, ccGroupBox, G->title());
        else if (auto *B = qobject_cast<QComboBox *>(W))
            C.Add(B, ccComboBox, {}, {}, ItemsOf(*B));
        else if (auto *List = qobject_cast<QListWidget *>(W))
            C.Add(List, ccListBox, {}, {}, ItemsOf(*List));
        else if (auto *Pages = qobject_cast<QTabWidget *>(W))
            C.Add(Pages, ccPageControl, {}, {}, ItemsOf(*Pages));
    }
    TranslateForm(Ini, Form.objectName(), C.Texts);
    for (int I = 0; I < C.Texts.size(); ++I) {
        const TComponentTexts &T = C.Texts[I];
        QWidget *W = C.Widgets[I];
        if (auto *L = qobject_cast<QLabel *>(W))
            L->setText(T.Caption);
        else if (auto *B = qobject_cast<QAbstractButton *>(W)) {
            B->setText(T.Caption);
            // An empty hint leaves the tool tip alone. Radio buttons and check boxes are collected
            // without a hint, so theirs would otherwise be lost.
            if (!T.Hint.isEmpty())
                B->setToolTip(T.Hint);
        } else if (auto *G = qobject_cast<QGroupBox *>(W))
            G->setTitle(T.Caption);
        else if (auto *Box = qobject_cast<QComboBox *>(W)) {
            // Both counts limit the loop: surplus texts are ignored, and entries without a text
            // keep their own.
            for (int K = 0; K < T.Items.size() && K < Box->count(); ++K)
                Box->setItemText(K, T.Items[K]);
        } else if (auto *List = qobject_cast<QListWidget *>(W)) {
            for (int K = 0; K < T.Items.size() && K < List->count(); ++K)
                List->item(K)->setText(T.Items[K]);
        } else if (auto *Pages = qobject_cast<QTabWidget *>(W)) {
            for (int K = 0; K < T.Items.size() && K < Pages->count(); ++K)
                Pages->setTabText(K, T.Items[K]);
        }
    }
}
