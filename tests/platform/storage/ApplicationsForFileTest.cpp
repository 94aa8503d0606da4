#include "platform/storage/ApplicationsForFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/Path.h"
#include "platform/storage/AppHome.h"
#include "tests/support/fixtures/FileTree.h"
#include "tests/support/fixtures/PrivateDesktop.h"

namespace platform::files {
namespace {

// The test's own desktop (Recorder and Other for plain text), and a downloads folder.
class ApplicationsForFileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(::mkdir(folder_.c_str(), 0755), 0); }

  // Writes a file of plain text into the downloads folder and answers its path.
  std::string textFile(const std::string& name) {
    const std::string file = path::appendingPathComponent(folder_, name);
    testsupport::writeTextFile(file, "Some text.\n");
    return file;
  }

  std::vector<std::string> recordedArguments() const { return desktop_.recordedArguments(); }

  testsupport::PrivateDesktop desktop_;
  std::string folder_ = path::appendingPathComponent(apphome::documentsDirectory(), "Downloads");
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
