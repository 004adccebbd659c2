#include <gtest/gtest.h>

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "convert/erase_window.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/work_area.h"

namespace vexa {
namespace {

// Answers the next modal message box with a button (or with Esc), keeping its text.
struct WarningAnswer {
    explicit WarningAnswer(QMessageBox::StandardButton button) {
        QTimer::singleShot(0, [this, button] { answer(button); });
    }
    void answer(QMessageBox::StandardButton button) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            QTimer::singleShot(10, [this, button] { answer(button); });
            return;
        }
        text = box->text();
        title = box->windowTitle();
        defaultButton = box->standardButton(box->defaultButton());
        if (button == QMessageBox::NoButton) {
            QTest::keyClick(box, Qt::Key_Escape);
        } else {
            box->button(button)->click();
        }
    }
    QString text;
    QString title;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

class EraseWindow : public testing::Test {
protected:
    void SetUp() override {
        for (const char* call : {"W1AW", "K1JT", "W1AW", "VE3XYZ", "AA1A"}) {
            workArea.add(call);
        }
    }
    QProgressBar* bar() { return window.findChild<QProgressBar*>("ProgressBar"); }
    QPushButton* ok() { return window.findChild<QPushButton*>("btnOK"); }

    test::WorkArea workArea;
    int erasedCalls = 0;
    TfmRecordDelete window{workArea.cursor(), [] { return false; }, [this] { ++erasedCalls; }};
};

TEST_F(EraseWindow, StartsHiddenWithAnEmptyBar) {
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Erase Contact Data");
    EXPECT_EQ(window.size(), QSize(447, 124));
    EXPECT_EQ(bar()->size(), QSize(401, 16));
    EXPECT_EQ(bar()->maximum(), 100);
    EXPECT_EQ(bar()->value(), 0);
    EXPECT_TRUE(ok()->isDefault());
}

TEST_F(EraseWindow, WarningAnsweredOkErasesEveryRecord) {
    window.show();
    WarningAnswer answer(QMessageBox::Ok);
    QTest::mouseClick(ok(), Qt::LeftButton);
    EXPECT_EQ(answer.title, "Warning");
    EXPECT_EQ(answer.text.toStdString(),
              "You are about to delete all of the  \n\rLog Export\n\r\n\rOnce this has been "
              "completed you WILL NOT\n\rbe able to recover the data.");
    EXPECT_EQ(answer.defaultButton, QMessageBox::Cancel);
    EXPECT_EQ(workArea.cursor().recordCount(), 0u);
    EXPECT_EQ(bar()->maximum(), 5);
    EXPECT_EQ(bar()->value(), 4);
    EXPECT_EQ(erasedCalls, 1);
    EXPECT_TRUE(window.isVisible()) << "the window stays open after an erase";
}

TEST_F(EraseWindow, CancelOrEscInTheWarningDeletesNothing) {
    window.show();
    for (const QMessageBox::StandardButton button : {QMessageBox::Cancel, QMessageBox::NoButton}) {
        WarningAnswer answer(button);
        QTest::mouseClick(ok(), Qt::LeftButton);
        EXPECT_FALSE(answer.text.isEmpty());
        EXPECT_EQ(workArea.cursor().recordCount(), 5u);
        EXPECT_EQ(bar()->value(), 0);
    }
    EXPECT_EQ(erasedCalls, 0);
    QTest::mouseClick(window.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
    return vexa::test::runWithApplication(argc, argv, vexa::ui::ReportStyle::Interactive);
}
