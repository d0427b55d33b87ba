// An environment variable set (or removed) for the life of a scope, also for the programs started
// meanwhile.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/rtl/Process.h"

class EnvScope {
 public:
  // Value null: the variable is removed.
  EnvScope(const char* Name, const char* Value) : name_(Name) {
    const char* old = std::getenv(Name);
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    SetEnvironmentVariable(Name, Value);
  }
  EnvScope(const char* Name, const std::string& Value) : EnvScope(Name, Value.c_str()) {}
  ~EnvScope() { SetEnvironmentVariable(name_, hadOld_ ? old_.c_str() : nullptr); }
  EnvScope(const EnvScope&) = delete;
  EnvScope& operator=(const EnvScope&) = delete;

 private:
  const char* name_;
  bool hadOld_ = false;
  std::string old_;
};
