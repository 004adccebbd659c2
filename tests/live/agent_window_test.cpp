#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTimer>

#include "live/main_window.h"
#include "tests/support/fake_process.h"
#include "tests/support/message_boxes.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/temp_folder.h"

namespace vexa {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

class AgentWindow : public testing::Test {
protected:
    std::string folder() const { return programFolder.path().string() + "/"; }

    TempFolder programFolder;
    live::Journal journal{programFolder.path(), "VexaLive",
                          live::JournalEnvironment::ofThisProcess()};
    // Nothing listens there: every connection fails at once.
    const std::string unreachable = "[Online]\r\nHomeURL=127.0.0.1\r\nHomePort=1\r\n";
};

TEST_F(AgentWindow, ActivationPlacesTheWindowAndStartsTheCycles) {
    test::FakeLogger logger;
    writeBytes(programFolder / "Vexa.ini",
               unreachable + "[ccL Position]\r\nTop=40\r\nLeft=0x32\r\n");
    TfmMain window(folder(), journal);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.size(), QSize(116, 25));
    auto* bar = window.findChild<QProgressBar*>("qPB");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->geometry(), QRect(0, 4, 113, 16));
    EXPECT_EQ(bar->maximum(), 10);
    auto* timer = window.findChild<QTimer*>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isActive());

    window.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return timer->isActive(); }));
    EXPECT_EQ(window.pos(), QPoint(50, 40));
    // The first cycle follows at once and sets the next interval from the settings.
    ASSERT_TRUE(test::processEventsUntil([&] { return timer->interval() == 10000; }));
    EXPECT_TRUE(window.isVisible());

    window.move(300, 200);
    window.FormActivate();
    EXPECT_EQ(window.pos(), QPoint(50, 40)) << "every activation goes back to the saved place";

    window.move(120, 80);
    window.close();
    EXPECT_FALSE(window.isVisible());
    EXPECT_NE(readBytes(programFolder / "Vexa.ini").find("Top=80\r\nLeft=120\r\n"),
              std::string::npos);
}

TEST_F(AgentWindow, LoggerGoneClosesTheWindowAfterSavingItsPlace) {
    writeBytes(programFolder / "Vexa.ini", unreachable);
    TfmMain window(folder(), journal);
    window.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_NE(readBytes(programFolder / "Vexa.ini").find("[ccL Position]\r\nTop=0\r\nLeft=0\r\n"),
              std::string::npos);
}

TEST_F(AgentWindow, PlaceThatCannotBeSavedKeepsTheWindowOpen) {
    test::FakeLogger logger;
    writeBytes(programFolder / "Vexa.ini", unreachable);
    fs::permissions(programFolder / "Vexa.ini", fs::perms(0444));
    TfmMain window(folder(), journal);
    window.show();
    ASSERT_TRUE(
        test::processEventsUntil([&] { return window.findChild<QTimer*>("Timer1")->isActive(); }));
    window.close();
    EXPECT_TRUE(window.isVisible());
    const QList<QMessageBox*> reports = test::visibleMessageBoxes();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0]->text().contains("Unable to write to"));
    EXPECT_EQ(reports[0]->windowModality(), Qt::NonModal);
    test::closeMessageBoxes();
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
    return vexa::test::runWithApplication(argc, argv, vexa::ui::ReportStyle::Unattended);
}
