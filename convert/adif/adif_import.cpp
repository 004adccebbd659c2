#include "convert/adif/adif_import.h"

#include <algorithm>

#include "convert/adif/adif_text.h"
#include "convert/adif/field_list.h"

namespace vexa::adif {

void AdifImport::load(const std::filesystem::path& adifFile,
                      const std::filesystem::path& fieldListFile, const ScanProgress& progress) {
    const std::uintmax_t size = loadableSize(adifFile);
    text_.clear();
    text_.shrink_to_fit();
    utf8_ = false;
    std::string bytes = readAdifBytes(adifFile, size);
    utf8_ = isUtf8Text(bytes);
    // Cut in place: a second copy of a large file would double the memory a load needs.
    const std::string_view records = recordsPart(bytes);
    const auto offset = static_cast<std::size_t>(records.data() - bytes.data());
    bytes.resize(offset + records.size());
    bytes.erase(0, offset);
    text_ = std::move(bytes);
    fieldsFound_.clear();
    recordCount_ = 0;
    ScanResult scan = scanRecords(text_, progress);
    fieldsFound_ = std::move(scan.keys);
    recordCount_ = scan.recordCount;
    std::vector<std::string> names = readFieldList(fieldListFile);
    std::stable_sort(names.begin(), names.end(), precedesIgnoringCase);
    workAreaFields_ = std::move(names);
}

std::optional<std::size_t> AdifImport::drop(std::size_t sourceIndex,
                                            std::optional<std::size_t> target) {
    if (!target || *target >= fieldsFound_.size() || sourceIndex >= workAreaFields_.size()) {
        return std::nullopt;
    }
    const std::string name = workAreaFields_[sourceIndex];
    workAreaFields_.erase(workAreaFields_.begin() + static_cast<std::ptrdiff_t>(sourceIndex));
    std::string& entry = fieldsFound_[*target];
    entry += mappingSeparator;
    entry += name;
    const auto first =
        std::find_if(fieldsFound_.begin(), fieldsFound_.end(),
                     [&entry](const std::string& e) { return equalIgnoringCase(e, entry); });
    return static_cast<std::size_t>(first - fieldsFound_.begin());
}

bool AdifImport::undo(std::optional<std::size_t> selected) {
    if (!selected || *selected >= fieldsFound_.size()) {
        return false;
    }
    std::string& entry = fieldsFound_[*selected];
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
        return false;
    }
    std::string name(trimmed(std::string_view(entry).substr(equals + 1)));
    entry = std::string(trimmed(std::string_view(entry).substr(0, equals)));
    addWorkAreaField(std::move(name));
    return true;
}

ProcessResult AdifImport::process(tables::TableCursor& workArea, const ProcessProgress& progress,
                                  const ProcessTrace& trace) const {
    return processRecords({text_, utf8_, fieldsFound_}, workArea, progress, trace);
}

void AdifImport::addWorkAreaField(std::string name) {
    const auto place = std::upper_bound(workAreaFields_.begin(), workAreaFields_.end(), name,
                                        precedesIgnoringCase);
    workAreaFields_.insert(place, std::move(name));
}

}  // namespace vexa::adif
