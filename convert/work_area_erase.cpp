#include "convert/work_area_erase.h"

namespace vexa::convert {
namespace {

// Puts the duplicate filter back as the main window had it, also when a deletion fails.
class FilterRestorer {
public:
    FilterRestorer(tables::TableCursor& workArea, bool on) : workArea_(workArea), on_(on) {}
    ~FilterRestorer() { workArea_.setFiltered(on_); }
    FilterRestorer(const FilterRestorer&) = delete;
    FilterRestorer& operator=(const FilterRestorer&) = delete;

private:
    tables::TableCursor& workArea_;
    bool on_;
};

}  // namespace

void eraseWorkArea(tables::TableCursor& workArea, bool duplicateFilterOn,
                   const WalkProgress& progress) {
    const FilterRestorer restorer(workArea, duplicateFilterOn);
    workArea.setFiltered(false);
    const std::size_t recordCount = workArea.recordCount();
    if (recordCount == 0) {
        return;
    }
    progress.range(recordCount);
    workArea.first();
    for (std::size_t deleted = 0; deleted < recordCount && !workArea.eof(); ++deleted) {
        progress.position(deleted);
        workArea.remove();
    }
    workArea.first();
}

}  // namespace vexa::convert
