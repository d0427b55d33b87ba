#include "platform/rtl/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/rtl/Lists.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsDelim(char c) {
  return c == '/' || c == '\\';
}

// Index of the last separator, npos when there is none.
size_t LastDelim(const std::string& S) {
  for (size_t i = S.size(); i-- > 0;)
    if (IsDelim(S[i])) return i;
  return std::string::npos;
}

// Records errno as the thread's last error when Ok is false.
bool Note(bool Ok) {
  if (!Ok) SetLastError(static_cast<uint32_t>(errno));
  return Ok;
}

bool Exists(const std::string& Path) {
  struct stat st;
  return ::stat(Path.c_str(), &st) == 0;
}

std::string Join(const std::string& Base, const std::string& Name) {
  if (Base.empty()) return Name;
  if (Base.back() == '/') return Base + Name;
  return Base + "/" + Name;
}

// The entry of Dir equal to Name ignoring case; the first in name order when several match.
bool FindIgnoringCase(const std::string& Dir, const std::string& Name, std::string& Found) {
  DIR* d = ::opendir(Dir.empty() ? "." : Dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    const std::string entry = e->d_name;
    if (entry == "." || entry == "..") continue;
    if (::strcasecmp(entry.c_str(), Name.c_str()) == 0 && (!found || entry < Found)) {
      Found = entry;
      found = true;
    }
  }
  ::closedir(d);
  return found;
}

[[noreturn]] void RaiseCreate(const std::string& FileName) {
  SetLastError(static_cast<uint32_t>(errno));
  throw EFCreateError("Datei " + FileName + " kann nicht erstellt werden");
}

// Owns a file descriptor: closes it when the scope ends unless it was closed before.
class FileDescriptor {
 public:
  explicit FileDescriptor(int Fd) : FFd(Fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { (void)Close(); }
  [[nodiscard]] int Get() const { return FFd; }
  // Closes now; false when the system reports an error (a write that did not reach the disk).
  bool Close() {
    if (FFd < 0) return true;
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

// Removes a file without disturbing the error being reported.
void RemoveQuietly(const std::string& Path) {
  const int saved = errno;
  ::unlink(Path.c_str());
  errno = saved;
}

// The longest name the file system takes in the folder Dir.
size_t LongestName(const std::string& Dir) {
  const long n = ::pathconf(Dir.empty() ? "." : Dir.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<size_t>(n) : 255;
}

// The names a write makes beside its target: a temporary file ".<name>.<pid>.<n>.tmp" (hidden, gone
// before the write ends) and the copy of the old content of a file written in place,
// "<name>.<pid>.<n>.old" (left for the user to find when the write is cut off).
enum class TSideName { snTemporary, snOldContent };

// A name for a file of kind Kind in the folder Dir (with its separator, or empty) after the file Name:
// Name is shortened (never inside a character of several bytes) so that the whole fits the longest
// name the folder takes.
std::string SideName(const std::string& Dir, const std::string& Name, TSideName Kind) {
  static std::atomic<unsigned> counter{0};
  const std::string prefix = Kind == TSideName::snTemporary ? "." : "";
  const std::string suffix = "." + std::to_string(::getpid()) + "." + std::to_string(counter++) +
                             (Kind == TSideName::snTemporary ? ".tmp" : ".old");
  const size_t longest = LongestName(Dir);
  const size_t extra = prefix.size() + suffix.size();
  size_t keep = std::min(Name.size(), longest > extra ? longest - extra : 0);
  while (keep > 0 && keep < Name.size() && (static_cast<unsigned char>(Name[keep]) & 0xC0) == 0x80)
    --keep;
  return Dir + prefix + Name.substr(0, keep) + suffix;
}

// Gives the open file Fd the name Path: a hard link through /proc, which needs no privilege (linking the
// descriptor itself needs one).
bool LinkDescriptor(int Fd, const std::string& Path) {
  const std::string self = "/proc/self/fd/" + std::to_string(Fd);
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, Path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A new file of kind Kind in the folder Dir after the file Name (SideName): with Fd >= 0 the file Fd is
// given that name (a hard link), otherwise a new empty file is created under it: a temporary file with
// Mode (less the umask), a copy of old content that only the user may read.
// Returns the descriptor of the named file (Fd itself or the new one); -1 on failure, with Made empty.
int NameSideFile(const std::string& Dir, const std::string& Name, TSideName Kind, int Fd, std::string& Made,
                 mode_t Mode = 0666) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    Made = SideName(Dir, Name, Kind);
    if (Fd < 0) {
      const mode_t mode = Kind == TSideName::snTemporary ? Mode : 0600;
      const int fd = ::open(Made.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd >= 0) return fd;
    } else if (LinkDescriptor(Fd, Made)) {
      return Fd;
    }
    if (errno != EEXIST) break;
  }
  Made.clear();
  return -1;
}

// A new named temporary file beside Target (NameSideFile).
int NameTemporaryBeside(const std::string& Target, int Fd, std::string& TempName, mode_t Mode = 0666) {
  return NameSideFile(ExtractFilePath(Target), ExtractFileName(Target), TSideName::snTemporary, Fd, TempName,
                      Mode);
}

// Copies what is left of the file In to Out; raises EReadError or EWriteError, errno telling why.
void CopyContent(int In, int Out) {
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(In, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EReadError("Stream-Lesefehler");
    if (n == 0) return;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(Out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = EIO;
        throw EWriteError("Stream-Schreibfehler");
      }
      done += w;
    }
  }
}

// The file that a write of FileName replaces, as a direct write would find it: the exact name
// (ResolveNewPath), or for a symbolic link to an existing file that file, whose link stays.
struct TTarget {
  std::string Path;
  bool Exists = false;
  struct stat Old {};
};

TTarget TargetOf(const std::string& FileName) {
  TTarget t;
  t.Path = ResolveNewPath(FileName);
  struct stat st;
  if (::lstat(t.Path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(t.Path.c_str(), nullptr)) {
      t.Path = real;
      ::free(real);
    }
  }
  t.Exists = ::stat(t.Path.c_str(), &t.Old) == 0;
  return t;
}

// Whether the user may write the target as a direct write would (errno telling why not); a file still to
// be made is the folder's business. Only a regular file is replaced: a folder, FIFO, socket or device
// (also behind a link) is left as it is, as the file stream leaves it.
bool MayWrite(const TTarget& T) {
  if (!T.Exists) return true;
  if (!S_ISREG(T.Old.st_mode)) {
    errno = S_ISDIR(T.Old.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  return ::faccessat(AT_FDCWD, T.Path.c_str(), W_OK, AT_EACCESS) == 0;
}

// What Read (a listxattr or getxattr call) gives, read whole; nothing when it fails, errno telling why.
std::optional<std::string> ReadAttribute(const std::function<ssize_t(char*, size_t)>& Read) {
  const ssize_t size = Read(nullptr, 0);
  if (size < 0) return std::nullopt;
  std::string buf(static_cast<size_t>(size), '\0');
  const ssize_t n = Read(buf.data(), buf.size());
  if (n < 0) return std::nullopt;
  buf.resize(static_cast<size_t>(n));
  return buf;
}

// The names of the extended attributes that List (listxattr or flistxattr) gives; none where the file
// system has no such attributes, nothing when they cannot be read.
std::optional<std::vector<std::string>> AttributeNames(const std::function<ssize_t(char*, size_t)>& List) {
  const std::optional<std::string> list = ReadAttribute(List);
  if (!list) return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
  std::vector<std::string> names;
  for (size_t at = 0; at < list->size(); at = list->find('\0', at) + 1)
    names.emplace_back(list->c_str() + at);
  return names;
}

// Gives the temporary file Fd the extended attributes of the file Old, its access list among them, and
// no others (a folder's default access list gives a new file one the old did not have). One the new
// file has already with the old value is left as it is (a security label needs no setting). False when
// the process may not.
bool TakeAttributes(int Fd, const std::string& Old) {
  const auto old = AttributeNames([&](char* B, size_t N) { return ::listxattr(Old.c_str(), B, N); });
  const auto now = AttributeNames([&](char* B, size_t N) { return ::flistxattr(Fd, B, N); });
  if (!old || !now) return false;
  for (const std::string& name : *now)
    if (std::find(old->begin(), old->end(), name) == old->end() && ::fremovexattr(Fd, name.c_str()) != 0)
      return false;
  for (const std::string& name : *old) {
    const char* const n = name.c_str();
    const auto value = ReadAttribute([&](char* B, size_t N) { return ::getxattr(Old.c_str(), n, B, N); });
    if (!value) return false;
    if (ReadAttribute([&](char* B, size_t N) { return ::fgetxattr(Fd, n, B, N); }) == value) continue;
    if (::fsetxattr(Fd, n, value->data(), value->size(), 0) != 0) return false;
  }
  return true;
}

// Whether a change of the owner or mode of the temporary file that failed with Error says that the file
// system keeps none (FAT or exFAT: through FUSE the change is not implemented, through the kernel it is
// refused though the process owns the file). A file system without them gives every file the same.
bool KeepsNone(int Error, const struct stat& Temporary) {
  return Error == ENOSYS || Error == EOPNOTSUPP || (Error == EPERM && Temporary.st_uid == ::geteuid());
}

// Gives the temporary file Fd the owner and group of the file Old, then Mode or else Old's mode (after
// the owner, since a change of owner drops the set-id bits). False when the process may not; true
// where the file system keeps no owners or modes, or ignores a change of mode.
bool TakeAccess(int Fd, const struct stat& Old, std::optional<mode_t> Mode) {
  struct stat now;
  if (::fstat(Fd, &now) != 0) return false;
  if (now.st_uid != Old.st_uid || now.st_gid != Old.st_gid) {
    const uid_t owner = now.st_uid != Old.st_uid ? Old.st_uid : static_cast<uid_t>(-1);
    const gid_t group = now.st_gid != Old.st_gid ? Old.st_gid : static_cast<gid_t>(-1);
    if (::fchown(Fd, owner, group) != 0 && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    if (::fstat(Fd, &now) != 0) return false;
  }
  const mode_t mode = Mode.value_or(Old.st_mode & 07777);
  const mode_t before = now.st_mode & 07777;
  if (::fchmod(Fd, mode) != 0) return KeepsNone(errno, now);
  if (::fstat(Fd, &now) != 0) return false;
  const mode_t after = now.st_mode & 07777;
  return after == mode || (after == before && (after & 0777) != (mode & 0777));
}

// Whether the file system of the file Out has free room for it to hold Size bytes, counting the blocks
// it holds already; errno is ENOSPC when not. A file system that reports no sizes is taken at its word.
bool HasRoom(int Out, off_t Size) {
  struct statvfs volume;
  struct stat file;
  if (::fstatvfs(Out, &volume) != 0 || ::fstat(Out, &file) != 0 || volume.f_frsize == 0 ||
      volume.f_blocks == 0)
    return true;
  const uint64_t unit = volume.f_frsize;
  const uint64_t wanted = (static_cast<uint64_t>(Size) + unit - 1) / unit * unit;
  const uint64_t held = static_cast<uint64_t>(file.st_blocks) * 512;
  if (wanted <= held || wanted - held <= static_cast<uint64_t>(volume.f_bavail) * unit) return true;
  errno = ENOSPC;
  return false;
}

// Takes room for Size bytes in the file Out before anything in it changes. Where the file system can
// reserve none (FAT and exFAT through FUSE, some network file systems), Reserved is false and the free
// room it reports is checked instead (HasRoom). False, errno telling why, when there is none.
bool TakeRoom(int Out, off_t Size, bool& Reserved) {
  Reserved = Size == 0 || ::fallocate(Out, FALLOC_FL_KEEP_SIZE, 0, Size) == 0;
  if (Reserved) return true;
  return (errno == EOPNOTSUPP || errno == ENOSYS) && HasRoom(Out, Size);
}

// The folder that keeps the old content of a file written in place when the file's own folder takes no
// copy: "Pelloran/" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made when missing,
// for the user alone. Empty when there is none.
std::string CacheFolder() {
  std::string base;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    base = cache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = Join(home, ".cache");
  } else {
    return {};
  }
  const std::string folder = Join(base, "Pelloran/");
  for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1))
    if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return {};
  return folder;
}

// Writes the folder of File to disk, so that the name of File survives a failure of the system.
void SyncFolder(const std::string& File) {
  const std::string dir = ExtractFilePath(File);
  FileDescriptor folder(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.Get() >= 0) (void)::fsync(folder.Get());
}

// Copies the whole content of the file In into a new file of kind snOldContent in Dir after Name, flushed
// to disk; returns its name, or empty (nothing left, errno telling why).
std::string CopyOldContent(int In, const std::string& Dir, const std::string& Name) {
  std::string copy;
  FileDescriptor out(NameSideFile(Dir, Name, TSideName::snOldContent, -1, copy));
  if (out.Get() < 0) return {};
  try {
    if (::lseek(In, 0, SEEK_SET) != 0) throw EReadError("Stream-Lesefehler");
    CopyContent(In, out.Get());
    if (::fsync(out.Get()) != 0 || !out.Close()) throw EWriteError("Stream-Schreibfehler");
  } catch (const Exception&) {
    RemoveQuietly(copy);
    return {};
  }
  SyncFolder(copy);
  return copy;
}

// Keeps the old content of the file Out, which is about to be written in place with Size bytes, in a
// copy: beside the file where its folder takes one and leaves the room the new content needs, else in
// the cache folder. Returns the copy's name; empty when neither place takes it (errno telling why).
std::string KeepOldContent(int Out, const std::string& Target, off_t Size, bool Reserved) {
  const auto keepIn = [&](const std::string& Dir) {
    std::string copy = CopyOldContent(Out, Dir, ExtractFileName(Target));
    if (copy.empty() || Reserved || HasRoom(Out, Size)) return copy;
    RemoveQuietly(copy);  // it took the room the new content needs
    return std::string();
  };
  std::string copy = keepIn(ExtractFilePath(Target));
  if (!copy.empty()) return copy;
  const int error = errno;
  const std::string cache = CacheFolder();
  if (!cache.empty()) copy = keepIn(cache);
  if (copy.empty()) errno = error;
  return copy;
}

// Writes what is left of the file In over the file Out from its start and cuts Out to Size bytes,
// flushed to disk.
void Overwrite(int In, int Out, off_t Size) {
  if (::lseek(Out, 0, SEEK_SET) != 0) throw EWriteError("Stream-Schreibfehler");
  CopyContent(In, Out);
  if (::ftruncate(Out, Size) != 0 || ::fsync(Out) != 0) throw EWriteError("Stream-Schreibfehler");
}

// Puts the old content kept in the file Copy back into the file Out; false when that fails.
bool PutBack(const std::string& Copy, int Out) {
  FileDescriptor in(::open(Copy.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (in.Get() < 0 || ::fstat(in.Get(), &st) != 0) return false;
  try {
    Overwrite(in.Get(), Out, st.st_size);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Writes the content of the temporary file Fd into the target file itself, which keeps its owner, group,
// mode and links. Room for the whole content is taken first (or, where the file system reserves none,
// its free room checked), so that a full disk leaves the old file as it was. The old content is kept
// in a copy (KeepOldContent) until the new content is complete on disk: a write that fails puts it back
// and removes the copy; where that fails too, or the process is killed, the copy stays, and the error
// names it.
void WriteInPlace(const TTarget& T, const std::string& FileName, int Fd, std::optional<mode_t> Mode) {
  FileDescriptor out(::open(T.Path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st, content;
  if (out.Get() < 0) RaiseCreate(FileName);
  if (::fstat(out.Get(), &st) != 0 || st.st_dev != T.Old.st_dev || st.st_ino != T.Old.st_ino) {
    errno = EAGAIN;  // replaced by someone else meanwhile
    RaiseCreate(FileName);
  }
  bool reserved = false;
  if (::fstat(Fd, &content) != 0 || !TakeRoom(out.Get(), content.st_size, reserved) ||
      ::fcntl(out.Get(), F_SETFL, ::fcntl(out.Get(), F_GETFL) & ~O_NONBLOCK) != 0)
    throw EWriteError("Stream-Schreibfehler");
  const std::string copy = KeepOldContent(out.Get(), T.Path, content.st_size, reserved);
  if (copy.empty()) RaiseCreate(FileName);
  const std::string kept =
      "Stream-Schreibfehler. Der alte Inhalt von " + FileName + " ist in " + copy + " erhalten";
  try {
    if (::lseek(Fd, 0, SEEK_SET) != 0) throw EWriteError("Stream-Schreibfehler");
    Overwrite(Fd, out.Get(), content.st_size);
  } catch (const Exception&) {
    const int error = errno;
    if (!PutBack(copy, out.Get())) throw EWriteError(kept);
    RemoveQuietly(copy);
    errno = error;
    throw;
  }
  if (Mode) (void)::fchmod(out.Get(), *Mode);  // only the owner may, and a mode is no reason to fail
  if (!out.Close()) throw EWriteError(kept);
  RemoveQuietly(copy);
}

// Puts the written and flushed temporary file File (named TempName, or unnamed when TempName is empty)
// in the place of the target. An existing file is replaced by one with its owner, group, mode (or Mode)
// and extended attributes; where the process cannot give the new file all of them, or the old file has
// other names that a new file would leave with the old content, the old file is written in place
// instead, as a direct write would. A new file takes Mode or the default permissions. TempName is
// empty afterwards unless an exception leaves it for the caller to remove.
void Commit(const TTarget& T, const std::string& FileName, FileDescriptor& File, std::string& TempName,
            std::optional<mode_t> Mode) {
  const int fd = File.Get();
  if (T.Exists && (T.Old.st_nlink > 1 || !TakeAttributes(fd, T.Path) || !TakeAccess(fd, T.Old, Mode))) {
    WriteInPlace(T, FileName, fd, Mode);
    if (!TempName.empty()) RemoveQuietly(std::exchange(TempName, std::string()));
    return;
  }
  if (!T.Exists && Mode && ::fchmod(fd, *Mode) != 0) throw EWriteError("Stream-Schreibfehler");
  if (TempName.empty()) {
    // A new file is named at once; an existing one is replaced through a temporary name.
    if (!T.Exists && LinkDescriptor(fd, T.Path)) {
      (void)File.Close();  // the content reached the disk with the flush
      return;
    }
    if (NameTemporaryBeside(T.Path, fd, TempName) < 0) RaiseCreate(FileName);
  }
  if (!File.Close()) throw EWriteError("Stream-Schreibfehler");
  if (::rename(TempName.c_str(), T.Path.c_str()) != 0) RaiseCreate(FileName);
  TempName.clear();
}

// Writes through Writer into a temporary file in the target's folder, then puts it in the target's place
// (Commit). A file the user may not write is refused before anything is written, as a direct write is.
// The content goes into an unnamed file (O_TMPFILE) where the file system supports one and /proc can
// give it a name, so a process killed while writing leaves nothing behind. Otherwise it is written under
// the temporary name from the start. Where the folder takes no new file (the user may write the file but
// not its folder), the content is held in memory and then written in place, as a direct write would.
// Nothing else in the folder is touched: a file that looks like a temporary file may be anyone's.
void WriteThroughTemporary(const std::string& FileName, const std::function<void(THandleStream&)>& Writer,
                           std::optional<mode_t> Mode = std::nullopt) {
  const TTarget target = TargetOf(FileName);
  if (!MayWrite(target)) RaiseCreate(FileName);
  const std::string dir = ExtractFilePath(target.Path);
  std::string temp;
  static const bool canName = ::access("/proc/self/fd", F_OK) == 0;
  int fd = canName ? ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
  if (fd < 0) fd = NameTemporaryBeside(target.Path, -1, temp);
  const bool aside = fd < 0 && target.Exists;
  if (aside) {
    const int folderError = errno;
    fd = ::memfd_create("content", MFD_CLOEXEC);
    if (fd < 0) errno = folderError;
  }
  if (fd < 0) RaiseCreate(FileName);
  FileDescriptor guard(fd);
  THandleStream stream(fd);
  try {
    Writer(stream);
    if (::fsync(fd) != 0) throw EWriteError("Stream-Schreibfehler");
    if (aside)
      WriteInPlace(target, FileName, fd, Mode);
    else
      Commit(target, FileName, guard, temp, Mode);
  } catch (...) {
    if (!temp.empty()) RemoveQuietly(temp);
    throw;
  }
}

std::vector<std::string> gArgs;
std::mutex gArgsMutex;

}  // namespace

std::string ResolvePath(const std::string& Path) {
  std::string p = Path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || Exists(p)) return p;
  const bool trailing = p.back() == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    if (end > start) parts.push_back(p.substr(start, end - start));
    start = end + 1;
  }
  std::string base = p[0] == '/' ? "/" : "";
  bool matching = true;
  for (const std::string& part : parts) {
    const std::string exact = Join(base, part);
    if (matching && part != "." && part != ".." && !Exists(exact)) {
      std::string found;
      if (FindIgnoringCase(base, part, found)) {
        base = Join(base, found);
        continue;
      }
      // Nothing below a missing folder can match either.
      matching = false;
    }
    base = exact;
  }
  if (trailing && !base.empty() && base.back() != '/') base += '/';
  return base;
}

std::string ResolveNewPath(const std::string& Path) {
  std::string p = Path;
  std::replace(p.begin(), p.end(), '\\', '/');
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos || slash + 1 == p.size()) return ResolvePath(p);
  return ResolvePath(p.substr(0, slash + 1)) + p.substr(slash + 1);
}

int OpenRegularFile(const std::string& FileName, int64_t MaxSize) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer; the descriptor is examined before any
  // read, so what is examined is what is read.
  const int fd = ::open(ResolvePath(FileName).c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (S_ISDIR(st.st_mode))
    error = EISDIR;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (st.st_size > MaxSize)
    error = EFBIG;
  else if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error == 0) return fd;
  ::close(fd);
  errno = error;
  return -1;
}

namespace {

TFileKey IdentifiedFile(std::string Resolved) {
  TFileKey key;
  key.Resolved = std::move(Resolved);
  struct stat st;
  key.Exists = ::stat(key.Resolved.c_str(), &st) == 0;
  if (key.Exists) {
    key.Device = st.st_dev;
    key.Inode = st.st_ino;
  }
  return key;
}

}  // namespace

TFileKey TFileKey::Of(const std::string& Path) {
  return IdentifiedFile(ResolvePath(Path));
}

TFileKey TFileKey::OfWrite(const std::string& Path) {
  return IdentifiedFile(ExpandFileName(ResolveNewPath(Path)));
}

bool TFileKey::operator==(const TFileKey& Other) const {
  return Resolved == Other.Resolved ||
         (Exists && Other.Exists && Device == Other.Device && Inode == Other.Inode);
}

bool SameFile(const std::string& A, const std::string& B) {
  return A == B || TFileKey::Of(A) == TFileKey::Of(B);
}

int IndexOfFile(const TStrings& List, const std::string& FileName) {
  for (int i = 0; i < List.Count(); ++i)
    if (List.Strings(i) == FileName) return i;
  const TFileKey key = TFileKey::Of(FileName);
  for (int i = 0; i < List.Count(); ++i)
    if (TFileKey::Of(List.Strings(i)) == key) return i;
  return -1;
}

// ---- TFileIndex ------------------------------------------------------------------------------------------

namespace {

struct FileIdHash {
  size_t operator()(const std::pair<uint64_t, uint64_t>& Id) const {
    return std::hash<uint64_t>()(Id.first * 0x9E3779B97F4A7C15ULL ^ Id.second);
  }
};

}  // namespace

// The entries in list order and, built from them, the first entry of every path, resolved path and file.
// The maps are rebuilt after a deletion or refresh, when next asked.
struct TFileIndex::TState {
  std::vector<std::pair<std::string, TFileKey>> Entries;
  bool Stale = false;
  std::unordered_map<std::string, int> ByPath;
  std::unordered_map<std::string, int> ByResolved;
  std::unordered_map<std::pair<uint64_t, uint64_t>, int, FileIdHash> ByFile;
  // Every entry by its resolved path in lower case.
  std::unordered_multimap<std::string, int> ByFolded;

  void Enter(int Index) {
    const auto& [path, key] = Entries[static_cast<size_t>(Index)];
    ByPath.emplace(path, Index);
    ByResolved.emplace(key.Resolved, Index);
    if (key.Exists) ByFile.emplace(std::make_pair(key.Device, key.Inode), Index);
    ByFolded.emplace(Folded(key.Resolved), Index);
  }

  // Whether two keys were taken of one unchanged state of the file system.
  static bool Unchanged(const TFileKey& A, const TFileKey& B) {
    return A.Resolved == B.Resolved && A.Exists == B.Exists && A.Device == B.Device && A.Inode == B.Inode;
  }

  static std::string Folded(std::string Path) {
    std::transform(Path.begin(), Path.end(), Path.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return Path;
  }
};

TFileIndex::TFileIndex() : FState(std::make_unique<TState>()) {}
TFileIndex::TFileIndex(TFileIndex&&) noexcept = default;
TFileIndex& TFileIndex::operator=(TFileIndex&&) noexcept = default;
TFileIndex::~TFileIndex() = default;

void TFileIndex::Add(const std::string& Path) {
  TState& s = *FState;
  if (s.Stale) Reindex();
  // A path listed already names the file its first entry names.
  const auto same = s.ByPath.find(Path);
  s.Entries.emplace_back(Path, same != s.ByPath.end() ? s.Entries[static_cast<size_t>(same->second)].second
                                                      : TFileKey::Of(Path));
  s.Enter(static_cast<int>(s.Entries.size()) - 1);
}

void TFileIndex::Delete(int Index) {
  TState& s = *FState;
  s.Entries.erase(s.Entries.begin() + Index);
  s.Stale = true;
}

void TFileIndex::Clear() {
  FState = std::make_unique<TState>();
}

void TFileIndex::Refresh(int Index) {
  TState& s = *FState;
  auto& [path, key] = s.Entries[static_cast<size_t>(Index)];
  TFileKey fresh = TFileKey::Of(path);
  if (TState::Unchanged(fresh, key)) return;
  key = std::move(fresh);
  s.Stale = true;
}

int TFileIndex::Count() const {
  return static_cast<int>(FState->Entries.size());
}

void TFileIndex::Reindex() const {
  TState& s = *FState;
  s.ByPath.clear();
  s.ByResolved.clear();
  s.ByFile.clear();
  s.ByFolded.clear();
  for (int i = 0; i < static_cast<int>(s.Entries.size()); ++i)
    s.Enter(i);
  s.Stale = false;
}

int TFileIndex::FirstOfKey(const TFileKey& Key) const {
  const TState& s = *FState;
  int first = -1;
  if (const auto r = s.ByResolved.find(Key.Resolved); r != s.ByResolved.end()) first = r->second;
  if (Key.Exists) {
    if (const auto f = s.ByFile.find({Key.Device, Key.Inode});
        f != s.ByFile.end() && (first < 0 || f->second < first))
      first = f->second;
  }
  return first;
}

int TFileIndex::IndexOf(const std::string& FileName) const {
  TState& s = *FState;
  if (s.Stale) Reindex();
  if (const auto exact = s.ByPath.find(FileName); exact != s.ByPath.end()) return exact->second;
  const TFileKey key = TFileKey::Of(FileName);
  int found = FirstOfKey(key);
  if (found >= 0 && !(TFileKey::Of(s.Entries[static_cast<size_t>(found)].first) == key)) {
    // The files changed since the entries were identified (renamed, removed, replaced): identify them
    // all anew and answer from that.
    for (auto& [path, entryKey] : s.Entries)
      entryKey = TFileKey::Of(path);
    Reindex();
    found = FirstOfKey(key);
  }
  // An earlier entry whose name differs only in letter case may name the file now though it did not
  // when it was identified (its file was renamed or replaced since): such entries are identified anew.
  const auto [from, to] = s.ByFolded.equal_range(TState::Folded(key.Resolved));
  for (auto it = from; it != to; ++it) {
    const int i = it->second;
    if (found >= 0 && i >= found) continue;
    auto& entryKey = s.Entries[static_cast<size_t>(i)].second;
    TFileKey fresh = TFileKey::Of(s.Entries[static_cast<size_t>(i)].first);
    if (fresh == key) found = i;
    if (!TState::Unchanged(fresh, entryKey)) {
      entryKey = std::move(fresh);
      s.Stale = true;
    }
  }
  return found;
}

std::string ExtractFilePath(const std::string& FileName) {
  const size_t i = LastDelim(FileName);
  return i == std::string::npos ? std::string() : FileName.substr(0, i + 1);
}

std::string ExtractFileDir(const std::string& FileName) {
  const size_t i = LastDelim(FileName);
  if (i == std::string::npos) return {};
  if (i == 0) return FileName.substr(0, 1);
  return FileName.substr(0, i);
}

std::string ExtractFileName(const std::string& FileName) {
  const size_t i = LastDelim(FileName);
  return i == std::string::npos ? FileName : FileName.substr(i + 1);
}

std::string ExtractFileExt(const std::string& FileName) {
  const size_t dot = FileName.rfind('.');
  const size_t delim = LastDelim(FileName);
  if (dot == std::string::npos || (delim != std::string::npos && dot < delim)) return {};
  return FileName.substr(dot);
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Extension) {
  const size_t dot = FileName.rfind('.');
  const size_t delim = LastDelim(FileName);
  if (dot == std::string::npos || (delim != std::string::npos && dot < delim)) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& S) {
  if (!S.empty() && IsDelim(S.back())) return S;
  return S + PathDelim;
}

std::string ExcludeTrailingPathDelimiter(const std::string& S) {
  if (S.size() > 1 && IsDelim(S.back())) return S.substr(0, S.size() - 1);
  return S;
}

std::string ExpandFileName(const std::string& FileName) {
  std::string p = FileName;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.empty() || p[0] != '/') p = Join(GetCurrentDir(), p);
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= p.size()) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string r;
  for (const std::string& part : parts)
    r += "/" + part;
  if (r.empty())
    r = "/";
  else if (p.back() == '/')
    r += '/';
  return r;
}

std::string GetCurrentDir() {
  std::string buf(PATH_MAX, '\0');
  if (::getcwd(buf.data(), buf.size()) == nullptr) return {};
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

bool SetCurrentDir(const std::string& Dir) {
  return Note(::chdir(ResolvePath(Dir).c_str()) == 0);
}

bool FileExists(const std::string& FileName) {
  struct stat st;
  return !FileName.empty() && ::stat(ResolvePath(FileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Directory) {
  struct stat st;
  return !Directory.empty() && ::stat(ResolvePath(Directory).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const std::string& Dir) {
  return Note(::mkdir(ResolvePath(Dir).c_str(), 0777) == 0);
}

bool ForceDirectories(const std::string& Dir) {
  const std::string d = ExcludeTrailingPathDelimiter(ResolvePath(Dir));
  if (d.empty()) return false;
  if (DirectoryExists(d)) return true;
  const std::string parent = ExtractFileDir(d);
  if (!parent.empty() && parent != d && !ForceDirectories(parent)) return false;
  return ::mkdir(d.c_str(), 0777) == 0 || (errno == EEXIST && DirectoryExists(d));
}

bool DeleteFile(const std::string& FileName) {
  const std::string p = ResolvePath(FileName);
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return Note(false);
  if (S_ISDIR(st.st_mode)) {
    SetLastError(EISDIR);
    return false;
  }
  return Note(::unlink(p.c_str()) == 0);
}

bool RemoveFile(const std::string& FileName) {
  return ::unlink(ResolveNewPath(FileName).c_str()) == 0 || errno == ENOENT || errno == ENOTDIR ||
         Note(false);
}

bool IsSymbolicLink(const std::string& FileName) {
  struct stat st;
  return ::lstat(ResolveNewPath(FileName).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool RemoveDir(const std::string& Dir) {
  return Note(::rmdir(ResolvePath(Dir).c_str()) == 0);
}

bool RenameFile(const std::string& OldName, const std::string& NewName) {
  const std::string to = ResolvePath(NewName);
  if (Exists(to)) {
    SetLastError(EEXIST);
    return false;
  }
  return Note(::rename(ResolvePath(OldName).c_str(), to.c_str()) == 0);
}

int64_t FileSize(const std::string& FileName) {
  struct stat st;
  if (::stat(ResolvePath(FileName).c_str(), &st) != 0) return -1;
  return st.st_size;
}

namespace {

// Writes what is left of the file In as a new file named exactly Path, created with Mode (less the
// umask): unnamed where the file system allows it, else under a temporary name beside Path; then it takes
// Path's name, replacing whatever entry was there. Raises EFCreateError, EReadError or EWriteError,
// errno telling why; nothing is left behind.
void WriteNewFile(const std::string& Path, int In, mode_t Mode) {
  const std::string dir = ExtractFilePath(Path);
  std::string temp;
  static const bool canName = ::access("/proc/self/fd", F_OK) == 0;
  int fd = canName ? ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, Mode) : -1;
  if (fd < 0) fd = NameTemporaryBeside(Path, -1, temp, Mode);
  if (fd < 0) RaiseCreate(Path);
  FileDescriptor out(fd);
  try {
    CopyContent(In, fd);
    if (::fsync(fd) != 0) throw EWriteError("Stream-Schreibfehler");
    if (temp.empty()) {
      if (LinkDescriptor(fd, Path)) return;  // a new name: the content reached the disk with the flush
      if (NameTemporaryBeside(Path, fd, temp) < 0) RaiseCreate(Path);
    }
    if (!out.Close()) throw EWriteError("Stream-Schreibfehler");
    if (::rename(temp.c_str(), Path.c_str()) != 0) RaiseCreate(Path);
  } catch (...) {
    if (!temp.empty()) RemoveQuietly(temp);
    throw;
  }
}

}  // namespace

bool CopyFile(const std::string& ExistingFileName, const std::string& NewFileName, bool FailIfExists) {
  const std::string to = ResolveNewPath(NewFileName);
  const int in = OpenRegularFile(ExistingFileName, INT64_MAX);
  if (in < 0) return Note(false);
  FileDescriptor input(in);
  struct stat src, dst;
  if (::fstat(in, &src) != 0) return Note(false);
  // The name itself: a link under it, even to the source, is no copy of the source but is replaced.
  if (::lstat(to.c_str(), &dst) == 0) {
    if (src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) return true;
    if (FailIfExists) {
      SetLastError(EEXIST);
      return false;
    }
  }
  if (!MayWrite(TargetOf(to))) return Note(false);
  SetLastError(0);
  try {
    WriteNewFile(to, in, 0666 | (src.st_mode & 0111));
  } catch (const Exception&) {
    // A failure to create the file noted its reason already; a failed read or write left it in errno.
    if (GetLastError() == 0) SetLastError(errno != 0 ? static_cast<uint32_t>(errno) : EIO);
    return false;
  }
  return true;
}

bool MayReplace(const std::string& FileName) {
  return Note(MayWrite(TargetOf(FileName)));
}

std::vector<std::string> ListDirectory(const std::string& Dir, const std::string& Extension) {
  std::vector<std::string> names;
  DIR* d = ::opendir(ResolvePath(Dir.empty() ? "." : Dir).c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!Extension.empty() &&
        (name.size() < Extension.size() ||
         ::strcasecmp(name.c_str() + name.size() - Extension.size(), Extension.c_str()) != 0))
      continue;
    names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string>& TFolderListings::Listing(const std::string& Folder) {
  const auto known = FListings.find(Folder);
  if (known != FListings.end()) return known->second;
  std::vector<std::string> names;
  if (DIR* d = ::opendir(Folder.empty() ? "." : Folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return FListings.emplace(Folder, std::move(names)).first->second;
}

std::vector<std::string> TFolderListings::EntriesNamed(const std::string& Path) {
  const std::string folder = ExtractFilePath(Path), name = ExtractFileName(Path);
  std::vector<std::string> entries;
  const std::string listed = ExcludeTrailingPathDelimiter(ListedPath(folder.empty() ? "." : folder));
  for (const std::string& entry : Listing(listed))
    if (::strcasecmp(entry.c_str(), name.c_str()) == 0)
      entries.insert(entry == name ? entries.begin() : entries.end(), folder + entry);
  // A folder that may be searched but not read lists nothing, yet its entries are there.
  struct stat st;
  if (entries.empty() && ::lstat(ResolveNewPath(Path).c_str(), &st) == 0) entries.push_back(Path);
  return entries;
}

std::string TFolderListings::ListedPath(const std::string& Path) {
  const std::string p = ExpandFileName(Path);
  std::string listed = "/";
  bool matching = true;
  for (size_t start = 1; start < p.size();) {
    size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    const std::string part = p.substr(start, end - start);
    std::string entry = part;
    if (matching) {
      const std::vector<std::string>& names = Listing(listed);
      if (!std::binary_search(names.begin(), names.end(), part)) {
        const auto other = std::find_if(names.begin(), names.end(), [&](const std::string& N) {
          return ::strcasecmp(N.c_str(), part.c_str()) == 0;
        });
        if (other != names.end()) entry = *other;
        // Nothing below an entry that is not there can be listed either.
        matching = other != names.end();
      }
    }
    listed = Join(listed, entry);
    start = end + 1;
  }
  if (p.size() > 1 && p.back() == '/') listed += '/';
  return listed;
}

void AtomicWriteFile(const std::string& FileName, std::string_view Data) {
  WriteThroughTemporary(
      FileName, [&](THandleStream& out) { out.WriteBuffer(Data.data(), static_cast<int64_t>(Data.size())); });
}

void AtomicWriteFile(const std::string& FileName, const std::function<void(TStream& Stream)>& Writer) {
  WriteThroughTemporary(FileName, [&](THandleStream& out) { Writer(out); });
}

namespace {

// Links every entry of the folder From that the folder Into lacks into Into (a folder as a new folder
// whose entries are linked in turn); false, with errno telling why, on the first failure. A folder and
// a file under one name are a failure: neither may take the other's place.
bool LinkMissingEntries(const std::string& From, const std::string& Into) {
  DIR* d = ::opendir(From.c_str());
  if (d == nullptr) return false;
  bool ok = true;
  while (const dirent* e = ok ? ::readdir(d) : nullptr) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string from = Join(From, name), into = Join(Into, name);
    struct stat st, there;
    const bool taken = ::lstat(into.c_str(), &there) == 0;
    if (::lstat(from.c_str(), &st) != 0) {
      ok = false;
    } else if (taken && S_ISDIR(st.st_mode) != S_ISDIR(there.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : ENOTDIR;
      ok = false;
    } else if (!S_ISDIR(st.st_mode)) {
      ok = taken || ::link(from.c_str(), into.c_str()) == 0;
    } else if (!taken) {  // made writable to fill it, then given the old folder's mode
      ok = ::mkdir(into.c_str(), S_IRWXU) == 0 && LinkMissingEntries(from, into) &&
           ::chmod(into.c_str(), st.st_mode & 07777) == 0;
    } else {
      ok = LinkMissingEntries(from, into);
    }
  }
  ::closedir(d);
  return ok;
}

}  // namespace

void ReplaceByFinished(const std::string& FileName, const std::string& FinishedFile,
                       const std::string& Folder, const std::string& FinishedFolder) {
  const std::string folder = FinishedFolder.empty() ? std::string() : ResolveNewPath(Folder);
  struct stat old;
  const bool exchanged = !folder.empty() && ::lstat(folder.c_str(), &old) == 0;
  if (exchanged) {
    // As a write into the old folder would: refused when it may not be written, keeping its mode, group
    // and (where allowed) owner.
    if (!S_ISDIR(old.st_mode)) errno = ENOTDIR;
    if (!S_ISDIR(old.st_mode) || ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0 ||
        !LinkMissingEntries(folder, FinishedFolder))
      RaiseCreate(Folder);
    (void)::chmod(FinishedFolder.c_str(), old.st_mode & 07777);
    if (::lchown(FinishedFolder.c_str(), old.st_uid, old.st_gid) != 0)
      (void)::lchown(FinishedFolder.c_str(), static_cast<uid_t>(-1), old.st_gid);
    if (::renameat2(AT_FDCWD, FinishedFolder.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) != 0)
      RaiseCreate(Folder);
  } else if (!folder.empty() && ::rename(FinishedFolder.c_str(), folder.c_str()) != 0) {
    RaiseCreate(Folder);
  }
  try {
    FileDescriptor in(OpenRegularFile(FinishedFile, INT64_MAX));
    if (in.Get() < 0) RaiseCreate(FileName);
    WriteThroughTemporary(FileName, [&](THandleStream& out) { CopyContent(in.Get(), out.Handle()); });
  } catch (...) {
    const int saved = errno;
    if (exchanged)
      (void)::renameat2(AT_FDCWD, FinishedFolder.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE);
    else if (!folder.empty())
      (void)::rename(folder.c_str(), FinishedFolder.c_str());
    errno = saved;
    throw;
  }
}

int ReadFileIfPresent(const std::string& FileName, std::string& Content, int64_t MaxSize) {
  Content.clear();
  FileDescriptor file(OpenRegularFile(FileName, MaxSize));
  if (file.Get() < 0) {
    const int error = errno;
    // A link to nothing is there, though it cannot be read.
    struct stat st;
    const bool absent =
        (error == ENOENT || error == ENOTDIR) && ::lstat(ResolvePath(FileName).c_str(), &st) != 0;
    return absent ? -1 : error;
  }
  char buf[65536];
  while (true) {
    const ssize_t n = ::read(file.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || static_cast<int64_t>(Content.size()) + n > MaxSize) {
      // A file that grows beyond the bound while it is read is refused as one that was too big.
      const int error = n < 0 ? errno : EFBIG;
      Content.clear();
      return error;
    }
    if (n == 0) return 0;
    Content.append(buf, static_cast<size_t>(n));
  }
}

std::string ReadFileContent(const std::string& FileName, int64_t MaxSize) {
  std::string data;
  const int error = ReadFileIfPresent(FileName, data, MaxSize);
  if (error != 0) {
    SetLastError(error < 0 ? ENOENT : static_cast<uint32_t>(error));
    throw EFOpenError("Datei " + FileName + " kann nicht geöffnet werden");
  }
  return data;
}

std::string ProgramFileName() {
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0) return {};
  buf.resize(static_cast<size_t>(n));
  return buf;
}

std::string ProgramFolder() {
  return ExtractFilePath(ProgramFileName());
}

void SetCommandLine(int argc, char** argv) {
  std::lock_guard lock(gArgsMutex);
  gArgs.assign(argv, argv + argc);
}

int ParamCount() {
  std::lock_guard lock(gArgsMutex);
  return gArgs.empty() ? 0 : static_cast<int>(gArgs.size()) - 1;
}

std::string ParamStr(int Index) {
  if (Index == 0) return ProgramFileName();
  std::lock_guard lock(gArgsMutex);
  if (Index < 0 || static_cast<size_t>(Index) >= gArgs.size()) return {};
  return gArgs[static_cast<size_t>(Index)];
}
