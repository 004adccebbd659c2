#include "platform/ui/error_report.h"
#include "viewer/main_window.h"

int main(int argc, char** argv) {
    vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Interactive);
    app.setApplicationName("VexaViewer");
    TfmMain window;
    window.show();
    return app.exec();
}
