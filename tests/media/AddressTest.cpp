#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/media/WebEngine.h"
#include "tests/rtl/EnvScope.h"

namespace fs = std::filesystem;

namespace {

class AddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("media-address-" + std::to_string(::getpid()));
    fs::create_directories(Dir / "Pages");
    std::ofstream(Dir / "Pages" / "Start Page.htm") << "<html></html>";
    OldDir = fs::current_path();
    fs::current_path(Dir);
  }
  void TearDown() override {
    fs::current_path(OldDir);
    fs::remove_all(Dir);
  }
  fs::path Dir, OldDir;
};

TEST_F(AddressTest, AddressesBecomeUrls) {
  const std::string here = "file://" + Dir.string();
  const struct {
    const char* Address;
    std::string URL;
  } cases[] = {
      {"http://example.org/a?b=c", "http://example.org/a?b=c"},
      {"about:blank", "about:blank"},
      {"mailto:someone@example.org", "mailto:someone@example.org"},
      {"  www.example.com  ", "http://www.example.com"},
      {"example.com/path/page.htm", "http://example.com/path/page.htm"},
      {"localhost:8080/x", "http://localhost:8080/x"},  // a port, not a scheme
      {"", "about:blank"},
      {"   ", "about:blank"},
      {"pages\\START PAGE.HTM", here + "/Pages/Start%20Page.htm"},
      {"Pages/Start Page.htm", here + "/Pages/Start%20Page.htm"},
      {"pages", here + "/Pages/"},
      {"./pages/", here + "/Pages/"},
      {"/nonexistent/x.htm", "file:///nonexistent/x.htm"},
      {"../none.htm", "file://" + Dir.parent_path().string() + "/none.htm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Address);
    EXPECT_EQ(WebAddressToURL(c.Address), c.URL);
  }
}

// Known before the engine starts (where it cannot, it ends the process): root needs the sandbox off.
TEST(EngineStart, AProblemNamesItsCauseAndWhatToDo) {
  const struct {
    const char *Sandbox, *Switches, *Helper, *Resources;
    std::string Named;  // "": no problem
  } rows[] = {
      {"", nullptr, nullptr, nullptr, ""},
      {nullptr, "--a  --no-sandbox", nullptr, nullptr, ""},
      {nullptr, "--no-sandboxes", nullptr, nullptr, ::geteuid() == 0 ? "QTWEBENGINE_DISABLE_SANDBOX=1" : ""},
      {"1", nullptr, "/nowhere/helper", nullptr, "/nowhere/helper"},
      {"1", nullptr, "/etc/passwd", nullptr, "/etc/passwd"},
      {"1", nullptr, nullptr, "/nowhere", "/nowhere/qtwebengine_resources.pak"},
  };
  for (const auto& row : rows) {
    const EnvScope sandbox("QTWEBENGINE_DISABLE_SANDBOX", row.Sandbox),
        switches("QTWEBENGINE_CHROMIUM_FLAGS", row.Switches), helper("QTWEBENGINEPROCESS_PATH", row.Helper),
        resources("QTWEBENGINE_RESOURCES_PATH", row.Resources);
    const std::string problem = WebEngineStartProblem();
    EXPECT_EQ(problem.empty(), row.Named.empty()) << problem;
    EXPECT_NE(problem.find(row.Named), std::string::npos) << problem;
  }
}

}  // namespace
