#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/tables/calendar_date.h"

namespace vexa::tables {

// One cursor on one open table, the same for the dBASE work area and the Paradox tables.
//
// Conventions that hold for every table:
// - Field names match without regard to case.
// - Text is single-byte in the table's code page (codePage()); nothing is converted.
// - A text longer than its field is cut to the field's width without an error; an empty text
//   and a blank field are the same thing.
// - A blank boolean reads False; a blank date reads day zero (30 December 1899). Writing day
//   zero stores that date; only clear() makes a field blank.
//
// The cursor walks the records in the order of the active index (or in record order when the
// table is opened without one), hides deleted records and those the filter rejects. It is either
// browsing, editing the current record, or composing a new one (append); field writes are only
// allowed while editing or composing, and reach the file at post(). Between startKey() and
// gotoKey() field writes go to the search values of the active index instead.
//
// Every failure throws TableError naming the file, record and field.
class TableCursor {
public:
    virtual ~TableCursor() = default;

    virtual void first() = 0;
    virtual void next() = 0;
    // True when the walk has passed the last visible record (or there is none).
    virtual bool eof() const = 0;
    // The number of records a walk from first() visits.
    virtual std::size_t recordCount() const = 0;

    virtual void edit() = 0;
    virtual void append() = 0;
    // Writes the record being edited or composed, with every index; the cursor stays on it.
    virtual void post() = 0;
    virtual void cancel() = 0;
    // Deletes the current record; the cursor moves to the next visible one.
    virtual void remove() = 0;
    // Writes whatever the cursor still holds back (index pages of appends). Closing the cursor
    // does the same but cannot report a failure.
    virtual void flush() = 0;

    virtual std::string text(std::string_view field) const = 0;
    virtual bool boolean(std::string_view field) const = 0;
    virtual DayNumber date(std::string_view field) const = 0;
    virtual bool isBlank(std::string_view field) const = 0;
    virtual void setText(std::string_view field, std::string_view value) = 0;
    virtual void setBoolean(std::string_view field, bool value) = 0;
    virtual void setDate(std::string_view field, DayNumber value) = 0;
    virtual void clear(std::string_view field) = 0;

    // A filter text such as "dupeentry = true"; setting one that cannot be understood throws and
    // leaves the previous filter in place. The filter hides records only while it is switched on.
    virtual void setFilter(std::string_view filterText) = 0;
    virtual void setFiltered(bool on) = 0;

    // Starts entering search values for the active index (field writes fill them), then goes to
    // the first visible record whose key equals them exactly; reports whether there was one.
    // When there is none the cursor stays where it was.
    virtual void startKey() = 0;
    virtual bool gotoKey() = 0;

    // A mark of the current record that gotoBookmark() returns to, as long as the record exists
    // (0 at the end); a grid keeps one per row instead of the rows themselves.
    virtual std::uint64_t bookmark() const = 0;
    // Makes the marked record current, so that next() goes on from it in the active order.
    virtual void gotoBookmark(std::uint64_t bookmark) = 0;

    // The Windows code page of the table's text (its language driver); 0 when the table names none.
    virtual int codePage() const = 0;
};

}  // namespace vexa::tables
