#include "backup/core/closing_message.h"

namespace vexa::backup {
namespace {

std::string fileList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        list += "\n" + name;
    }
    return list;
}

}  // namespace

std::string backupClosingMessage(const RunResult& result) {
    if (result.outcome == RunOutcome::Cancelled) {
        return "The backup was cancelled. No archive was written.";
    }
    if (!result.leftOut.empty()) {
        return "The archive was written without these files:" + fileList(result.leftOut);
    }
    return "All files were added and extracted successfully.";
}

std::string restoreClosingMessage(const RunResult& result) {
    if (result.outcome == RunOutcome::Cancelled) {
        std::string message =
            "The restore was cancelled. The files restored before the cancel stay restored.";
        if (!result.leftOut.empty()) {
            message += "\nNot restored:" + fileList(result.leftOut);
        }
        return message;
    }
    if (!result.leftOut.empty()) {
        return "Selected files were restored except these:" + fileList(result.leftOut);
    }
    return "Selected files were restored successfully.";
}

}  // namespace vexa::backup
