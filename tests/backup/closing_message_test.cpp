#include "backup/core/closing_message.h"

#include <gtest/gtest.h>

#include "tests/support/param_name.h"

namespace vexa::backup {
namespace {

struct MessageCase {
    const char* name;
    RunResult result;
    const char* backup;
    const char* restore;
};

class ClosingMessage : public testing::TestWithParam<MessageCase> {};

TEST_P(ClosingMessage, SaysSuccessOnlyForACompleteRun) {
    EXPECT_EQ(backupClosingMessage(GetParam().result), GetParam().backup);
    EXPECT_EQ(restoreClosingMessage(GetParam().result), GetParam().restore);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosingMessage,
    testing::Values(
        MessageCase{"complete",
                    {RunOutcome::Completed, {}},
                    "All files were added and extracted successfully.",
                    "Selected files were restored successfully."},
        MessageCase{"files left out",
                    {RunOutcome::Completed, {"Contacts.DB", "rbItem.DB"}},
                    "The archive was written without these files:\nContacts.DB\nrbItem.DB",
                    "Selected files were restored except these:\nContacts.DB\nrbItem.DB"},
        MessageCase{"cancelled",
                    {RunOutcome::Cancelled, {}},
                    "The backup was cancelled. No archive was written.",
                    "The restore was cancelled. The files restored before the cancel stay "
                    "restored."},
        MessageCase{"cancelled after a file was left out",
                    {RunOutcome::Cancelled, {"County.DB"}},
                    "The backup was cancelled. No archive was written.",
                    "The restore was cancelled. The files restored before the cancel stay "
                    "restored.\nNot restored:\nCounty.DB"}),
    test::CaseName());

}  // namespace
}  // namespace vexa::backup
