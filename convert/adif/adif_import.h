#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "convert/adif/adif_process.h"
#include "convert/adif/adif_scan.h"

namespace vexa::adif {

// Mapping entries: a tag key, then this, then the work-area field name.
inline constexpr std::string_view mappingSeparator = "  =  ";

// What the ADIF import window holds between its steps: the loaded text, the fields-found list
// with its mapping entries, the work-area field list and the record count. Lives as long as the
// window, so closing and reopening the window keeps all of it.
class AdifImport {
public:
    // Reads the file and rebuilds the lists. When the file's size cannot be taken (or it is too
    // large) nothing changes; when the read fails after that the loaded text is left empty and
    // the lists keep their content. A field list file that cannot be opened throws after the
    // fields-found list was rebuilt.
    void load(const std::filesystem::path& adifFile, const std::filesystem::path& fieldListFile,
              const ScanProgress& progress = {});

    // Drops the work-area field at `sourceIndex` on the fields-found entry `target` (nothing when
    // the drop point lies on no entry). Returns the entry to select: the first whose text equals
    // the new one with letter case ignored; nothing when nothing changed.
    std::optional<std::size_t> drop(std::size_t sourceIndex, std::optional<std::size_t> target);

    // "<" on the selected fields-found entry: a mapping entry becomes its bare key and the name
    // goes back into the work-area field list. Returns whether anything changed.
    bool undo(std::optional<std::size_t> selected);

    // Appends the loaded records to the work area through the mapping entries.
    ProcessResult process(tables::TableCursor& workArea, const ProcessProgress& progress = {},
                          const ProcessTrace& trace = {}) const;

    const std::string& loadedText() const { return text_; }
    bool isUtf8() const { return utf8_; }
    std::size_t recordCount() const { return recordCount_; }
    const std::vector<std::string>& fieldsFound() const { return fieldsFound_; }
    const std::vector<std::string>& workAreaFields() const { return workAreaFields_; }

private:
    void addWorkAreaField(std::string name);

    std::string text_;
    bool utf8_ = false;
    std::size_t recordCount_ = 0;
    std::vector<std::string> fieldsFound_;
    std::vector<std::string> workAreaFields_;
};

}  // namespace vexa::adif
