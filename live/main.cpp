#include <filesystem>

#include "live/journal.h"
#include "live/main_window.h"
#include "platform/host/program_folder.h"
#include "platform/ui/error_report.h"

int main(int argc, char** argv) {
    const std::string programFolder = vexa::host::programFolder();
    vexa::live::JournalEnvironment environment = vexa::live::JournalEnvironment::ofThisProcess();
    const std::string executableName =
        std::filesystem::path(environment.executablePath).filename().string();
    vexa::live::Journal journal(programFolder, vexa::live::Journal::baseNameOf(executableName),
                                std::move(environment));
    int exitCode = 0;
    {
        vexa::ui::GuardedApplication app(argc, argv, vexa::ui::ReportStyle::Unattended);
        app.setApplicationName("VexaLive");
        // The agent ends with its window, also while an error report is still on screen.
        app.setQuitOnLastWindowClosed(false);
        TfmMain window(programFolder, journal);
        window.show();
        exitCode = app.exec();
    }
    journal.close(exitCode);
    return exitCode;
}
