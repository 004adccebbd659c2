#include "viewer/net_listing.h"

#include <gtest/gtest.h>

#include "common/password_decoding.h"
#include "tests/support/ftp_test_server.h"
#include "tests/support/temp_folder.h"
#include "viewer/viewer_settings.h"

namespace vexa::viewer {
namespace {

namespace fs = std::filesystem;
using test::FtpTestServer;
using test::readBytes;
using test::TempFolder;
using test::writeBytes;

class NetListingRun : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(server.root() / "VexaNets" / "archive");
        writeBytes(server.root() / "VexaNets" / "Evening_2026-12-13.txt",
                   "Net Date: 2026-12-13\r\nBand: 80m\r\nW1AW\r\n");
        writeBytes(server.root() / "VexaNets" / "Morning_2026-12-12.txt", "Mode: FM\r\n");
        writeBytes(server.root() / "VexaNets" / "C:drive.txt", "Band: 2m\r\n");
        fs::create_symlink("Evening_2026-12-13.txt", server.root() / "VexaNets" / "latest");
        client.setServer(
            {"127.0.0.1", server.port(), FtpTestServer::user, FtpTestServer::password, true});
        listing.setFolder("VexaNets/");
    }

    std::vector<NetRow> run() {
        std::vector<NetRow> rows;
        listing.run([&rows](const NetRow& row) { rows.push_back(row); });
        return rows;
    }

    FtpTestServer server;
    ftp::FtpClient client;
    TempFolder programFolder;
    NetListing listing{client, programFolder.path()};
};

TEST_F(NetListingRun, OneRowPerPlainFileInServerOrderWithLocalCopies) {
    const std::vector<std::string> files = listing.serverListing();
    ASSERT_EQ(files.size(), 3u) << "the folder and the link are not net files";
    const std::vector<NetRow> rows = run();
    ASSERT_EQ(rows.size(), files.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].fileName, files[i]);
    }
    for (const NetRow& row : rows) {
        if (row.fileName == "Evening_2026-12-13.txt") {
            EXPECT_EQ(row.cells[0], "Evening");
            EXPECT_EQ(row.cells[1], "2026-12-13");
            EXPECT_EQ(row.cells[5], "80m");
        }
    }
    EXPECT_EQ(readBytes(programFolder / "browser" / "Morning_2026-12-12.txt"), "Mode: FM\r\n");
}

TEST_F(NetListingRun, NameThatWouldLeaveTheFolderShowsOnlyItsName) {
    const std::vector<NetRow> rows = run();
    const auto drive = std::find_if(
        rows.begin(), rows.end(), [](const NetRow& row) { return row.fileName == "C:drive.txt"; });
    ASSERT_NE(drive, rows.end());
    EXPECT_EQ(drive->cells[5], "") << "its header must not be read";
    EXPECT_FALSE(fs::exists(programFolder / "browser" / "C:drive.txt"));
    EXPECT_TRUE(listing.localCopyOf("C:drive.txt").empty());
    EXPECT_TRUE(listing.localCopyOf("../Vexa.ini").empty());
}

TEST_F(NetListingRun, SecondRunReusesTheConnectionAndDropsNetsThatLeft) {
    run();
    fs::remove(server.root() / "VexaNets" / "Morning_2026-12-12.txt");
    writeBytes(server.root() / "VexaNets" / "Evening_2026-12-13.txt", "Band: 40m\r\n");
    const std::vector<NetRow> rows = run();
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_EQ(server.logins(), 1);
    EXPECT_TRUE(fs::exists(programFolder / "browser" / "Morning_2026-12-12.txt"))
        << "copies of nets that left the server stay";
    EXPECT_EQ(readBytes(programFolder / "browser" / "Evening_2026-12-13.txt"), "Band: 40m\r\n");
}

TEST_F(NetListingRun, UnreachableFolderOrServerGivesNoRowsAndNoError) {
    listing.setFolder("NoSuchFolder/");
    EXPECT_TRUE(run().empty());
    client.setServer({"127.0.0.1", 1, "x", "y", true});
    client.disconnect();
    EXPECT_TRUE(run().empty());
}

TEST(ViewerSettings, NoDefaultsDecodedLoginAndExactPassiveSwitch) {
    TempFolder folder;
    const IniFile ini(folder / "Vexa.ini");
    ViewerSettings read = readViewerSettings(ini);
    EXPECT_EQ(read.url, "");
    EXPECT_EQ(read.id, "");
    EXPECT_EQ(read.port, "");

    writeBytes(folder / "Vexa.ini",
               "[Online]\r\nHomeURL=ftp.example.org\r\nHomeID=abc\r\nHomePassword=xyz\r\n"
               "HomePort=2121\r\nHomePasv=true\r\n");
    read = readViewerSettings(ini);
    EXPECT_EQ(read.id, Decrypt("abc", PasswordScheme{}));
    EXPECT_EQ(read.password, Decrypt("xyz", PasswordScheme{}));
    const ftp::ServerSettings server = serverSettingsOf(read, "Vexa.ini");
    EXPECT_EQ(server.port, 2121);
    EXPECT_FALSE(server.passive) << "only TRUE in capitals selects passive mode";
    read.pasv = "TRUE";
    EXPECT_TRUE(serverSettingsOf(read, "Vexa.ini").passive);

    for (const char* bad : {"", "21a", "abc"}) {
        read.port = bad;
        try {
            serverSettingsOf(read, "/logger/Vexa.ini");
            ADD_FAILURE() << "port " << bad << " was taken";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find("HomePort"), std::string::npos);
            EXPECT_NE(std::string(error.what()).find("/logger/Vexa.ini"), std::string::npos);
        }
    }
}

}  // namespace
}  // namespace vexa::viewer
