#pragma once

#include <QString>
#include <QWizard>

#include "convert/import/import_session.h"

// The import wizard for logs that are not ADIF files: the source kind, the file and its table,
// the text or XML layout, the rows and data formats, the source column of each work-area field,
// a preview, then the import into the work area under a progress window and a closing message.
// Nothing reaches the work area before the last step. Import definitions are kept in a
// folder of the program folder.
class TSMIWizardDlg : public QWizard {
    Q_OBJECT

public:
    enum PageId { kindPage, sourcePage, formatsPage, mappingPage, previewPage };

    TSMIWizardDlg(vexa::importing::ImportSession& session, const QString& programFolder,
                  QWidget* parent = nullptr);

    vexa::importing::ImportSession& session() { return session_; }
    const QString& programFolder() const { return programFolder_; }
    QString definitionFolder() const;

    // Stores the rows under the progress window and shows the closing message.
    void runImport();

    // A failure the user can mend on the current page.
    void showProblem(const QString& text);

private:
    vexa::importing::ImportSession& session_;
    QString programFolder_;
};
