#include "platform/tables/table_error.h"

namespace vexa::tables {

std::string describeProblem(std::string_view file, std::string_view problem, std::uint32_t record,
                            std::string_view field) {
    std::string text(file);
    if (record != 0) {
        text += ": record " + std::to_string(record);
        if (!field.empty()) {
            text += ", field ";
            text += field;
        }
    } else if (!field.empty()) {
        text += ": field ";
        text += field;
    }
    text += ": ";
    text += problem;
    return text;
}

void fail(std::string_view file, std::string_view problem, std::uint32_t record,
          std::string_view field) {
    throw TableError(describeProblem(file, problem, record, field));
}

}  // namespace vexa::tables
