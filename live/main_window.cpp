#include "live/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QTimer>
#include <cstdio>

#include "common/process_check.h"
#include "common/settings_file.h"
#include "platform/ui/activation_watch.h"

namespace {

// Dark blue outline (the logger's colour value 7617536), white ground, a green-to-red bar.
constexpr const char* progressBarLook =
    "QProgressBar { border: 1px solid rgb(0, 59, 116); border-radius: 4px; background: white;"
    " text-align: center; }"
    "QProgressBar::chunk { border-radius: 3px; background: qlineargradient(x1:0, y1:0, x2:1,"
    " y2:0, stop:0 rgb(0, 160, 0), stop:1 rgb(220, 0, 0)); }";

}  // namespace

TfmMain::TfmMain(std::string programFolder, vexa::live::Journal& journal,
                 vexa::ftp::Timeouts timeouts, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint),
      programFolder_(std::move(programFolder)),
      journal_(journal),
      IdFTP(timeouts),
      cycle_(IdFTP, vexa::live::CycleEnvironment{
                        [] { return vexa::processExists("Vexa.exe"); }, [this] { requestClose(); },
                        [] { return std::chrono::system_clock::now(); },
                        [this](const std::string& text, const std::string& level) {
                            prcTrace(text, level);
                        },
                        [this](const vexa::live::ProgressDisplay& progress) {
                            qPB->setFormat(QString::fromStdString(progress.caption));
                            qPB->setValue(progress.position);
                        },
                        [this](const std::string& message) { reportCycleError(message); }}) {
    setObjectName("fmMain");
    setWindowTitle("VexaLive");
    setFixedSize(116, 25);

    qPB = new QProgressBar(this);
    qPB->setObjectName("qPB");
    qPB->setGeometry(0, 4, 113, 16);
    qPB->setRange(0, 10);
    qPB->setValue(0);
    qPB->setTextVisible(true);
    qPB->setFormat(QString());
    qPB->setAlignment(Qt::AlignCenter);
    qPB->setStyleSheet(progressBarLook);
    QFont font("MS Sans Serif");
    font.setPointSize(8);
    qPB->setFont(font);

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, &TfmMain::Timer1Timer);
    new vexa::ui::ActivationWatch(this, [this] { FormActivate(); });
}

void TfmMain::FormActivate() {
    settings_ = vexa::live::readAgentSettings(vexa::openSettingsFile(programFolder_));
    move(settings_.left, settings_.top);
    if (!Timer1->isActive()) {
        Timer1->start();
    }
}

void TfmMain::Timer1Timer() {
    Timer1->start(cycle_.run(settings_));
}

void TfmMain::FormCloseQuery() {
    if (IdFTP.connected()) {
        IdFTP.disconnect();
    }
    vexa::IniFile settings = vexa::openSettingsFile(programFolder_);
    vexa::live::writeWindowPosition(settings, y(), x());
}

void TfmMain::closeEvent(QCloseEvent* event) {
    // Ignored until the query has run through: a position that cannot be saved keeps the
    // window open, as the logger's platform does.
    event->ignore();
    if (!closeQueried_) {
        FormCloseQuery();
    }
    event->accept();
    QApplication::quit();
}

void TfmMain::requestClose() {
    FormCloseQuery();
    closeQueried_ = true;
    close();
}

void TfmMain::prcTrace(const std::string& text, const std::string& levelWord) {
    if (settings_.trace != "YES") {
        return;
    }
    using vexa::live::JournalLevel;
    if (levelWord == "elBegin") {
        journal_.writeEvent(text, JournalLevel::Begin);
    } else if (levelWord == "elEnd") {
        journal_.writeEvent(text, JournalLevel::End);
    } else if (levelWord == "elWarning") {
        journal_.writeEvent(text, JournalLevel::Warning);
    } else if (levelWord == "elInformation") {
        journal_.writeEvent(text, JournalLevel::Info);
    }
}

void TfmMain::reportCycleError(const std::string& message) {
    std::fprintf(stderr, "VexaLive: %s\n", message.c_str());
    try {
        journal_.writeEvent(message, vexa::live::JournalLevel::Warning);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "VexaLive: %s\n", error.what());
    }
}
