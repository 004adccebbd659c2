#include <gtest/gtest.h>

#include "convert/import/import_error.h"
#include "convert/import/source.h"
#include "tests/import/cells.h"
#include "tests/support/param_name.h"
#include "tests/support/temp_folder.h"

namespace vexa::importing {
namespace {

struct SampleCase {
    std::string name;
    SourceKind kind;
    std::string file;
};

class DamagedSamples : public testing::TestWithParam<SampleCase> {};

// Every sample cut short at many places and with bytes overwritten: each attempt either reads
// or throws an ImportError that names the file; none crashes or hangs.
TEST_P(DamagedSamples, ReadOrAreRefusedNamingTheFile) {
    const SampleCase& c = GetParam();
    const std::string bytes = test::readBytes(test::wizardSample(c.file).toStdString());
    ASSERT_FALSE(bytes.empty());
    test::TempFolder folder;
    const auto path = folder / ("damaged_" + c.file.substr(c.file.find_last_of('/') + 1));
    std::vector<std::string> variants;
    const std::size_t step = std::max<std::size_t>(1, bytes.size() / 23);
    for (std::size_t length = 0; length < bytes.size(); length += step) {
        variants.push_back(bytes.substr(0, length));
    }
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        std::string changed = bytes;
        for (std::size_t i = at; i < std::min(at + 8, bytes.size()); ++i) {
            changed[i] = static_cast<char>(0xFF - static_cast<unsigned char>(changed[i]));
        }
        variants.push_back(changed);
    }
    SourceOptions options;
    options.tableCharacterSet = QStringLiteral("UTF-8");
    for (std::size_t i = 0; i < variants.size(); ++i) {
        test::writeBytes(path, variants[i]);
        try {
            const auto source = openSource(c.kind, test::qPath(path), options);
            for (const QString& table : source->tableNames()) {
                source->read(table);
            }
        } catch (const ImportError& error) {
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << "variant " << i << ": " << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedSamples,
    testing::Values(SampleCase{"csv", SourceKind::text, "sample.csv"},
                    SampleCase{"html", SourceKind::html, "sample.html"},
                    SampleCase{"xml", SourceKind::xml, "records.xml"},
                    SampleCase{"xls", SourceKind::excel, "sample.xls"},
                    SampleCase{"xls biff7", SourceKind::excel, "sample_biff7_excel95.xls"},
                    SampleCase{"xlsx", SourceKind::excel, "sample.xlsx"},
                    SampleCase{"wk1", SourceKind::lotus, "sample.wk1"},
                    SampleCase{"wq1", SourceKind::quattro, "sample.wq1"},
                    SampleCase{"wb1", SourceKind::quattro, "sample.wb1"},
                    SampleCase{"dbf", SourceKind::dbase, "sample.dbf"},
                    SampleCase{"mdb", SourceKind::access, "mdb/DateTestDatabase.mdb"}),
    test::CaseName{});

}  // namespace
}  // namespace vexa::importing
