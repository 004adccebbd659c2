#include "platform/tables/dbase_create.h"

#include <ctime>

#include "platform/tables/language_driver.h"
#include "platform/tables/table_error.h"
#include "platform/tables/table_file.h"

namespace vexa::tables {

std::vector<DbfField> workAreaFields() {
    const auto text = [](const char* name, int width) {
        return DbfField{name, 'C', static_cast<std::uint8_t>(width), 0, 0, false};
    };
    const auto date = [](const char* name) { return DbfField{name, 'D', 8, 0, 0, false}; };
    const auto boolean = [](const char* name) { return DbfField{name, 'L', 1, 0, 0, false}; };
    return {
        text("Callsign", 14), text("Mobile", 9),     text("State", 2),      date("Date"),
        text("Time", 8),      text("Frequency", 8),  text("Band", 10),      text("CallArea", 1),
        text("Mode", 10),     text("NETNAME", 75),   text("DXCC", 5),       text("His_RST", 3),
        text("My_RST", 3),    text("Name", 40),      text("FirstName", 20), text("City", 25),
        text("County", 20),   text("Country", 30),   text("Grid", 10),      text("QSL_Sent", 1),
        text("QSL_Rec", 1),   text("Remarks", 50),   text("Address", 125),  boolean("StateCap"),
        boolean("Officer"),   boolean("MasterHold"), boolean("DXStation"),  text("QrpPower", 4),
        boolean("YL"),        text("Mycall", 9),     date("DateQSLSen"),    date("DateQSLRec"),
        text("Rig", 20),      text("Antenna", 20),   text("Power", 10),     boolean("DUPEENTRY"),
    };
}

std::vector<MdxTagDefinition> workAreaTags() {
    const auto text = [](const char* tag, const char* field, int width) {
        return MdxTagDefinition{tag,   field, KeyType::character, static_cast<std::uint16_t>(width),
                                false, false};
    };
    return {
        text("BAND", "Band", 10),
        text("FREQUENCY", "Frequency", 8),
        text("TIME", "Time", 8),
        MdxTagDefinition{"DATE", "Date", KeyType::date, 8, false, false},
        text("STATE", "State", 2),
        text("MOBILE", "Mobile", 9),
        text("CALLSIGN", "Callsign", 14),
    };
}

void createDbaseTable(const std::filesystem::path& dbfPath, std::vector<DbfField> fields,
                      const std::vector<MdxTagDefinition>& tags, std::uint8_t driverId) {
    std::filesystem::path mdxPath = dbfPath;
    mdxPath.replace_extension(dbfPath.extension() == ".dbf" ? ".mdx" : ".MDX");
    if (std::filesystem::exists(mdxPath)) {
        fail(mdxPath.string(), "already exists; it is not overwritten");
    }
    for (DbfField& f : fields) {
        for (const MdxTagDefinition& t : tags) {
            f.indexed = f.indexed || sameFieldName(t.fieldName, f.name);
        }
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::vector<std::uint8_t> bytes = buildDbfHeader(
        fields, driverId, !tags.empty(), local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    bytes.push_back(0x1A);
    {
        TableFile dbf(dbfPath, TableFile::Mode::createNew);
        dbf.writeAt(0, bytes);
    }
    if (!tags.empty()) {
        try {
            MdxFile::write(mdxPath, dbfPath.stem().string(), driverId, tags,
                           std::vector<std::vector<MdxEntry>>(tags.size()), false);
        } catch (...) {
            std::error_code ignored;
            std::filesystem::remove(dbfPath, ignored);
            throw;
        }
    }
}

std::filesystem::path createWorkArea(const std::filesystem::path& folder) {
    const std::filesystem::path dbf = folder / "LogImp.DBF";
    createDbaseTable(dbf, workAreaFields(), workAreaTags(), dbWinUs0);
    return dbf;
}

}  // namespace vexa::tables
