// The widget-free rules of the download dialog: names, paths, header lines, keys, the
// record and the defaults it writes.

#include <gtest/gtest.h>

#include <QRegularExpression>

#include "TestEnvironment.h"
#include "download/AskerDefaults.h"
#include "download/AskerKeys.h"
#include "download/DownloadRecord.h"
#include "library/DownloadPaths.h"
#include "library/FileRecord.h"
#include "library/HeaderLines.h"
#include "library/Settings.h"
#include "platform/Dates.h"

namespace {

// The key names of one [section] of an ini text, in file order.
QStringList keysOf(const QByteArray& ini, const QString& section) {
    QStringList keys;
    bool inside = false;
    for (const QString& line : QString::fromUtf8(ini).split('\n')) {
        const QString l = line.trimmed();
        if (l.startsWith('[')) {
            inside = l.compare('[' + section + ']', Qt::CaseInsensitive) == 0;
        } else if (inside && l.contains('=')) {
            keys << l.left(l.indexOf('='));
        }
    }
    return keys;
}

TEST(DownloadRules, FileNamesThatLeaveTheFolderAreRefused) {
    for (const char* bad : {"../evil.sh", "a/b.zip", "/etc/passwd", ".", "..", "a\nb", "x\ty"})
        EXPECT_FALSE(download::fileNameProblem(QString::fromUtf8(bad)).isEmpty()) << bad;
    for (const char* good :
         {"setup.exe", "...zip", "a..b", "my file (1).tar.gz", "\\name", "a*b?.bin", "ünïcode.txt"})
        EXPECT_EQ(download::fileNameProblem(QString::fromUtf8(good)), QString()) << good;
}

TEST(DownloadRules, TheTargetLiesInTheFolderDirectoryOfAnAbsoluteSection) {
    EXPECT_EQ(download::downloadTargetPath("/lib/Programs/", "Utilities", "a.zip"),
              "/lib/Programs/Utilities/a.zip");
    EXPECT_EQ(download::downloadTargetPath("/lib/Programs", "Utilities", "a.zip"),
              "/lib/Programs/Utilities/a.zip");
    // A hand-edited folder name cannot lead out of the section.
    EXPECT_EQ(download::downloadTargetPath("/lib/P/", "..", "a.zip"), "/lib/P/_../a.zip");
    EXPECT_EQ(download::downloadTargetPath("", "Utilities", "a.zip"), QString());
    EXPECT_EQ(download::downloadTargetPath("relative/dir/", "Utilities", "a.zip"), QString());
}

TEST(DownloadRules, UrlsSplitAtTheirLastSlashAndNameTheirProtocol) {
    const download::UrlParts ftp = download::splitUrlDirectory("ftp://file.host/file/file");
    EXPECT_EQ(ftp.directory, "ftp://file.host/file/");
    EXPECT_EQ(ftp.fileName, "file");
    EXPECT_EQ(download::splitUrlDirectory("http://h/dir/").fileName, QString());
    EXPECT_EQ(download::protocolOf("ftp://h/a"), "ftp");
    EXPECT_EQ(download::protocolOf("HTTP://h/a"), "http");
    EXPECT_EQ(download::protocolOf("host/a"), "http");
}

TEST(DownloadRules, HeaderLinesAreReadByFieldName) {
    struct Case {
        const char* line;
        const char* name; // nullptr: not a field
        const char* value;
    };
    for (const Case& c :
         {Case{"Location: http://h/x", "Location", "http://h/x"},
          Case{"location:/x ", "location", "/x"},
          Case{"Content-Location: /other", "Content-Location", "/other"},
          Case{"HTTP/1.0 302 Moved: see below", nullptr, nullptr},
          Case{"no colon here", nullptr, nullptr}, Case{": empty name", nullptr, nullptr}}) {
        const auto field = download::headerField(c.line);
        ASSERT_EQ(field.has_value(), c.name != nullptr) << c.line;
        if (field) {
            EXPECT_EQ(field->name, c.name);
            EXPECT_EQ(field->value, c.value);
        }
    }
    EXPECT_TRUE(download::headerField("LOCATION: /x")->is("Location"));
    EXPECT_FALSE(download::headerField("Content-Location: /x")->is("Location"));
}

TEST(DownloadRules, ContentLengthIsADecimalOrNothing) {
    EXPECT_EQ(download::parseContentLength("5000"), 5000);
    EXPECT_EQ(download::parseContentLength("5368709120"), 5368709120LL); // 5 GiB
    EXPECT_EQ(download::parseContentLength("0"), 0);
    for (const char* bad : {"", "abc", "12ab", "-5", "+5", "1 000", "9999999999999999999"})
        EXPECT_FALSE(download::parseContentLength(bad).has_value()) << bad;
}

TEST(DownloadRules, RedirectTargetsAreAbsolute) {
    const QString current = "http://127.0.0.1:8080/dir/old.zip";
    EXPECT_EQ(download::redirectTarget("http://other/new.zip", current), "http://other/new.zip");
    EXPECT_EQ(download::redirectTarget("ftp://f.host/pub/a.zip", current),
              "ftp://f.host/pub/a.zip");
    EXPECT_EQ(download::redirectTarget("/mirror/new.zip", current),
              "http://127.0.0.1:8080/mirror/new.zip");
    EXPECT_EQ(download::redirectTarget("new.zip", current), "http://127.0.0.1:8080/dir/new.zip");
    EXPECT_EQ(download::redirectTarget("../up.zip", "http://h/a/b/c.zip"), "http://h/a/up.zip");
    // https keeps its scheme, and its own default port stays unwritten.
    EXPECT_EQ(download::redirectTarget("/x.zip", "https://h/a/b.zip"), "https://h/x.zip");
    EXPECT_EQ(download::redirectTarget("x.zip", "https://h:8443/a/b.zip"),
              "https://h:8443/a/x.zip");
    EXPECT_EQ(download::redirectTarget("/x.zip", "https://h:80/b.zip"), "https://h:80/x.zip");
}

TEST(DownloadRules, OnlyCtrlAloneMakesTheThreeCommands) {
    using download::AskerKey;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        AskerKey action;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    for (const Case& c :
         {Case{Qt::Key_N, ctrl, AskerKey::NewFolder}, Case{Qt::Key_S, ctrl, AskerKey::NewSection},
          Case{Qt::Key_B, ctrl, AskerKey::Bookmarks},
          Case{Qt::Key_N, ctrl | Qt::ShiftModifier, AskerKey::None},
          Case{Qt::Key_S, ctrl | Qt::AltModifier, AskerKey::None},
          Case{Qt::Key_B, ctrl | Qt::MetaModifier, AskerKey::None},
          Case{Qt::Key_N, Qt::NoModifier, AskerKey::None}, Case{Qt::Key_X, ctrl, AskerKey::None},
          Case{Qt::Key_F1, Qt::NoModifier, AskerKey::Help},
          Case{Qt::Key_F1, Qt::ShiftModifier, AskerKey::Help}})
        EXPECT_EQ(download::askerKeyAction(c.key, c.modifiers), c.action)
            << c.key << " " << c.modifiers.toInt();
}

TEST(DownloadRecord, TheNineKeysAreWrittenInOrderAndOtherKeysStay) {
    qbtest::TempHome home;
    const QString file = home.file("Programs-Utilities.ini");
    library::FileRecord(file, "tool.zip").writeString(library::RecordKey::Notes, "kept");
    download::DownloadRecordValues values;
    values.desc = "Desc text";
    values.source = "http://h/tool.zip";
    values.openWhen = 1;
    values.prompt = false;
    values.promptDays = "7";
    values.autoDelete = true;
    values.deleteDays = "12";
    values.scanWhenDone = true;
    download::writeDownloadRecord(file, "tool.zip", values);

    EXPECT_EQ(keysOf(qbtest::readFile(file), "tool.zip"),
              QStringList({"Notes", "Desc", "Source", "OpenWhen", "Prompt", "PromptDays", "Delete",
                           "DeleteDays", "DateDownloaded", "ScanWhenDone"}));
    const library::FileRecord record(file, "tool.zip");
    EXPECT_EQ(record.readString(library::RecordKey::Notes), "kept");
    EXPECT_EQ(record.readString(library::RecordKey::OpenWhen), "1");
    EXPECT_EQ(record.readString(library::RecordKey::Prompt), "0");
    EXPECT_EQ(record.readString(library::RecordKey::Delete), "1");
    EXPECT_EQ(record.readString(library::RecordKey::DeleteDays), "12");
    EXPECT_EQ(record.readString(library::RecordKey::DateDownloaded), platform::todayStamp());
    EXPECT_EQ(record.readString(library::RecordKey::ScanWhenDone), "1");
}

TEST(DownloadRecord, StampsFindTheRecordWithoutRegardToCase) {
    qbtest::TempHome home;
    const QString file = home.file("Programs-Utilities.ini");
    library::FileRecord(file, "other.zip").writeString(library::RecordKey::Desc, "x");
    library::FileRecord(file, "SETUP.EXE").writeString(library::RecordKey::Desc, "y");
    EXPECT_EQ(download::findRecordName(file, "setup.exe"), "SETUP.EXE");
    EXPECT_TRUE(download::stampRecord(file, "Setup.Exe", library::RecordKey::LastScanned));
    EXPECT_EQ(library::FileRecord(file, "SETUP.EXE").readString(library::RecordKey::LastScanned),
              platform::todayStamp());
    // No record, no stamp: nothing is made up for a file the folder does not describe.
    EXPECT_FALSE(download::stampRecord(file, "missing.zip", library::RecordKey::LastOpened));
    EXPECT_EQ(QString::fromUtf8(qbtest::readFile(file)).count('['), 2);
}

TEST(AskerDefaults, AWriteKeepsTheKeyOrderAndReadsBack) {
    qbtest::TempHome home;
    download::AskerDefaults d = download::AskerDefaults::read();
    d.openWhen = 1;
    d.defaultSection = 2;
    d.autoClose = true;
    d.deleteDays = "5";
    d.write();
    const QByteArray ini = qbtest::readFile(home.file("dlmain.ini"));
    EXPECT_EQ(keysOf(ini, "Download"),
              QStringList({"OpenWhen", "DefaultSection", "DefaultCat", "DownloadDetect",
                           "ShowDetails", "AutoMinimize", "AutoClose", "AutoPaste", "PromptDone"}));
    EXPECT_EQ(keysOf(ini, "Management"),
              QStringList({"PromptIfNotOpened", "PromptDays", "AutoDelete", "DeleteDays"}));
    EXPECT_EQ(keysOf(ini, "VirusScanner"), QStringList({"ScanWhenDone"}));
    const download::AskerDefaults back = download::AskerDefaults::read();
    EXPECT_EQ(back.openWhen, 1);
    EXPECT_EQ(back.defaultSection, 2);
    EXPECT_TRUE(back.autoClose);
    EXPECT_EQ(back.deleteDays, "5");
}

// The FTP side splits the URL directory into the server and the folder to change to.
TEST(DownloadRules, FtpUrlDirectoriesNameTheServerPortLoginAndFolder) {
    struct Case {
        const char* urlDirectory;
        const char* host;
        const char* port;
        const char* directory;
        const char* user;
        const char* password;
    };
    const Case cases[] = {
        {"ftp://ftp.example.org/pub/linux/", "ftp.example.org", "21", "/pub/linux/", "", ""},
        {"FTP://host:2121/", "host", "2121", "/", "", ""},
        {"ftp://host", "host", "21", "/", "", ""},
        {"ftp://joe:s%40cret@host:21/home/joe/", "host", "21", "/home/joe/", "joe", "s@cret"},
        {"ftp://[::1]:2121/pub/", "::1", "2121", "/pub/", "", ""},
        {"ftp://[::1]/pub/", "::1", "21", "/pub/", "", ""},
        {"ftp://host/my%20files/", "host", "21", "/my files/", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.urlDirectory);
        const auto location = download::ftpLocation(c.urlDirectory);
        ASSERT_TRUE(location.has_value());
        EXPECT_EQ(location->host, c.host);
        EXPECT_EQ(location->port, c.port);
        EXPECT_EQ(location->directory, c.directory);
        EXPECT_EQ(location->user, c.user);
        EXPECT_EQ(location->password, c.password);
    }
    for (const char* bad : {"ftp:///pub/", "ftp://host:0/", "ftp://host:65536/", "ftp://host:ab/",
                            "ftp://[::1/", "ftp://[::1]x/", ""}) {
        EXPECT_FALSE(download::ftpLocation(bad).has_value()) << bad;
    }
}

} // namespace
