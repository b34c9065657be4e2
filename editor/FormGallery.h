#pragma once
// The template gallery: a modal picture browser over TGalleryModel from the top images down to
// the template previews. It ends with 1 (a template chosen, ChosenTemplate()), 6 (a blank design
// of the partition and category in Record()) or anything else when closed.
#include "document/form/GalleryModel.h"

#include <QDialog>
#include <QSize>

#include <memory>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QToolButton;

class TGalleryForm : public QDialog {
    Q_OBJECT
public:
    // screen: the screen size the window is sized for (empty: the primary screen's).
    explicit TGalleryForm(QWidget *parent = nullptr, QSize screen = {});
    ~TGalleryForm() override;

    // The form colour; unless it is the button-face colour the captions turn yellow. Modal.
    int ShowGallery(const QColor &colour, bool buttonFace = false);
    int NextLevel(int level, int depth, bool forward) { return FModel->NextLevel(level, depth, forward); }
    TGalleryModel &Model() { return *FModel; }
    QString ChosenTemplate() const { return FModel->ChosenTemplate(); }
    const TDesignInfo &Record() const { return FModel->Record(); }
    // The entries shown, in list order.
    const std::vector<TGalleryEntry> &ShownEntries() const { return FEntries; }
    int CurrentPage() const;

    // ---- handlers ----
    void ListViewDblClick();
    void ShowLargePreview();
    void ComboPageClick();
    void SBLeftClick();
    void SBRightClick();
    void ButtonReturnClick();
    void ButtonRemoveUsersTemplateClick();
    void Refresh();

    QLabel *LabelCategory = nullptr;
    QLabel *LabelRightClickPrompt = nullptr;
    QListWidget *ListView = nullptr;
    QGroupBox *GroupCurrPage = nullptr;
    QComboBox *ComboPage = nullptr;
    QToolButton *SBLeft = nullptr;
    QToolButton *SBRight = nullptr;
    QPushButton *ButtonReturn = nullptr;
    QGroupBox *GroupBoxStyles = nullptr;
    QListWidget *ListBoxStyles = nullptr;
    QPushButton *ButtonRemoveUsersTemplate = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void FormActivate();
    void FillPages();
    void ShowPreviews();
    void ShowLevelControls();
    void FitListView();
    QImage PreviewCell(const TGalleryEntry &entry) const;
    const TGalleryEntry *SelectedEntry() const;

    std::unique_ptr<TGalleryModel> FModel;
    std::vector<TGalleryEntry> FEntries;
    QImage FPlaceholder;
    bool FShown = false;
    bool FFilling = false;
};
