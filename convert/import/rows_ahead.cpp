#include "convert/import/rows_ahead.h"

#include <exception>
#include <optional>
#include <thread>
#include <utility>

#include "convert/import/handoff.h"

namespace vexa::importing {

namespace {

// Rows go over in batches, so that the threads meet a few hundred times for a large sheet rather
// than once a row. Enough batches are in flight for the reading thread to go on while the
// receiver stops a while (a dBASE table places the index keys of thousands of appends at once),
// and no more, as they bound what is held: some 8,000 rows.
constexpr std::size_t rowsPerBatch = 256;
constexpr int batchesInFlight = 32;

// Fills batches on the reading thread; false once the receiver's side has stopped taking them.
class BatchFiller {
public:
    BatchFiller(Handoff<CellGrid>& filled, Handoff<CellGrid>& spare)
        : filled_(filled), spare_(spare) {
        batch_.reserve(rowsPerBatch);
    }

    bool add(Row& row) {
        batch_.push_back(std::move(row));
        if (batch_.size() < rowsPerBatch) {
            return true;
        }
        if (!filled_.give(std::move(batch_))) {
            return false;
        }
        std::optional<CellGrid> next = spare_.take();
        if (!next) {
            return false;
        }
        // The rows handed back are let go here, on the thread that made them: their memory goes
        // back to this thread's heap, and the counts of the texts they share with the workbook's
        // string table are changed by one thread only.
        batch_ = std::move(*next);
        batch_.clear();
        return true;
    }

    void giveRest() {
        if (!batch_.empty()) {
            filled_.give(std::move(batch_));
        }
    }

private:
    Handoff<CellGrid>& filled_;
    Handoff<CellGrid>& spare_;
    CellGrid batch_;
};

}  // namespace

void readRowsAhead(const std::function<void(const GridRowReceiver&)>& produce,
                   const GridRowReceiver& receiver) {
    Handoff<CellGrid> filled;
    Handoff<CellGrid> spare;
    for (int i = 1; i < batchesInFlight; ++i) {
        spare.give(CellGrid{});
    }
    std::exception_ptr failure;
    {
        HandoffThread<CellGrid> reading(filled, spare);
        reading.thread = std::thread([&] {
            BatchFiller batches(filled, spare);
            try {
                produce([&batches](Row& row) { return batches.add(row); });
                batches.giveRest();
            } catch (...) {
                batches.giveRest();
                failure = std::current_exception();
            }
            filled.close();
        });
        while (std::optional<CellGrid> batch = filled.take()) {
            for (Row& row : *batch) {
                if (!receiver(row)) {
                    return;
                }
            }
            spare.give(std::move(*batch));
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace vexa::importing
