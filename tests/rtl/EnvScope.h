// An environment variable set for the life of a scope.
#pragma once

#include <cstdlib>
#include <string>

#include "platform/rtl/Process.h"

class EnvScope {
 public:
  // Value null: removed. Programs started meanwhile get the variable too.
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
