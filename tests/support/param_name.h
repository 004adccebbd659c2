#pragma once

#include <cctype>
#include <string>

namespace vexa::test {

// A readable GoogleTest parameter name from a case's description.
struct CaseName {
    template <typename Info>
    std::string operator()(const Info& info) const {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    }
};

}  // namespace vexa::test
