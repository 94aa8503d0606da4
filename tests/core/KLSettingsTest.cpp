/*
 * Tests KLSettings: its defaults for an empty store, how it loads and converts stored values, and
 * how each setter writes the preferences property list. Persistence is checked from outside the
 * settings object: by inode, as each atomic rewrite makes a new file; by reading the file back; by
 * a child process that prints every setting after a restart; and by Python's plistlib. Further
 * tests cover damaged preference files, the program run without its bundle, the user agent for
 * each type, and the main-thread rule, whose breach ends the process or, when set only to log,
 * still leaves file and memory in agreement.
 */
#include "core/KLSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/KLAPIClient.h"
#include "core/KLPConfigManager.h"
#include "files/KLFile.h"
#include "files/KLFileType.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/store/ObjectStore.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/UserDefaults.h"
#include "platform/web/WebView.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using platform::Dictionary;
using platform::Value;

// A fresh web view's own agent, which settings give for type 0 and for type 4 without a custom
// agent.
std::string webViewUserAgent() {
  return platform::make<platform::WebView>()->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
}

// Known before the user defaults are first used, so that a test can prepare the file.
std::string preferencesPath() {
  return platform::apphome::preferencesDirectory() + "/com.kavlinapps.vexmo.plist";
}

// What the preferences file holds now; empty when there is no file.
Dictionary storedPreferences() {
  auto stored = platform::propertylist::readFile(preferencesPath());
  // An unreadable file or one whose root is no dictionary counts as empty.
  if (!stored || !stored->asDictionary()) return {};
  return *stored->asDictionary();
}

// The inode of the preferences file: each atomic rewrite gives a new one; 0 when absent.
ino_t preferencesInode() {
  struct stat status {};
  return stat(preferencesPath().c_str(), &status) == 0 ? status.st_ino : 0;
}

TEST(KLSettings, EmptyUserDefaultsGiveTheDefaultsAndLoadingWritesNothing) {
  auto& settings = KLSettings::sharedInstance();

  EXPECT_EQ(settings.searchEngine(), 0);
  EXPECT_EQ(settings.userAgentType(), 0);
  EXPECT_EQ(settings.customUserAgent(), std::nullopt);
  EXPECT_EQ(settings.homepage(), KLSettings::defaultHomepage);
  EXPECT_EQ(settings.defaultPlaybackSpeed(), 1.0);
  EXPECT_FALSE(settings.firstFileDownloaded());
  EXPECT_EQ(settings.customFileTypes(), std::nullopt);
  EXPECT_EQ(settings.disabledTypes(), std::nullopt);
  EXPECT_FALSE(settings.useTouchID());
  EXPECT_EQ(settings.kl_config_last_fetch(), std::nullopt);
  // Type 0 with no custom agent gives the web view's agent.
  EXPECT_EQ(settings.userAgent(), webViewUserAgent());
  EXPECT_EQ(preferencesInode(), 0u) << "creating the settings wrote the preferences file";
}

TEST(KLSettings, StoredValuesAreLoadedInPlaceOfTheDefaultsWithoutWritingBack) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Stored keys carry the _KL suffix.
  defaults.setObject("searchEngine_KL", 1);
  defaults.setObject("homepage_KL", "https://example.org/");
  defaults.setObject("defaultPlaybackSpeed_KL", 2);  // an integer number for a double
  defaults.setObject("disabledTypes_KL", platform::Array{"Video", "Audio"});
  ASSERT_TRUE(defaults.synchronize());
  // An unchanged inode after loading shows loading did not rewrite the file.
  const auto inodeBefore = preferencesInode();

  auto& settings = KLSettings::sharedInstance();

  EXPECT_EQ(settings.searchEngine(), 1);
  EXPECT_EQ(settings.homepage(), "https://example.org/");
  EXPECT_EQ(settings.defaultPlaybackSpeed(), 2.0);
  EXPECT_EQ(settings.disabledTypes(), (std::vector<std::string>{"Video", "Audio"}));
  EXPECT_EQ(preferencesInode(), inodeBefore) << "loading wrote the preferences file back";
}

TEST(KLSettings, StoredValuesOfAnotherTypeAreConvertedAsKeyValueCodingDoes) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  // Each value has the wrong type: the text 1 gives 1, abc gives 0, 1.5x gives its leading 1.5,
  // the number 2 and yes give true, and non-text entries drop out of the array; the unreadable
  // date leaves no stamp.
  defaults.setObject("searchEngine_KL", "1");
  defaults.setObject("userAgentType_KL", "abc");
  defaults.setObject("defaultPlaybackSpeed_KL", "1.5x");
  defaults.setObject("useTouchID_KL", 2);
  defaults.setObject("firstFileDownloaded_KL", "yes");
  defaults.setObject("disabledTypes_KL", platform::Array{"Video", 3, "Audio"});
  defaults.setObject("homepage_KL", 5);  // no text to make of a number: the default stays
  defaults.setObject("kl_config_last_fetch_KL", "yesterday");

  auto& settings = KLSettings::sharedInstance();

  EXPECT_EQ(settings.searchEngine(), 1);
  EXPECT_EQ(settings.userAgentType(), 0);
  EXPECT_EQ(settings.defaultPlaybackSpeed(), 1.5);
  EXPECT_TRUE(settings.useTouchID());
  EXPECT_TRUE(settings.firstFileDownloaded());
  EXPECT_EQ(settings.disabledTypes(), (std::vector<std::string>{"Video", "Audio"}));
  EXPECT_EQ(settings.homepage(), KLSettings::defaultHomepage);
  EXPECT_EQ(settings.kl_config_last_fetch(), std::nullopt);
}

// Run in a child process, so every value comes from the preferences file alone; absent optionals
// print as (none), 0 or a zero date.
VEXMO_CHILD_STEP(PrintStoredSettings) {
  auto& settings = KLSettings::sharedInstance();
  std::printf("firstFileDownloaded=%d touchID=%d searchEngine=%lld speed=%.2f homepage=%s custom=%s "
              "disabled=%zu fileTypes=%zu lastFetch=%.0f\n",
              settings.firstFileDownloaded(), settings.useTouchID(),
              static_cast<long long>(settings.searchEngine()),
              settings.defaultPlaybackSpeed(), settings.homepage().c_str(),
              settings.customUserAgent().value_or("(none)").c_str(),
              settings.disabledTypes().value_or(std::vector<std::string>{}).size(),
              settings.customFileTypes().value_or(Dictionary{}).size(),
              settings.kl_config_last_fetch().value_or(platform::Date{}).timeIntervalSince1970);
  return 0;
}

TEST(KLSettings, SetValuesComeBackAfterARestart) {
  auto& settings = KLSettings::sharedInstance();
  settings.setFirstFileDownloaded(true);
  settings.setSearchEngine(1);
  settings.setDefaultPlaybackSpeed(1.25);
  settings.setHomepage("https://example.com/start");
  settings.setCustomUserAgent("Agent/2");
  settings.setDisabledTypes(std::vector<std::string>{"Archive"});
  settings.setCustomFileTypes(Dictionary{{"Notes", Dictionary{{"Extensions", platform::Array{"note"}}}}});
  settings.setKl_config_last_fetch(platform::Date{1800000000});

  // touchID stays 0 because it was never set.
  const auto restarted = testsupport::runChildStep("PrintStoredSettings");

  EXPECT_EQ(restarted.exitStatus, 0);
  EXPECT_EQ(restarted.output,
            "firstFileDownloaded=1 touchID=0 searchEngine=1 speed=1.25 homepage=https://example.com/start "
            "custom=Agent/2 disabled=1 fileTypes=1 lastFetch=1800000000\n");
}

// Other programs read the preferences file too: python3's property-list reader takes it, with
// every value as stored (the date in whole seconds, as that format writes it).
TEST(KLSettings, ThePreferencesFileIsReadByAnotherPropertyListReader) {
  auto& settings = KLSettings::sharedInstance();
  settings.setFirstFileDownloaded(true);
  settings.setSearchEngine(1);
  settings.setDefaultPlaybackSpeed(1.25);
  settings.setHomepage("https://example.com/start");
  settings.setDisabledTypes(std::vector<std::string>{"Archive"});
  settings.setCustomFileTypes(Dictionary{{"Notes", Dictionary{{"Extensions", platform::Array{"note"}}}}});
  settings.setKl_config_last_fetch(platform::Date{1800000000.75});

  // Prints each key in sorted order with Python's repr of its value; customUserAgent_KL and
  // useTouchID_KL are absent because they were never set.
  const auto read = testsupport::runTool(
      "python3", {"-c",
                  "import plistlib, sys\n"
                  "values = plistlib.load(open(sys.argv[1], 'rb'))\n"
                  "for key in sorted(values): print(key, repr(values[key]))",
                  preferencesPath()});

  EXPECT_EQ(read.exitStatus, 0);
  EXPECT_EQ(read.output,
            "customFileTypes_KL {'Notes': {'Extensions': ['note']}}\n"
            "defaultPlaybackSpeed_KL 1.25\n"
            "disabledTypes_KL ['Archive']\n"
            "firstFileDownloaded_KL True\n"
            "homepage_KL 'https://example.com/start'\n"
            "kl_config_last_fetch_KL datetime.datetime(2027, 1, 15, 8, 0)\n"
            "searchEngine_KL 1\n");
}

TEST(KLSettings, TextXmlCannotCarryIsKeptAndDoesNotStopLaterSettings) {
  auto& settings = KLSettings::sharedInstance();
  // Control characters and bytes that are not valid UTF-8, which XML text cannot carry, must still
  // come back after a restart, and the setters after them must still reach the file.
  settings.setCustomUserAgent("Agent\x01/1 \xFF\xFE");
  settings.setHomepage("https://example.com/\x1B");
  settings.setSearchEngine(1);
  settings.setUseTouchID(true);

  const auto restarted = testsupport::runChildStep("PrintStoredSettings");

  // lastFetch prints 0 because no stamp was ever set.
  EXPECT_EQ(restarted.output,
            "firstFileDownloaded=0 touchID=1 searchEngine=1 speed=1.00 homepage=https://example.com/\x1B "
            "custom=Agent\x01/1 \xFF\xFE disabled=0 fileTypes=0 lastFetch=0\n");
}

TEST(KLSettings, DamagedPreferencesKeepTheirReadableSettingsAfterTheNextSet) {
  // The file breaks off inside the disabledTypes array, after a real that doesn't parse; the two
  // entries before them are readable.
  std::ofstream(preferencesPath())
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
         "\t<key>searchEngine_KL</key>\n\t<integer>1</integer>\n"
         "\t<key>homepage_KL</key>\n\t<string>https://example.org/</string>\n"
         "\t<key>defaultPlaybackSpeed_KL</key>\n\t<real>1.2.5</real>\n"
         "\t<key>disabledTypes_KL</key>\n\t<array>\n\t\t<string>Vid";
  auto& settings = KLSettings::sharedInstance();
  EXPECT_EQ(settings.searchEngine(), 1);
  EXPECT_EQ(settings.homepage(), "https://example.org/");

  // The next set rewrites the file with only the readable entries plus the new one, and the
  // damaged original is kept aside under a name starting with the identifier and .damaged-.
  settings.setUseTouchID(true);

  EXPECT_EQ(storedPreferences(), (Dictionary{{"searchEngine_KL", 1},
                                             {"homepage_KL", "https://example.org/"},
                                             {"useTouchID_KL", true}}));
  const auto folder = std::filesystem::path(preferencesPath()).parent_path();
  const auto kept = std::count_if(std::filesystem::directory_iterator(folder), {}, [](const auto& entry) {
    return entry.path().filename().string().starts_with("com.kavlinapps.vexmo.damaged-");
  });
  EXPECT_EQ(kept, 1) << "no damaged copy beside the preferences";
}

// The program copied without its bundle (no resources folder, or one whose Info.plist is
// junk) still keeps its settings in the file named after its identifier.
TEST(KLSettings, TheProgramWithoutItsBundleUsesTheIdentifiersFile) {
  const auto folder = std::filesystem::path(platform::apphome::temporaryDirectory()) / "copy";
  const auto preferences = std::filesystem::path(preferencesPath()).parent_path();
  for (const bool junkInfo : {false, true}) {
    SCOPED_TRACE(junkInfo ? "junk Info.plist" : "no resources");
    std::filesystem::remove_all(folder);
    // Both folders are reset so each round starts with no preferences and no earlier copy.
    std::filesystem::remove_all(preferences);
    std::filesystem::create_directories(folder);
    std::filesystem::create_directories(preferences);
    // The program is copied alone, with nothing else beside it in the folder.
    std::filesystem::copy_file(VEXMO_PROGRAM, folder / "vexmo");
    if (junkInfo) {
      std::filesystem::create_directories(folder / "resources");
      std::ofstream(folder / "resources" / "Info.plist") << "<plist><dict><key>Bundle";
    }
    // Damaged, so that the program writes the entries it can read back at launch.
    std::ofstream(preferencesPath()) << "<plist version=\"1.0\"><dict><key>searchEngine_KL</key>"
                                        "<integer>1</integer><key>"
                                     << KLAPIClient::configurationServiceBaseURLKey << "</key><string>"
                                     << testsupport::unreachableConfigurationServiceURL
                                     << "</string><key>homepage_KL</key><str";

    // The Settings text in the output marks the launch as done; SIGTERM must then end the program
    // with status 0.
    testsupport::RunningProgram program((folder / "vexmo").string(), {});
    ASSERT_TRUE(program.isRunning());
    ASSERT_TRUE(program.readUntil("\"Settings\"", 20)) << program.output();
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.wait(), 0) << program.output();

    Dictionary stored = storedPreferences();
    // The launch's configuration refresh stamps when it started.
    EXPECT_EQ(stored.erase("kl_config_last_fetch_KL"), 1u);
    // Only the readable entries remain; the cut-off homepage entry is gone.
    EXPECT_EQ(stored, (Dictionary{{"searchEngine_KL", 1},
                                  {KLAPIClient::configurationServiceBaseURLKey,
                                   testsupport::unreachableConfigurationServiceURL}}));
    // No preferences file with an empty name was created.
    EXPECT_FALSE(std::filesystem::exists(preferences / ".plist"));
  }
}

TEST(KLSettings, SettingTheSameValueStillWritesTheUserDefaults) {
  auto& settings = KLSettings::sharedInstance();

  // The first set writes the default homepage to a file that did not exist yet.
  settings.setHomepage(settings.homepage());
  EXPECT_EQ(storedPreferences()["homepage_KL"], Value(KLSettings::defaultHomepage));
  const auto firstWrite = preferencesInode();

  settings.setHomepage(settings.homepage());
  // The second set of the same value rewrites the file, which gets a new inode.
  EXPECT_NE(preferencesInode(), firstWrite) << "the unchanged value was not written again";
}

TEST(KLSettings, AnAbsentValueKeepsTheStoredOneForTheNextStart) {
  auto& settings = KLSettings::sharedInstance();
  settings.setCustomUserAgent("Old/1");

  // Clearing the custom agent only changes memory: the file and a later start keep the old agent.
  settings.setCustomUserAgent(std::nullopt);

  EXPECT_EQ(settings.customUserAgent(), std::nullopt);
  EXPECT_EQ(storedPreferences()["customUserAgent_KL"], Value("Old/1"));
  EXPECT_NE(testsupport::runChildStep("PrintStoredSettings").output.find("custom=Old/1 "), std::string::npos);
}

TEST(KLSettings, UserAgentFollowsTheChosenType) {
  struct Row {
    std::int64_t type;
    std::optional<std::string> custom;
    std::optional<std::string> expected;
  };
  // Types 1 to 3 give fixed agents and ignore the custom one; type 4 gives the custom agent, empty
  // text included, or the web view's when there is none; type 7 gives none.
  const std::vector<Row> rows = {
      {0, std::nullopt, webViewUserAgent()},
      {1, std::nullopt,
       "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_5) AppleWebKit/600.8.9 (KHTML, like Gecko) "
       "Version/8.0.8 Safari/600.8.9"},
      {2, std::nullopt,
       "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_5) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/45.0.2454.85 Safari/537.36"},
      {3, "ignored", "Mozilla/5.0 (Macintosh; Intel Mac OS X 10.10; rv:40.0) Gecko/20100101 Firefox/40.0"},
      {4, "Custom/1.0", "Custom/1.0"},
      {4, "", ""},
      {4, std::nullopt, webViewUserAgent()},
      {7, "Custom/1.0", std::nullopt},
  };
  auto& settings = KLSettings::sharedInstance();
  for (const auto& row : rows) {
    settings.setUserAgentType(row.type);
    settings.setCustomUserAgent(row.custom);
    EXPECT_EQ(settings.userAgent(), row.expected) << "type " << row.type << ", custom "
                                                  << row.custom.value_or("(none)");
  }
}

TEST(KLSettings, UserAgentIsSafeToReadWhileTheMainThreadChangesIt) {
  auto& settings = KLSettings::sharedInstance();
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  std::vector<std::thread> loadingThreads;
  for (int index = 0; index < 3; ++index) {
    // Three threads read the agent in a loop while the main thread keeps changing the custom agent
    // and the type.
    loadingThreads.emplace_back([&] {
      while (!done) {
        auto userAgent = settings.userAgent();
        if (userAgent) reads += userAgent->empty() ? 0 : 1;
      }
    });
  }
  for (int round = 0; round < 100; ++round) {
    settings.setCustomUserAgent("Agent/" + std::to_string(round));
    settings.setUserAgentType(round % 6);
  }
  done = true;
  for (auto& thread : loadingThreads) thread.join();
  // The last round set the custom agent to Agent/99.
  EXPECT_EQ(settings.customUserAgent(), "Agent/99");
}

// The rules of which thread may call are reported at the call in every build (test programs
// stop there).
TEST(KLSettingsDeathTest, CallsOffTheMainThreadAreReportedWhereTheyAreMade) {
  // Re-run in a fresh process rather than forked: these tests have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  (void)KLSettings::sharedInstance();
  // Runs the call on a new thread and waits for it, so the call is made off the main thread.
  const auto offTheMainThread = [](const std::function<void()>& call) { std::thread(call).join(); };
  // Opened here on the main thread, so the last row uses it from another thread.
  const auto store = platform::ObjectStore::defaultStore();
  const struct {
    const char* name;
    std::function<void()> call;
    const char* message;
  } rows[] = {
      {"a setting", [] { KLSettings::sharedInstance().setSearchEngine(1); },
       "broken by .*setSearchEngine.*: called off the main thread"},
      {"the remote configuration", [] { KLPConfigManager::sharedManager().fetchConfigIfNeeded(); },
       "broken by .*fetchConfigIfNeeded.*: called off the main thread"},
      {"the file types", [] { (void)KLFileType::fileTypeForExtension("mp3"); },
       "broken by .*fileTypeForExtension.*: called off the main thread"},
      {"the store opened here", [store] { (void)store->objects<KLFile>(); },
       "broken by .*: an object store and its records are used on the thread that opened it"},
  };
  for (const auto& row : rows) {
    // Each call must end the process with a message naming the call that broke the rule.
    EXPECT_DEATH(offTheMainThread(row.call), row.message) << row.name;
  }
}

// Where such a call only logs, two threads setting at once still leave the file as memory is.
TEST(KLSettings, SetsRacingOnTwoThreadsLeaveTheFileAsMemoryIs) {
  // The broken rule is only logged, once, instead of ending the process, so both racing setters
  // run to the end.
  platform::setBrokenThreadRuleAction(platform::BrokenThreadRuleAction::LogOnce);
  auto& settings = KLSettings::sharedInstance();
  for (int round = 0; round < 200; ++round) {
    std::thread first([&] { settings.setHomepage("https://first.example/" + std::to_string(round)); });
    std::thread second([&] { settings.setHomepage("https://second.example/" + std::to_string(round)); });
    first.join();
    second.join();
    // After both threads finish, the file must hold whichever homepage memory kept, in every
    // round.
    ASSERT_EQ(storedPreferences()["homepage_KL"], Value(settings.homepage())) << "round " << round;
  }
}

}  // namespace
