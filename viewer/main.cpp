#include "platform/host/program_folder.h"
#include "platform/ui/error_report.h"
#include "viewer/main_window.h"

int main(int argc, char** argv) {
    vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Interactive);
    app.setApplicationName("VexaViewer");
    TfmMain window(vexa::host::programFolder());
    window.show();
    return app.exec();
}
