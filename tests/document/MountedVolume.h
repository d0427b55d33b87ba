// A small volume of a file system that memory sticks carry, mounted through FUSE for one test: exFAT on
// a loop device (its driver gives each spelling of a name an inode number of its own) or FAT from an
// image file (no Unix modes). Mounting needs root, FUSE, a loop device and the file systems' tools;
// where any is missing, Skipped() tells which.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/document/DocumentFixture.h"

namespace doctest {

class TMountedVolume {
 public:
  enum TKind { vkExFAT, vkFAT };

  explicit TMountedVolume(TKind Kind) : FSkipped(Mount(Kind)) {}
  ~TMountedVolume() {
    if (!FPath.empty()) Run("fusermount -u '" + FPath + "'");
    if (!FLoop.empty()) Run("losetup -d '" + FLoop + "'");
  }
  TMountedVolume(const TMountedVolume&) = delete;
  TMountedVolume& operator=(const TMountedVolume&) = delete;

  // The mount point; empty when nothing is mounted.
  [[nodiscard]] const std::string& Path() const { return FPath; }
  [[nodiscard]] const std::string& Skipped() const { return FSkipped; }

 private:
  static bool Run(const std::string& Command) {
    return std::system((Command + " >/dev/null 2>&1").c_str()) == 0;
  }
  // The first line that Command writes.
  static std::string Output(const std::string& Command) {
    std::string line;
    if (FILE* out = ::popen((Command + " 2>/dev/null").c_str(), "r")) {
      for (int c; (c = std::fgetc(out)) != EOF && c != '\n';)
        line += static_cast<char>(c);
      ::pclose(out);
    }
    return line;
  }
  // Mounts the volume; "" when it is mounted, else why not.
  std::string Mount(TKind Kind) {
    if (::geteuid() != 0) return "mounting a volume needs root";
    const std::string image = FFolder / "volume.img", point = FFolder / "volume";
    std::filesystem::create_directory(point);
    WriteAll(image, "");
    std::filesystem::resize_file(image, 32 << 20);
    if (Kind == vkExFAT) {
      if (!Run("mkfs.exfat '" + image + "'")) return "no mkfs.exfat (exfatprogs)";
      FLoop = Output("losetup -f --show '" + image + "'");
      if (FLoop.empty()) return "no loop device";
      if (!Run("mount.exfat-fuse '" + FLoop + "' '" + point + "'"))
        return "no exFAT through FUSE (exfat-fuse)";
    } else {
      if (!Run("mkfs.vfat '" + image + "'")) return "no mkfs.vfat (dosfstools)";
      if (!Run("fusefat -o rw+ '" + image + "' '" + point + "'")) return "no FAT through FUSE (fusefat)";
    }
    FPath = point;
    return "";
  }

  TTempFolder FFolder;  // the image and the mount point; removed after the volume is unmounted
  std::string FLoop;
  std::string FPath;
  std::string FSkipped;  // set last, by mounting
};

}  // namespace doctest
