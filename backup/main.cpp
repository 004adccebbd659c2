#include "backup/main_window.h"
#include "platform/host/program_folder.h"
#include "platform/ui/error_report.h"

int main(int argc, char** argv) {
    vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Interactive);
    app.setApplicationName("VexaBackup");
    TfmMain fmMain(vexa::host::programFolder());
    fmMain.show();
    return app.exec();
}
