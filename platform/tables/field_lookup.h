#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa::tables {

// Finds a field by name without regard to case (ASCII letters): every read and write of a field
// names it, and a bulk import names a dozen fields for each record. A small open-addressed table
// keyed on the name's length and its first and last letters finds a field with one or two
// comparisons.
class FieldLookup {
public:
    FieldLookup() = default;

    template <typename Field>
    explicit FieldLookup(const std::vector<Field>& fields) {
        std::size_t size = 16;
        while (size < 2 * fields.size()) {
            size *= 2;
        }
        slots_.assign(size, 0);
        for (const Field& field : fields) {
            std::string upperName;
            for (const char c : field.name) {
                upperName += upper(c);
            }
            upperNames_.push_back(std::move(upperName));
        }
        for (std::size_t position = 0; position < fields.size(); ++position) {
            const std::string_view name = upperNames_[position];
            if (!find(name)) {  // of two fields with one name, the first
                std::size_t slot = hash(name);
                while (slots_[slot] != 0) {
                    slot = (slot + 1) & (slots_.size() - 1);
                }
                slots_[slot] = static_cast<std::uint32_t>(position + 1);
            }
        }
    }

    // The field's position in the list it was made from.
    std::optional<std::size_t> find(std::string_view name) const {
        if (slots_.empty()) {
            return std::nullopt;
        }
        for (std::size_t slot = hash(name);; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t entry = slots_[slot];
            if (entry == 0) {
                return std::nullopt;
            }
            if (matches(upperNames_[entry - 1], name)) {
                return entry - 1;
            }
        }
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

    std::size_t hash(std::string_view name) const {
        const std::size_t h =
            name.empty() ? 0
                         : name.size() * 7 + static_cast<unsigned char>(upper(name.front())) * 31 +
                               static_cast<unsigned char>(upper(name.back()));
        return h & (slots_.size() - 1);
    }

    static bool matches(std::string_view upperName, std::string_view name) {
        if (upperName.size() != name.size()) {
            return false;
        }
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (upperName[i] != upper(name[i])) {
                return false;
            }
        }
        return true;
    }

    std::vector<std::string> upperNames_;
    std::vector<std::uint32_t> slots_;  // position + 1 of a field; 0 where none
};

}  // namespace vexa::tables
