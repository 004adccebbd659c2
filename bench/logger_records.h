#pragma once

#include <cstddef>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace vexa::bench {

// A call sign of the mix a logger sees: US, Canadian, German, British and Japanese stations.
std::string callSign(std::mt19937& random);

// A call sign of the form the licence-holder table holds: a US prefix (K, N, W, or two letters
// such as KB or AA), a call area digit and a suffix of one to three letters.
std::string usCallSign(std::mt19937& random);

// The duplicate key of a contact, and its frequency and band.
struct Contact {
    std::string call, mobile, state, time, frequency, band;
    int date;
};

Contact contact(std::mt19937& random);

// Fills an empty licence-holder table with `rows` distinct US call signs, appended in key order,
// each with a name, an address and mostly a state. Returns the call signs in that order.
std::vector<std::string> fillLicenceHolders(const std::filesystem::path& table, std::size_t rows,
                                            std::mt19937& random);

}  // namespace vexa::bench
