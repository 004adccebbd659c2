#include "platform/tables/paradox_expectations.h"

#include "platform/tables/dbf_structure.h"
#include "platform/tables/table_error.h"

namespace vexa::tables {
namespace {

std::uint16_t declaredWidth(const ParadoxFieldDefinition& f) {
    switch (f.type) {
        case ParadoxType::alpha:
        case ParadoxType::bytes:
            return f.size;
        case ParadoxType::memo:
        case ParadoxType::binaryBlob:
        case ParadoxType::formattedMemo:
        case ParadoxType::ole:
        case ParadoxType::graphic:
            return static_cast<std::uint16_t>(f.size + 10);
        case ParadoxType::shortInteger:
            return 2;
        case ParadoxType::logical:
            return 1;
        case ParadoxType::currency:
        case ParadoxType::number:
        case ParadoxType::timestamp:
            return 8;
        default:
            return 4;
    }
}

}  // namespace

void requireDeclaredTable(const ParadoxTable& table, const ParadoxTableDefinition& declared) {
    const ParadoxHeader& h = table.header();
    for (const ParadoxFieldDefinition& d : declared.fields) {
        const ParadoxField* f = h.find(d.name);
        if (f == nullptr) {
            fail(table.fileName(), "the table has no such field", 0, d.name);
        }
        if (f->type != d.type || f->width != declaredWidth(d)) {
            fail(table.fileName(),
                 "is " + std::string(typeName(f->type)) + " " + std::to_string(f->width) +
                     ", not " + std::string(typeName(d.type)) + " " +
                     std::to_string(declaredWidth(d)),
                 0, d.name);
        }
    }
    bool keyed = table.index() != nullptr && h.keyFieldCount == declared.keyFieldCount;
    for (std::size_t i = 0; keyed && i < declared.keyFieldCount; ++i) {
        keyed = sameFieldName(h.fields[i].name, declared.fields[i].name);
    }
    if (!keyed) {
        std::string key;
        for (std::size_t i = 0; i < declared.keyFieldCount; ++i) {
            key += (i == 0 ? "" : ", ") + declared.fields[i].name;
        }
        fail(table.fileName(), "has no primary index on " + key);
    }
}

}  // namespace vexa::tables
