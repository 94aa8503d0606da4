#include "platform/display/SingleInstance.h"

#include <gio/gio.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "platform/base/Log.h"
#include "platform/display/DesktopWindow.h"
#include "platform/display/SessionBus.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"

namespace platform {
namespace {

// How long the running process waits for its main queue to show the window before it tells
// the later launch that it could not.
constexpr auto showingTimeout = std::chrono::seconds(5);

// The exit statuses the running process answers a later launch with.
constexpr int windowShown = 0;
constexpr int noWindowShown = 1;

struct ApplicationRelease {
  void operator()(GApplication* application) const { g_object_unref(application); }
};
using ApplicationHandle = std::unique_ptr<GApplication, ApplicationRelease>;

// The bundle's identifier with a digest of the home's real path: two spellings of one home
// give one id, two homes two ids. None when it would not be a valid application id.
std::string applicationIdOfHome() {
  const std::string home = apphome::homeDirectory();
  std::error_code failure;
  const auto canonical = std::filesystem::canonical(home, failure);
  const std::string key = failure ? home : canonical.string();
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, key.c_str(), -1);
  std::string id = Bundle::mainBundle().bundleIdentifier() + ".Home" + std::string(digest, 32);
  g_free(digest);
  if (g_application_id_is_valid(id.c_str())) return id;
  log("no application id for the app home: %s is not a valid one", id.c_str());
  return {};
}

// The key window's desktop window to the front; whether there is one.
bool showKeyWindow() {
  const auto window = Application::sharedApplication().keyWindow();
  const auto desktopWindow = window ? DesktopWindow::showing(*window) : nullptr;
  if (!desktopWindow) return false;
  desktopWindow->present();
  return true;
}

// A later launch's command line, on the bus thread: its answer is whether the window shows.
int onLaterLaunch(GApplication* /*application*/, GApplicationCommandLine* /*commandLine*/, gpointer /*data*/) {
  auto shown = std::make_shared<std::promise<bool>>();
  auto answer = shown->get_future();
  DispatchQueue::main().async([shown] { shown->set_value(showKeyWindow()); });
  if (answer.wait_for(showingTimeout) != std::future_status::ready) {
    log("a later launch on this app home asked for the window, and the main thread did not answer in time");
    return noWindowShown;
  }
  return answer.get() ? windowShown : noWindowShown;
}

// The application of the home's id, registered on the session bus from a main context of the
// calling thread's own (pushed as its default until the caller pops it); null when it cannot
// be registered.
ApplicationHandle registeredApplication(const std::string& id) {
  ApplicationHandle application(g_application_new(id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(application.get(), "command-line", G_CALLBACK(onLaterLaunch), nullptr);
  GError* error = nullptr;
  if (g_application_register(application.get(), nullptr, &error)) return application;
  log("could not register %s on the session bus: %s", id.c_str(), error ? error->message : "unknown reason");
  g_clear_error(&error);
  return nullptr;
}

// Serves later launches until the process ends.
void answerOnThisThread(const std::string& id) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  if (const auto application = registeredApplication(id)) {
    if (!g_application_get_is_remote(application.get())) {
      GMainLoop* loop = g_main_loop_new(context, FALSE);
      g_main_loop_run(loop);
    }
    log("%s belongs to another process: later launches on this app home are not answered", id.c_str());
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace

void answerLaterLaunches() {
  if (!display_detail::sessionBusIsThere()) return;
  const std::string id = applicationIdOfHome();
  if (id.empty()) return;
  std::thread([id] { answerOnThisThread(id); }).detach();
}

bool askRunningLaunchToShowItsWindow() {
  if (!display_detail::sessionBusIsThere()) return false;
  const std::string id = applicationIdOfHome();
  if (id.empty()) return false;
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  bool shown = false;
  // Registered as the first means the running process is not on this bus (or has not got on
  // it yet): the name goes again with the application.
  if (auto application = registeredApplication(id); application && g_application_get_is_remote(application.get())) {
    char program[] = "vexmo";
    char* arguments[] = {program, nullptr};
    shown = g_application_run(application.get(), 1, arguments) == windowShown;
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  return shown;
}

}  // namespace platform
