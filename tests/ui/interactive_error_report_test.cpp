#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <stdexcept>

#include "tests/support/message_boxes.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/stderr_capture.h"

namespace vexa {
namespace {

TEST(InteractiveErrorReport, HandlerErrorEndsTheOperationIsShownAndTheProgramGoesOn) {
    test::StderrCapture capturedStderr;
    QPushButton button("Load");
    int started = 0;
    int finished = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        ++started;
        if (started == 1) {
            throw std::runtime_error("Contacts.DB: record 12, field \"Band\" is damaged");
        }
        throw 42;
        ++finished;
    });
    button.show();

    QTest::mouseClick(&button, Qt::LeftButton);
    QList<QMessageBox*> boxes = test::visibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "Contacts.DB: record 12, field \"Band\" is damaged");
    EXPECT_TRUE(boxes[0]->textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_EQ(boxes[0]->windowModality(), Qt::ApplicationModal);
    EXPECT_NE(capturedStderr.text().find("record 12, field \"Band\" is damaged"),
              std::string::npos);
    EXPECT_EQ(finished, 0);

    test::closeMessageBoxes();
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(started, 2);
    boxes = test::visibleMessageBoxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->text(), "An unknown error occurred.");
    test::closeMessageBoxes();
}

TEST(InteractiveErrorReport, EveryErrorGetsItsOwnDialog) {
    QPushButton button("Update");
    QObject::connect(&button, &QPushButton::clicked,
                     [] { throw std::runtime_error("walk ended"); });
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton);
    // A second failure, for example from a queued call, while the first dialog is still open.
    QMetaObject::invokeMethod(
        &button, [] { throw std::runtime_error("second"); }, Qt::QueuedConnection);
    QApplication::processEvents();
    EXPECT_EQ(test::visibleMessageBoxes().size(), 2);
    test::closeMessageBoxes();
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
    return vexa::test::runWithApplication(argc, argv, vexa::ui::ReportStyle::Interactive);
}
