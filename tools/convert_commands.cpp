#include "tools/convert_commands.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>

#include "convert/contact_transfer.h"
#include "convert/walk_progress.h"
#include "convert/work_area_erase.h"
#include "convert/work_record_update.h"
#include "platform/tables/dbase_table.h"
#include "platform/tables/paradox_create.h"
#include "platform/tables/paradox_expectations.h"
#include "platform/tables/paradox_table.h"
#include "platform/ui/single_byte_text.h"
#include "tools/terminal_progress.h"

namespace vexa::tools {

const char* const convertCommandsUsage =
    "       vexa-import update FOLDER [--default FIELD=VALUE ...] [--duplicates]\n"
    "       vexa-import load FOLDER [--duplicates]\n"
    "       vexa-import erase FOLDER\n"
    "  update: \"Update\" on the work area; FIELD is one of Frequency, Band, Mode, Country,\n"
    "          MyCall, Antenna, Rig, Power (Band, Mode and MyCall in capitals)\n"
    "  load:   \"Load\" into the contact log; prints how many were added and marked\n"
    "  erase:  deletes every record of the work area (this command is the confirmation)\n"
    "  --duplicates: only the work records marked as duplicates, as after \"Show\"\n";

namespace {

std::string upperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

std::unique_ptr<tables::DbaseTable> openWorkArea(const std::filesystem::path& folder,
                                                 bool duplicatesOnly) {
    auto workArea = std::make_unique<tables::DbaseTable>(folder / "LogImp.DBF", "CALLSIGN",
                                                         tables::Access::readWrite);
    if (duplicatesOnly) {
        workArea->setFilter("dupeentry = true");
        workArea->setFiltered(true);
    }
    return workArea;
}

convert::WalkProgress shownBy(TerminalProgress& bar) {
    return {[&bar](std::size_t recordCount) { bar.start(recordCount); },
            [&bar](std::size_t done) { bar.update(done); }};
}

bool usageError() {
    std::cerr << "usage:\n" << convertCommandsUsage;
    return false;
}

// FOLDER, then options; fills defaults for update. False on bad arguments.
bool parse(const std::vector<std::string>& args, bool allowDefaults, bool allowDuplicates,
           std::filesystem::path& folder, bool& duplicates,
           std::map<std::string, std::string>& defaults) {
    if (args.empty()) {
        return usageError();
    }
    folder = args[0];
    duplicates = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (allowDuplicates && args[i] == "--duplicates") {
            duplicates = true;
        } else if (allowDefaults && args[i] == "--default" && i + 1 < args.size()) {
            const std::string& pair = args[++i];
            const std::size_t equals = pair.find('=');
            static const char* const fields[] = {"Frequency", "Band",    "Mode", "Country",
                                                 "MyCall",    "Antenna", "Rig",  "Power"};
            const std::string field = pair.substr(0, equals);
            if (equals == std::string::npos ||
                std::find(std::begin(fields), std::end(fields), field) == std::end(fields)) {
                return usageError();
            }
            defaults[field] = pair.substr(equals + 1);
        } else {
            return usageError();
        }
    }
    return true;
}

}  // namespace

int updateCommand(const std::vector<std::string>& args) {
    std::filesystem::path folder;
    bool duplicates = false;
    std::map<std::string, std::string> given;
    if (!parse(args, true, true, folder, duplicates, given)) {
        return 2;
    }
    tables::ParadoxTable licences(folder / "fccdata.DB", tables::Access::readOnly);
    tables::requireDeclaredTable(licences, tables::licenceHolderDefinition());
    const std::unique_ptr<tables::DbaseTable> workArea = openWorkArea(folder, duplicates);
    ui::CodePageEncoder encoder(workArea->codePage());
    const auto value = [&](const char* field, bool capitals) {
        const std::string text = encoder.encode(QString::fromStdString(given[field]));
        return capitals ? upperAscii(text) : text;
    };
    TerminalProgress bar("update");
    convert::updateWorkArea(*workArea, licences,
                            {value("Frequency", false), value("Band", true), value("Mode", true),
                             value("Country", false), value("MyCall", true),
                             value("Antenna", false), value("Rig", false), value("Power", false)},
                            shownBy(bar));
    workArea->flush();
    bar.finish();
    std::cout << "records updated: " << workArea->recordCount() << "\n";
    return 0;
}

int loadCommand(const std::vector<std::string>& args) {
    std::filesystem::path folder;
    bool duplicates = false;
    std::map<std::string, std::string> unused;
    if (!parse(args, false, true, folder, duplicates, unused)) {
        return 2;
    }
    const std::unique_ptr<tables::DbaseTable> workArea = openWorkArea(folder, duplicates);
    tables::ParadoxTable contacts(folder / "Contacts.DB", tables::Access::readWrite);
    tables::requireDeclaredTable(contacts, tables::contactLogDefinition());
    TerminalProgress bar("load");
    const convert::LoadResult result =
        convert::loadIntoContactLog(*workArea, contacts, shownBy(bar));
    workArea->flush();
    bar.finish();
    std::cout << "contacts added: " << result.added << "\n"
              << "marked as duplicates: " << result.markedDuplicate << "\n";
    return 0;
}

int eraseCommand(const std::vector<std::string>& args) {
    std::filesystem::path folder;
    bool duplicates = false;
    std::map<std::string, std::string> unused;
    if (!parse(args, false, false, folder, duplicates, unused)) {
        return 2;
    }
    const std::unique_ptr<tables::DbaseTable> workArea = openWorkArea(folder, false);
    std::size_t erased = 0;
    TerminalProgress bar("erase");
    convert::eraseWorkArea(*workArea, false,
                           {[&](std::size_t count) {
                                erased = count;
                                bar.start(count);
                            },
                            [&bar](std::size_t deleted) { bar.update(deleted); }});
    workArea->flush();
    bar.finish();
    std::cout << "records erased: " << erased << "\n";
    return 0;
}

}  // namespace vexa::tools
