#pragma once

#include <QWidget>
#include <string>

#include "live/agent_settings.h"
#include "live/journal.h"
#include "live/transfer_cycle.h"
#include "platform/ftp/ftp_client.h"

class QProgressBar;
class QTimer;

// The agent's tiny borderless window: one progress bar showing the last transfer's duration.
// The work is the timer's: each tick is one transfer cycle.
class TfmMain : public QWidget {
    Q_OBJECT

public:
    TfmMain(std::string programFolder, vexa::live::Journal& journal,
            vexa::ftp::Timeouts timeouts = {}, QWidget* parent = nullptr);

    void FormActivate();
    void FormCloseQuery();
    void Timer1Timer();
    void prcTrace(const std::string& text, const std::string& levelWord);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void requestClose();
    void reportCycleError(const std::string& message);

    const std::string programFolder_;
    vexa::live::Journal& journal_;
    QProgressBar* qPB;
    QTimer* Timer1;
    vexa::live::AgentSettings settings_;
    vexa::ftp::FtpClient IdFTP;
    vexa::live::TransferCycle cycle_;
    bool closeQueried_ = false;
};
