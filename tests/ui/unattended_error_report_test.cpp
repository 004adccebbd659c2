#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QTimer>
#include <stdexcept>

#include "tests/support/message_boxes.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/stderr_capture.h"

namespace vexa {
namespace {

TEST(UnattendedErrorReport, FailingTimerKeepsTickingWithOneDialogThatNeverBlocks) {
    test::StderrCapture capturedStderr;
    QTimer timer;
    int ticks = 0;
    bool inCycle = false;
    bool reentered = false;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        reentered = reentered || inCycle;
        inCycle = true;
        ++ticks;
        inCycle = false;
        throw std::runtime_error("tick " + std::to_string(ticks) + " failed");
    });
    timer.start(5);

    const QDeadlineTimer deadline(20000);
    while (ticks < 5 && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_GE(ticks, 5);
    EXPECT_TRUE(timer.isActive());
    EXPECT_FALSE(reentered);

    const QList<QMessageBox*> boxes = test::visibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowModality(), Qt::NonModal);
    EXPECT_EQ(boxes[0]->text().toStdString(), "tick " + std::to_string(ticks) + " failed");
    EXPECT_NE(capturedStderr.text().find("tick 1 failed"), std::string::npos);
    EXPECT_NE(capturedStderr.text().find("tick 5 failed"), std::string::npos);
    timer.stop();
    test::closeMessageBoxes();
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
    return vexa::test::runWithApplication(argc, argv, vexa::ui::ReportStyle::Unattended);
}
