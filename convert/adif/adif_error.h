#pragma once

#include <stdexcept>

namespace vexa::adif {

// A failure of the ADIF import: a file that cannot be read, a field list that cannot be opened, a
// date piece that is not a number. The message names the file, record or piece at fault.
class AdifError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vexa::adif
