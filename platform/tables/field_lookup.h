#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vexa::tables {

// Finds a field by name without regard to case (ASCII letters) in one hash lookup: every read and
// write of a field names it, and a bulk import names a dozen fields for each record.
class FieldLookup {
public:
    FieldLookup() = default;
    template <typename Field>
    explicit FieldLookup(const std::vector<Field>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            positions_.emplace(fields[i].name, i);  // of two fields with one name, the first
        }
    }

    // The field's position in the list it was made from.
    std::optional<std::size_t> find(std::string_view name) const {
        const auto found = positions_.find(name);
        if (found == positions_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    static char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

    struct CaseBlindHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            std::size_t hash = 14695981039346656037ULL;
            for (const char c : name) {
                hash = (hash ^ static_cast<unsigned char>(upper(c))) * 1099511628211ULL;
            }
            return hash;
        }
    };
    struct CaseBlindEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            if (a.size() != b.size()) {
                return false;
            }
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (upper(a[i]) != upper(b[i])) {
                    return false;
                }
            }
            return true;
        }
    };

    std::unordered_map<std::string, std::size_t, CaseBlindHash, CaseBlindEqual> positions_;
};

}  // namespace vexa::tables
