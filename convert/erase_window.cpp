#include "convert/erase_window.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "convert/work_area_erase.h"

namespace {

// Five lines, each pair parted by a line feed and a carriage return, as the logger's users know
// the warning.
const char* const eraseWarning =
    "You are about to delete all of the  \n\rLog Export\n\r\n\rOnce this has been completed you "
    "WILL NOT\n\rbe able to recover the data.";

}  // namespace

TfmRecordDelete::TfmRecordDelete(vexa::tables::TableCursor& workArea,
                                 std::function<bool()> duplicateFilterOn,
                                 std::function<void()> erased, QWidget* parent)
    : QWidget(parent, Qt::Window),
      workArea_(workArea),
      duplicateFilterOn_(std::move(duplicateFilterOn)),
      erased_(std::move(erased)) {
    setObjectName("fmRecordDelete");
    setWindowTitle("Erase Contact Data");
    resize(447, 124);

    auto* Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    ProgressBar = new QProgressBar(Panel1);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setFixedSize(401, 16);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    auto* upper = new QVBoxLayout(Panel1);
    upper->addWidget(ProgressBar, 0, Qt::AlignCenter);

    auto* Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFixedHeight(41);
    btnOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), "OK", Panel2);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    btnOK->setAutoDefault(true);
    btnCancel =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), "Cancel", Panel2);
    btnCancel->setObjectName("btnCancel");
    btnCancel->setShortcut(Qt::Key_Escape);
    auto* lower = new QHBoxLayout(Panel2);
    lower->addStretch();
    lower->addWidget(btnOK);
    lower->addWidget(btnCancel);
    lower->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1, 1);
    layout->addWidget(Panel2);

    if (const QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    connect(btnOK, &QPushButton::clicked, this, &TfmRecordDelete::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfmRecordDelete::btnCancelClick);
}

void TfmRecordDelete::btnOKClick() {
    QMessageBox warning(QMessageBox::Question, "Warning", eraseWarning,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
    warning.setDefaultButton(QMessageBox::Cancel);
    warning.setEscapeButton(QMessageBox::Cancel);
    if (warning.exec() == QMessageBox::Cancel) {
        return;
    }
    vexa::convert::eraseWorkArea(
        workArea_, duplicateFilterOn_(),
        {[this](std::size_t count) { ProgressBar->setRange(0, static_cast<int>(count)); },
         [this](std::size_t deleted) { ProgressBar->setValue(static_cast<int>(deleted)); }});
    erased_();
}

void TfmRecordDelete::btnCancelClick() {
    hide();
}
