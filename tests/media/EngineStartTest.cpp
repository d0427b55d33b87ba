// Whether the web engine can start is known before it starts, since where it cannot it ends the whole
// process: as root only with its sandbox off, and only with its helper program and resources in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/media/WebEngine.h"
#include "tests/rtl/EnvScope.h"

namespace {

TEST(EngineStart, AProblemNamesItsCauseAndWhatToDo) {
  const bool root = ::geteuid() == 0;
  const std::string notRunnable = ::testing::TempDir() + "engine-helper";
  std::ofstream(notRunnable) << "not a program";
  struct Row {
    const char* What;
    // The engine's variables (null: not set).
    const char *Sandbox, *Switches, *Helper, *Resources;
    // What the problem names (none: the engine can start).
    std::vector<std::string> Named;
  };
  const std::vector<std::string> asRoot = {"runs as root", "ordinary user", "QTWEBENGINE_DISABLE_SANDBOX=1"};
  const Row rows[] = {
      {"as installed, sandbox off", "1", nullptr, nullptr, nullptr, {}},
      {"sandbox off by an empty variable", "", nullptr, nullptr, nullptr, {}},
      {"sandbox off by the switch", nullptr, "--a  --no-sandbox", nullptr, nullptr, {}},
      {"sandbox on", nullptr, "--no-sandboxes", nullptr, nullptr, root ? asRoot : std::vector<std::string>{}},
      {"no helper", "1", nullptr, "/nowhere/helper", nullptr, {"QtWebEngineProcess", "/nowhere/helper"}},
      {"a helper that cannot run", "1", nullptr, notRunnable.c_str(), nullptr, {notRunnable}},
      {"no resources", "1", nullptr, nullptr, "/nowhere", {"/nowhere/qtwebengine_resources.pak"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.What);
    const EnvScope sandbox("QTWEBENGINE_DISABLE_SANDBOX", row.Sandbox),
        switches("QTWEBENGINE_CHROMIUM_FLAGS", row.Switches), helper("QTWEBENGINEPROCESS_PATH", row.Helper),
        resources("QTWEBENGINE_RESOURCES_PATH", row.Resources);
    const std::string problem = WebEngineStartProblem();
    EXPECT_EQ(problem.empty(), row.Named.empty()) << problem;
    for (const std::string& named : row.Named)
      EXPECT_NE(problem.find(named), std::string::npos) << problem;
  }
}

}  // namespace
