#include "convert/import/rows_ahead.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "convert/import/import_error.h"

namespace vexa::importing {
namespace {

// Rows numbered 1.. in their one cell, as many as asked for unless the receiver stops; an error
// after them when asked for one.
struct NumberedRows {
    int count;
    bool failAfter = false;
    int given = 0;
    bool toldToStop = false;

    void operator()(const GridRowReceiver& receiver) {
        for (int i = 1; i <= count; ++i) {
            Row row{Cell::fromNumber(i)};
            ++given;
            if (!receiver(row)) {
                toldToStop = true;
                return;
            }
        }
        if (failAfter) {
            throw ImportError("row " + std::to_string(count + 1) + " is damaged");
        }
    }
};

std::vector<double> numbersTaken(NumberedRows& rows, std::size_t wanted) {
    std::vector<double> taken;
    readRowsAhead(std::ref(rows), [&](Row& row) {
        taken.push_back(row.at(0).number);
        return taken.size() < wanted;
    });
    return taken;
}

std::vector<double> oneTo(int last) {
    std::vector<double> numbers;
    for (int i = 1; i <= last; ++i) {
        numbers.push_back(i);
    }
    return numbers;
}

TEST(RowsReadAhead, ArriveInOrderAcrossManyHandOvers) {
    NumberedRows rows{10'000};
    EXPECT_EQ(numbersTaken(rows, 20'000), oneTo(10'000));
    EXPECT_FALSE(rows.toldToStop);
}

TEST(RowsReadAhead, AReceiverThatStopsStopsTheReading) {
    NumberedRows rows{1'000'000};
    EXPECT_EQ(numbersTaken(rows, 300), oneTo(300));
    EXPECT_TRUE(rows.toldToStop);
    EXPECT_LT(rows.given, 10'000) << "read on far past where the receiver stopped";
}

TEST(RowsReadAhead, AnErrorComesAfterTheRowsBeforeIt) {
    NumberedRows rows{1'000, true};
    std::vector<double> taken;
    try {
        readRowsAhead(std::ref(rows), [&](Row& row) {
            taken.push_back(row.at(0).number);
            return true;
        });
        FAIL() << "no error";
    } catch (const ImportError& error) {
        EXPECT_STREQ(error.what(), "row 1001 is damaged");
    }
    EXPECT_EQ(taken, oneTo(1'000));
}

TEST(RowsReadAhead, AReceiverErrorReachesTheCallerAndLetsTheReadingGo) {
    NumberedRows rows{1'000'000};
    EXPECT_THROW(readRowsAhead(std::ref(rows),
                               [](Row& row) -> bool {
                                   if (row.at(0).number == 500) {
                                       throw std::runtime_error("the table is full");
                                   }
                                   return true;
                               }),
                 std::runtime_error);
    EXPECT_TRUE(rows.toldToStop);
}

}  // namespace
}  // namespace vexa::importing
