#pragma once

#include <functional>

#include "convert/import/source_table.h"

namespace vexa::importing {

// Reads rows on a thread of its own, a little ahead of the receiver, which is told on the calling
// thread: making the cells of a large sheet then goes on beside storing them, each on a core of its
// own. `produce` is given a receiver to hand its rows to, in order; it is told to stop when the
// caller's receiver wants no further rows. An error of `produce` reaches the caller after the rows
// read before it.
void readRowsAhead(const std::function<void(const GridRowReceiver&)>& produce,
                   const GridRowReceiver& receiver);

}  // namespace vexa::importing
