#include "convert/import_wizard.h"

#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <algorithm>

#include "convert/import_wizard_pages.h"

using vexa::importing::ImportOutcome;

TSMIWizardDlg::TSMIWizardDlg(vexa::importing::ImportSession& session, const QString& programFolder,
                             QWidget* parent)
    : QWizard(parent), session_(session), programFolder_(programFolder) {
    setObjectName("smImport");
    setWindowTitle("Import");
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setButtonText(QWizard::FinishButton, "&Import");
    setPage(kindPage, new SourceKindPage(*this));
    setPage(sourcePage, new SourceFilePage(*this));
    setPage(formatsPage, new RowsAndFormatsPage(*this));
    setPage(mappingPage, new MappingPage(*this));
    setPage(previewPage, new PreviewPage(*this));
    resize(640, 520);
}

QString TSMIWizardDlg::definitionFolder() const {
    return vexa::importing::definitionFolderIn(programFolder_);
}

void TSMIWizardDlg::showProblem(const QString& text) {
    QMessageBox::warning(this, windowTitle(), text);
}

void TSMIWizardDlg::runImport() {
    const auto total = static_cast<int>(session_.table().rows.size());
    QProgressDialog progress("Importing rows...", "Cancel", 0, total, this);
    progress.setObjectName("ImportProgress");
    progress.setWindowTitle("Importing...");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    // A modal progress window handles its events in setValue(), the Cancel button's too; a few
    // hundred steps keep it lively without slowing a large import.
    const std::size_t step = std::max<std::size_t>(1, static_cast<std::size_t>(total) / 500);
    const ImportOutcome outcome = session_.run([&progress, step](std::size_t done, std::size_t) {
        if (done % step == 0) {
            progress.setValue(static_cast<int>(done));
        }
        return !progress.wasCanceled();
    });
    progress.reset();
    const bool clean = outcome.end == ImportOutcome::End::completed && outcome.skipped == 0;
    QMessageBox result(clean ? QMessageBox::Information : QMessageBox::Warning, windowTitle(),
                       vexa::importing::closingMessage(outcome), QMessageBox::Ok, this);
    result.setObjectName("ImportResult");
    result.setTextInteractionFlags(Qt::TextSelectableByMouse);
    result.exec();
}
