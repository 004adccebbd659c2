#include "convert/work_area_fields.h"

#include "platform/tables/dbase_create.h"
#include "platform/tables/table_error.h"

namespace vexa::convert {

std::vector<tables::DbfField> declaredWorkAreaFields(const tables::DbaseTable& workArea) {
    std::vector<tables::DbfField> fields = tables::workAreaFields();
    for (tables::DbfField& declared : fields) {
        const tables::DbfField* actual = workArea.structure().find(declared.name);
        if (actual == nullptr) {
            tables::fail(workArea.fileName(),
                         "has no field " + declared.name + ", which the work area must have");
        }
        if (actual->type != declared.type) {
            tables::fail(workArea.fileName(), "field " + declared.name + " is of type " +
                                                  std::string(1, actual->type) + ", not " +
                                                  std::string(1, declared.type));
        }
        declared = *actual;
    }
    return fields;
}

}  // namespace vexa::convert
