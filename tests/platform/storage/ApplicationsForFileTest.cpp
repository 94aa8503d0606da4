#include "platform/storage/ApplicationsForFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "tests/support/MainLoop.h"
#include "tests/support/fixtures/FileTree.h"

namespace platform::files {
namespace {

// A desktop of the test's own, inside its home: the MIME database of the system, and as
// applications only two that the test installs for plain text. "Recorder" is a script that
// writes the arguments it was started with, each ended by a NUL, into a file, so that no
// real application is ever started. GIO reads these folders on its first use, so every
// test sets them up before calling anything.
class ApplicationsForFileTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string desktop = path::appendingPathComponent(apphome::homeDirectory(), "desktop");
    const std::string systemData = desktop + "/system-data";
    ASSERT_EQ(::mkdir(desktop.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(systemData.c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/usr/share/mime", (systemData + "/mime").c_str()), 0);
    ::setenv("XDG_DATA_DIRS", systemData.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (desktop + "/data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (desktop + "/config").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (desktop + "/system-config").c_str(), 1);

    recordPath_ = desktop + "/arguments";
    const std::string recorder = desktop + "/recorder";
    testsupport::writeTextFile(recorder, "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + recordPath_ + ".part'\nmv '" +
                                             recordPath_ + ".part' '" + recordPath_ + "'\n");
    ASSERT_EQ(::chmod(recorder.c_str(), 0755), 0);
    const std::string applications = desktop + "/data/applications/";
    testsupport::writeTextFile(applications + "recorder.desktop",
                               "[Desktop Entry]\nType=Application\nName=Recorder\nIcon=recorder-icon\nExec=" +
                                   recorder + " %f\nMimeType=text/plain;\n");
    testsupport::writeTextFile(applications + "other.desktop", "[Desktop Entry]\nType=Application\nName=Other\nExec=" +
                                                                   recorder + " %f\nMimeType=text/plain;\n");
    // The desktop finds applications by type through this cache, which installing an
    // application brings up to date.
    testsupport::writeTextFile(applications + "mimeinfo.cache",
                               "[MIME Cache]\ntext/plain=recorder.desktop;other.desktop;\n");
    folder_ = path::appendingPathComponent(apphome::documentsDirectory(), "Downloads");
    ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0);
  }

  // Writes a file of plain text into the downloads folder and answers its path.
  std::string textFile(const std::string& name) {
    const std::string file = path::appendingPathComponent(folder_, name);
    testsupport::writeTextFile(file, "Some text.\n");
    return file;
  }

  // The arguments the recorder was started with, once it has run.
  std::vector<std::string> recordedArguments() {
    if (!testsupport::runMainLoopUntil([&] { return ::access(recordPath_.c_str(), F_OK) == 0; })) return {"<not run>"};
    const std::string recorded = testsupport::readTextFile(recordPath_);
    ::unlink(recordPath_.c_str());
    std::vector<std::string> arguments;
    for (std::size_t start = 0, end; (end = recorded.find('\0', start)) != std::string::npos; start = end + 1) {
      arguments.push_back(recorded.substr(start, end - start));
    }
    return arguments;
  }

  std::string folder_;
  std::string recordPath_;
};

TEST_F(ApplicationsForFileTest, ListsTheApplicationsRegisteredForTheFilesType) {
  auto listed = applicationsForFile(textFile("notes.txt"));
  std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  EXPECT_EQ(listed, (std::vector<ApplicationInfo>{{"other.desktop", "Other", std::nullopt},
                                                  {"recorder.desktop", "Recorder", "recorder-icon"}}));
}

TEST_F(ApplicationsForFileTest, NoApplicationForTheTypeOrNoFileListsNone) {
  const std::string binary = path::appendingPathComponent(folder_, "data.unknownextension");
  testsupport::writeTextFile(binary, std::string("\x00\x01\x02\xff", 4));
  EXPECT_TRUE(applicationsForFile(binary).empty());
  EXPECT_TRUE(applicationsForFile(path::appendingPathComponent(folder_, "missing.txt")).empty());
}

TEST_F(ApplicationsForFileTest, HandsTheApplicationExactlyThePath) {
  // Here, where a shell that ran a name would leave its "injected" file.
  ASSERT_EQ(::chdir(folder_.c_str()), 0);
  const char* names[] = {
      "plain.txt", "with space.txt", "quote's \"double\".txt", "$(touch injected).txt", "`touch injected`;|&.txt",
      "-n.txt",    "%f %u.txt",      "line\nbreak.txt",
  };
  for (const char* name : names) {
    const std::string file = textFile(name);
    EXPECT_EQ(openFileWithApplication(file, "recorder.desktop"), std::nullopt) << name;
    EXPECT_EQ(recordedArguments(), std::vector<std::string>{file}) << name;
  }
  // A relative path with a leading "-" reaches the application as an absolute path, never
  // as something that reads like an option.
  EXPECT_EQ(openFileWithApplication("-n.txt", "recorder.desktop"), std::nullopt);
  EXPECT_EQ(recordedArguments(), std::vector<std::string>{path::appendingPathComponent(folder_, "-n.txt")});
  EXPECT_EQ(::access("injected", F_OK), -1) << "a shell ran a name";
}

TEST_F(ApplicationsForFileTest, ApplicationNotListedForTheFileIsRefused) {
  const std::string binary = path::appendingPathComponent(folder_, "data.unknownextension");
  testsupport::writeTextFile(binary, std::string("\x00\x01\x02\xff", 4));
  for (const auto& [file, identifier] :
       {std::pair{binary, "recorder.desktop"}, {textFile("notes.txt"), "absent.desktop"}}) {
    const auto error = openFileWithApplication(file, identifier);
    ASSERT_TRUE(error) << file;
    EXPECT_EQ(error->domain, ApplicationLaunchErrorDomain);
    EXPECT_EQ(error->code, static_cast<std::int64_t>(ApplicationLaunchError::NotForThisFile));
  }
}

}  // namespace
}  // namespace platform::files
