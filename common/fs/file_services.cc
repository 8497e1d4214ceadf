// File, directory-search, drive, directory, name, date and time services over DOS paths.
#include "common/fs/file_services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "common/fs/drives.h"
#include "common/text/ascii.h"
#include "common/text/number_format.h"

namespace lexi {
namespace {

// Carries out DOS file requests with POSIX calls: a name is resolved to a host path, the host
// object is examined or changed, and errno becomes a DOS code through DosErrorFromErrno.
// OpenableFile serves the queries about files, and CreateHostFile is the common way to create or
// empty one. FindFirst collects all matches in the search record and FindNext hands them out one
// at a time. The probe functions send names in a drive's root to the temporary directory, whose
// location is a program-wide string without a lock.
constexpr size_t kCopyBlock = 16384;
// These bits keep an entry out of a search unless the caller asks for them; read-only and archive
// never do.
constexpr int kFindAttrMask = kAttrHidden | kAttrSystem | kAttrDirectory;

char DriveLetterOf(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') return UpperAscii(dos_path[0]);
  return DefaultDriveLetter();
}

// Host path of an existing regular file that can be opened for reading, with its status.
// Devices, pipes and sockets are never opened: opening a pipe could wait for a writer.
std::optional<std::string> OpenableFile(std::string_view name, struct stat* st) {
  std::string host;
  if (name.empty() || ResolveDosPath(name, &host) != 0) return std::nullopt;
  if (stat(host.c_str(), st) != 0 || !S_ISREG(st->st_mode)) return std::nullopt;
  // If the entry is replaced by a pipe after the stat, O_NONBLOCK still keeps the open from
  // waiting, and O_NOCTTY keeps a terminal from becoming the controlling one.
  int fd = open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  close(fd);
  return host;
}

// Empties an existing regular file or makes a new one. On success the caller owns the descriptor
// in *handle; on failure *handle stays 0, which CloseHandle ignores.
int CreateHostFile(const std::string& host, int attributes, int* handle) {
  *handle = 0;
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return kDosAccessDenied;
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return DosErrorFromErrno(errno);
  if ((attributes & kAttrReadOnly) != 0 && fstat(fd, &st) == 0) {
    // Write permission goes only after the file is open, so this descriptor can still write. The
    // 07777 mask drops the file type bits: a regular file of mode 0644 becomes 0444.
    fchmod(fd, st.st_mode & ~static_cast<mode_t>(0222) & 07777);
  }
  *handle = fd;
  return kDosOk;
}

// Writes all of `size` bytes; a host that stores nothing more is out of space.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return kDosDiskFull;
    // The host may take fewer bytes than offered, so the loop goes on from the first unwritten
    // byte.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return kDosOk;
}

ssize_t ReadSome(int fd, char* data, size_t size) {
  ssize_t n;
  do {
    n = read(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Copies in blocks through a buffer of its own, so that copies on several threads never share one.
int CopyOpenFiles(int in, int out) {
  char buffer[kCopyBlock];
  while (true) {
    ssize_t n = ReadSome(in, buffer, kCopyBlock);
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) return kDosOk;
    int error = WriteAll(out, buffer, static_cast<size_t>(n));
    if (error != kDosOk) return error;
    // A block shorter than the buffer is taken as the end of the file, which saves a read: 20000
    // bytes are copied as 16384 and 3616.
    if (static_cast<size_t>(n) < kCopyBlock) return kDosOk;
  }
}

// Copies `in` to `out` inside the kernel (no trip of the bytes through user memory; a file
// system that shares extents shares them); where the host cannot do that for these files,
// before anything is copied, the block copy does it. The result is the block copy's.
int CopyInKernel(int in, int out) {
  bool copied = false;
  while (true) {
    // Null offsets make the call use and advance the descriptors' own positions, so each round
    // goes on where the last one stopped. A round asks for at most 1 GiB, and a result of 0 marks
    // the end.
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, std::size_t{1} << 30, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Falling back is possible only while both positions are still at the start; after a partial
      // copy the same errors are returned to the caller.
      if (!copied && (errno == EXDEV || errno == ENOSYS || errno == EINVAL ||
                      errno == EOPNOTSUPP || errno == EBADF)) {
        return CopyOpenFiles(in, out);
      }
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return kDosOk;
    copied = true;
  }
}

// Fills one field of the 12-character 8.3 form from `text` at `*pos`.
void FillField(std::string_view text, size_t* pos, char* field, size_t width, bool name_field) {
  size_t i = 0;
  // A leading dot stands for any name: ".TXT" fills the name field with "*" and leaves *pos at the
  // extension.
  if (name_field && *pos == 0 && !text.empty() && text[0] == '.') {
    for (size_t k = 0; k < width; ++k) field[k] = '*';
    *pos = 1;
    return;
  }
  while (i < width && *pos < text.size()) {
    char c = text[*pos];
    if (c == '.') {
      // The dot is consumed here, so the next call starts at the first character of the extension.
      ++*pos;
      break;
    }
    if (c == '*') {
      while (i < width) field[i++] = '*';
      // Text between "*" and the next dot is ignored: "AB*CD.TXT" gives A, B and six "*", then
      // goes on at TXT.
      size_t dot = text.find('.', *pos);
      *pos = dot == std::string_view::npos ? text.size() : dot + 1;
      return;
    }
    field[i++] = c;
    ++*pos;
  }
  // A full field drops the surplus and steps over the dot: "LONGFILENAME.TXT" keeps LONGFILE and
  // goes on at TXT. A name of exactly 8 characters needs this too, since the loop ended before its
  // dot.
  if (i == width && *pos < text.size()) {
    size_t dot = text.find('.', *pos);
    *pos = dot == std::string_view::npos ? text.size() : dot + 1;
  }
  while (i < width) field[i++] = '\0';
}

// Lays the text out in fixed places: name at 0 to 7, dot at 8, extension at 9 to 11, unused places
// zero. The array has no terminator, so it must not be used as a C string.
void Expand83(std::string_view text, char out[12]) {
  size_t pos = 0;
  FillField(text, &pos, out, 8, true);
  out[8] = '.';
  FillField(text, &pos, out + 9, 3, false);
}

// The 8.3 match; the directory search lets "?" match an empty position as well, as the DOS
// search does ("READ?.ME" finds READ.ME).
bool Match83(std::string_view pattern, std::string_view name, bool question_matches_empty) {
  char p[12], n[12];
  Expand83(pattern, p);
  Expand83(name, n);
  for (int i = 0; i < 12; ++i) {
    // A "*" also matches unused places. A pattern of "*" alone leaves its extension places zero
    // and so matches only names without an extension; "*.*" matches every name.
    if (p[i] == '*') continue;
    // With "A?.TXT" against "A.TXT", place 1 of the name is zero: the directory search accepts
    // that, while MatchesPattern wants a real character there.
    if (p[i] == '?' && (n[i] != '\0' || question_matches_empty)) continue;
    if (p[i] != n[i]) return false;
  }
  return true;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

bool Wanted(const DosEntry& entry, int attributes) {
  // The requested bits add entries and never restrict to them: a directory is refused with
  // attributes 0 and accepted with 16, and plain files are accepted in both cases.
  return (entry.attributes & kFindAttrMask & ~attributes) == 0;
}

std::string TwoDigits(int value) {
  char text[4];
  // Adding 100 between the two remainders keeps negative input within 0 to 99, so the text always
  // fits: 2024 gives "24" and -5 gives "95".
  std::snprintf(text, sizeof text, "%02d", ((value % 100) + 100) % 100);
  return text;
}

void Today(int* month, int* day, int* year) {
  time_t now = time(nullptr);
  struct tm local = {};
  localtime_r(&now, &local);
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
  *year = local.tm_year + 1900;
}

std::string& TempLocation() {
  static std::string location;
  return location;
}

// Stops at one character, so the host root stays "/" instead of becoming empty.
std::string WithoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

// Several host errors share one DOS code, so the host's reason cannot be recovered from the
// result. Pass errno before another call can change it.
int DosErrorFromErrno(int err) {
  switch (err) {
    case 0:
      return kDosOk;
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENOTEMPTY:
      return kDosAccessDenied;
    case EMFILE:
    case ENFILE:
      return kDosTooManyFiles;
    case EXDEV:
      return kDosNotSameDevice;
    case EBUSY:
    case ETXTBSY:
      return kDosSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosDiskFull;
    case EEXIST:
      return kDosFileExists;
    case EROFS:
      return kDosWriteProtected;
    case ENXIO:
    case ENODEV:
      return kDosWriteProtected + 1;  // unknown unit
    default:
      return kDosGeneralFailure;  // EIO and everything else
  }
}

// A directory, a device or a file that cannot be opened for reading counts as absent.
bool FileExists(std::string_view name) {
  struct stat st;
  return OpenableFile(name, &st).has_value();
}

int CreateFile(std::string_view name, int attributes, int* handle) {
  *handle = 0;
  std::string host;
  int error = name.empty() ? kDosPathNotFound : ResolveDosPath(name, &host);
  // File not found is the normal case for a new file, because the host path then says where to
  // create it. Other errors end here, before the host is touched.
  if (error != kDosOk && error != kDosFileNotFound) return error;
  return CreateHostFile(host, attributes, handle);
}

void CloseHandle(int handle) {
  // Zero is the value for no handle, so closing after a failed create does nothing.
  if (handle > 0) close(handle);
}

// Copies the contents and the two file times. The source's read-only state is not carried over,
// since the target is created with attributes 0.
int CopyFile(std::string_view source, std::string_view target) {
  if (source.empty() || target.empty()) return kDosFileNotFound;
  std::string from, to;
  int error = ResolveDosPath(source, &from);
  if (error != kDosOk) return error;
  error = ResolveDosPath(target, &to);
  if (error != kDosOk && error != kDosFileNotFound) return error;
  struct stat src_st;
  if (stat(from.c_str(), &src_st) != 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(src_st.st_mode)) return kDosAccessDenied;
  // Copying a file onto itself would empty it before reading it.
  struct stat dst_st;
  // Comparing device and inode instead of path text also catches two links to one file.
  if (stat(to.c_str(), &dst_st) == 0 && dst_st.st_dev == src_st.st_dev &&
      dst_st.st_ino == src_st.st_ino) {
    return kDosAccessDenied;
  }
  // The source is opened before the target is created, so a source that cannot be read leaves an
  // existing target uncut.
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return DosErrorFromErrno(errno);
  int out = 0;
  error = CreateHostFile(to, 0, &out);
  if (error != kDosOk) {
    close(in);
    return error;
  }
  error = CopyInKernel(in, out);
  close(in);
  if (error == kDosOk) {
    // The times are set after the last write, which would otherwise move the modification time.
    // They come from the stat made before the source was read.
    struct timespec times[2] = {src_st.st_atim, src_st.st_mtim};
    if (futimens(out, times) != 0) error = DosErrorFromErrno(errno);
  }
  // Some hosts report a failed write only at close, so its result counts, but an earlier error is
  // kept.
  if (close(out) != 0 && error == kDosOk) error = DosErrorFromErrno(errno);
  return error;
}

int RenameFile(std::string_view old_name, std::string_view new_name) {
  if (old_name.empty() || new_name.empty()) return kDosFileNotFound;
  std::string from, to;
  int error = ResolveDosPath(old_name, &from);
  if (error != kDosOk) return error;
  error = ResolveDosPath(new_name, &to);
  if (error == kDosOk) return kDosAccessDenied;  // the new name is taken; never replaced
  if (error != kDosFileNotFound) return error;
  // Letters are compared, not host directories: two letters mapped to the same place still count
  // as different devices.
  if (DriveLetterOf(old_name) != DriveLetterOf(new_name)) return kDosNotSameDevice;
  // The host refuses the rename if the new name has appeared since the check above, and that gives
  // the same access denied code.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return kDosOk;
  }
  if (errno == EEXIST) return kDosAccessDenied;
  if (errno != EINVAL && errno != ENOSYS) return DosErrorFromErrno(errno);
  // A file system without the no-replace form: the check above has been made already.
  return rename(from.c_str(), to.c_str()) == 0 ? kDosOk : DosErrorFromErrno(errno);
}

void SetFileAttr(std::string_view name, int attributes) {
  std::string host;
  if (name.empty() || ResolveDosPath(name, &host) != kDosOk) return;
  struct stat st;
  if (stat(host.c_str(), &st) != 0) return;
  mode_t mode = st.st_mode & 07777;
  // Setting read-only clears all three write bits, but clearing it gives back only the owner's:
  // 0664 becomes 0444 and then 0644. Other attribute bits are ignored.
  mode = (attributes & kAttrReadOnly) != 0 ? mode & ~static_cast<mode_t>(0222) : mode | S_IWUSR;
  chmod(host.c_str(), mode);
}

// The failure values are stored first, so every early return leaves month -1 with day and year 0.
void FileDate(std::string_view name, int* month, int* day, int* year) {
  *month = -1;
  *day = 0;
  *year = 0;
  struct stat st;
  if (!OpenableFile(name, &st)) return;
  struct tm local = {};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return;
  *month = local.tm_mon + 1;
  *day = local.tm_mday;
  *year = local.tm_year + 1900;
}

// Failure is shown by hour -1, since 0 is a valid hour. Seconds are rounded down to even, so 59
// becomes 58.
void FileTime(std::string_view name, int* hour, int* minute, int* second) {
  *hour = -1;
  *minute = 0;
  *second = 0;
  struct stat st;
  if (!OpenableFile(name, &st)) return;
  struct tm local = {};
  if (localtime_r(&st.st_mtime, &local) == nullptr) return;
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec / 2 * 2;
}

int32_t FileSize(std::string_view name) {
  int64_t size = FileSize64(name);
  // A missing file and an empty one both give 0 here; FileSize64 tells them apart with -1. Only
  // the low 32 bits are kept, so 3000000000 bytes come out as -1294967296.
  return size < 0 ? 0 : static_cast<int32_t>(static_cast<uint32_t>(size));
}

int64_t FileSize64(std::string_view name) {
  struct stat st;
  if (!OpenableFile(name, &st)) return -1;
  return st.st_size;
}

int FindFirst(SearchRecord& record, std::string_view spec, int attributes) {
  // Clearing the record drops old matches and restarts its position, so one record can serve
  // several searches.
  record = SearchRecord();
  if (spec.empty()) return kDosFileNotFound;
  if (spec.size() > 79) return kDosPathNotFound;
  std::string text(spec);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  size_t cut = text.rfind('\\');
  size_t drive_end = text.size() >= 2 && text[1] == ':' ? 2 : 0;
  std::string dir, pattern;
  if (cut == std::string::npos) {
    // Without a separator the search runs in the drive's current directory: "D:*.TXT" splits into
    // "D:." and "*.TXT".
    dir = text.substr(0, drive_end) + ".";
    pattern = text.substr(drive_end);
  } else {
    // The final separator stays with the directory, so "C:\X" is searched in the root "C:\" and
    // not in the current directory of C:.
    dir = text.substr(0, cut + 1);
    pattern = text.substr(cut + 1);
  }
  std::string host_dir;
  if (ResolveDosPath(dir, &host_dir) != kDosOk) return kDosPathNotFound;
  struct stat st;
  if (stat(host_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  // A spec ending in a separator names an existing directory but nothing in it, so the answer is
  // no more files and not a path error.
  if (pattern.empty()) return kDosNoMoreFiles;
  pattern = UpperAscii(pattern);
  if (!HasWildcard(pattern)) {
    // A final dot means an empty extension, so "README." is looked up as README.
    std::string name = pattern.back() == '.' ? pattern.substr(0, pattern.size() - 1) : pattern;
    std::optional<DosEntry> entry;
    if (IsValidDosName(name)) entry = LookupDosEntry(host_dir, name);
    if (entry && Wanted(*entry, attributes)) record.matches.push_back(std::move(*entry));
  } else {
    std::vector<DosEntry> entries;
    if (ListHostDirectory(host_dir, &entries) != kDosOk) return kDosPathNotFound;
    for (DosEntry& entry : entries) {
      if (Wanted(entry, attributes) && Match83(pattern, entry.dos_name, true)) {
        record.matches.push_back(std::move(entry));
      }
    }
  }
  // The first match is delivered by the same step as the later ones, which also gives the right
  // code when the list is empty.
  return FindNext(record);
}

int FindNext(SearchRecord& record) {
  // At the end the record keeps its last found entry, and further calls return the same code.
  if (record.next >= record.matches.size()) return kDosNoMoreFiles;
  record.found = record.matches[record.next++];
  return kDosOk;
}

std::string FoundName(const SearchRecord& record) { return record.found.dos_name; }
int FoundAttr(const SearchRecord& record) { return record.found.attributes; }
int32_t FoundSize(const SearchRecord& record) { return record.found.size; }
int64_t FoundSize64(const SearchRecord& record) { return record.found.size64; }

std::string FoundDate(const SearchRecord& record) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", record.found.month % 100,
                record.found.day % 100, record.found.year % 10000);
  return text;
}

std::string FoundTime(const SearchRecord& record) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", record.found.hour % 100,
                record.found.minute % 100, record.found.second % 100);
  return text;
}

char CurrentDrive() { return DefaultDriveLetter(); }

std::string CurrentDir(std::string_view drive) {
  char letter = drive.empty() ? DefaultDriveLetter() : drive[0];
  return DosCurrentDir(letter);
}

// An unmapped letter is ignored without a report; to learn whether the change worked, compare
// CurrentDrive afterwards, as EXTFSPEC does.
void ChangeDrive(std::string_view drive) {
  if (!drive.empty()) SetDefaultDriveLetter(drive[0]);
}

// Changes the directory of the drive named in the path without making that drive current:
// "D:\WORK" affects only D:.
int ChangeDir(std::string_view path) {
  if (path.empty() || HasWildcard(path)) return kDosPathNotFound;
  char letter = DriveLetterOf(path);
  if (!DriveExists(letter)) return kDosPathNotFound;
  std::string host;
  if (ResolveDosPath(path, &host) != kDosOk) return kDosPathNotFound;
  struct stat st;
  if (stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return kDosPathNotFound;
  return SetDriveCurrentHostDir(letter, NormalizeHostPath(host)) ? kDosOk : kDosPathNotFound;
}

bool IsDirectory(std::string_view path) {
  if (path.empty() || HasWildcard(path)) return false;
  // A root has no entry in a parent directory, so the root forms are answered here without a
  // search.
  if (path == "\\") return true;
  if ((path.size() == 2 || path.size() == 3) && path[1] == ':' &&
      (path.size() == 2 || path[2] == '\\' || path[2] == '/')) {
    return DriveExists(path[0]);
  }
  // Beyond the root forms a final separator is refused: "C:\WORK" can be a directory, "C:\WORK\"
  // gives false.
  if (path.back() == '\\' || path.back() == '/') return false;
  SearchRecord record;
  // Asking for directories still lets plain files through the search, so the bit of the found
  // entry must be tested.
  return FindFirst(record, path, kAttrDirectory) == kDosOk &&
         (FoundAttr(record) & kAttrDirectory) != 0;
}

bool MatchesPattern(std::string_view pattern, std::string_view name) {
  return Match83(pattern, name, false);
}

// The buffer serves as a template: its third character is the separator and its length decides the
// digits of the year. Under 8 characters it stays unchanged.
void FormatDate(int month, int day, int year, std::string& buffer) {
  if (buffer.size() < 8) return;
  char separator = buffer[2];
  // A month whose low byte is zero asks for today's date, and the given day and year are then
  // ignored.
  if ((month & 0xFF) == 0) Today(&month, &day, &year);
  // Short years are widened: 5 becomes 2005, 80 becomes 1980 and 100 becomes 2000; from 101 on
  // they stay as given.
  if (year < 80) {
    year += 2000;
  } else if (year <= 100) {
    year += 1900;
  }
  std::string text = TwoDigits(month) + separator + TwoDigits(day) + separator;
  // The text holds 6 characters at this point, such as "03-09-", so a buffer of 10 or more gets a
  // four-digit year and one of 8 or 9 gets two digits.
  if (buffer.size() - text.size() >= 4) {
    text += TwoDigits(year / 100) + TwoDigits(year);
  } else {
    text += TwoDigits(year);
  }
  buffer.replace(0, text.size(), text);
}

void FormatTime(int hour, int minute, int second, std::string& buffer) {
  std::string text = TwoDigits(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
  // The buffer keeps its length: 5 characters receive only "12:34", and in a longer one the
  // characters after the eighth stay.
  size_t n = std::min(text.size(), buffer.size());
  buffer.replace(0, n, text, 0, n);
}

void GetTime(int* hour, int* minute, int* second, int* hundredths) {
  struct timespec now;
  // One clock reading supplies both the seconds and the hundredths, so they belong to the same
  // moment; 250000000 nanoseconds give 25.
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local = {};
  localtime_r(&now.tv_sec, &local);
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec;
  *hundredths = static_cast<int>(now.tv_nsec / 10000000);
}

std::string TimeOfDay() {
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  GetTime(&hour, &minute, &second, &hundredths);
  return TimeOfDay(hour, minute, second);
}

// The location is stored unchecked; TempDirectory tests it at each use.
void SetTempLocation(std::string_view dos_dir) { TempLocation() = std::string(dos_dir); }

std::string TempDirectory() {
  // The set location wins while it resolves to a directory. Otherwise an absolute TMPDIR is used,
  // and after that "/tmp"; neither of these is checked for existence. The result is a host path,
  // not a DOS path.
  if (!TempLocation().empty()) {
    std::string host;
    struct stat st;
    if (ResolveDosPath(TempLocation(), &host) == kDosOk && stat(host.c_str(), &st) == 0 &&
        S_ISDIR(st.st_mode)) {
      return WithoutFinalSlash(host);
    }
  }
  const char* env = std::getenv("TMPDIR");
  if (env != nullptr && env[0] == '/') return WithoutFinalSlash(env);
  return "/tmp";
}

std::string ProbeHostPath(std::string_view dos_probe) {
  std::string text(dos_probe);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  size_t drive_end = text.size() >= 2 && text[1] == ':' ? 2 : 0;
  // True for one name directly under the root, such as "C:\X.TMP". "C:\" alone has no name and
  // "C:\A\X.TMP" has a second separator, so both take the ordinary resolution.
  bool at_root = text.size() > drive_end + 1 && text[drive_end] == '\\' &&
                 text.find('\\', drive_end + 1) == std::string::npos;
  if (!at_root) return HostPath(dos_probe).value_or("");
  if (!DriveExists(DriveLetterOf(text))) return "";
  std::string name = UpperAscii(std::string_view(text).substr(drive_end + 1));
  // The length test in at_root ensures a character after the separator, so the name is not empty
  // here.
  if (name.back() == '.') name.pop_back();
  if (!IsValidDosName(name)) return "";
  std::string dir = TempDirectory();
  // A temporary directory of "/" must not get a second separator.
  return dir == "/" ? "/" + name : dir + "/" + name;
}

int CreateProbeFile(std::string_view dos_probe, int* handle) {
  *handle = 0;
  std::string host = ProbeHostPath(dos_probe);
  if (host.empty()) return kDosPathNotFound;
  return CreateHostFile(host, 0, handle);
}

int RemoveProbeFile(std::string_view dos_probe) {
  std::string host = ProbeHostPath(dos_probe);
  if (host.empty()) return kDosPathNotFound;
  return unlink(host.c_str()) == 0 ? kDosOk : DosErrorFromErrno(errno);
}

bool ProbeWritable(std::string_view dos_probe) {
  const std::string host = ProbeHostPath(dos_probe);
  if (host.empty()) return false;
  struct stat st;
  if (stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
  // A file without a name in the probe's directory tells whether a file can be made there, and
  // leaves nothing to remove (nor a file that happens to have the probe's name changed). Where
  // the host cannot make one, or fails to, the named probe gives the answer.
  const size_t slash = host.rfind('/');
  // A file directly in the host root has its only slash at 0, and cutting there would leave an
  // empty directory name.
  const std::string dir = slash == 0 ? "/" : host.substr(0, slash);
  const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) {
    // The unnamed file disappears when its only descriptor is closed.
    close(fd);
    return true;
  }
  int handle = 0;
  if (CreateProbeFile(dos_probe, &handle) != kDosOk) return false;
  CloseHandle(handle);
  (void)RemoveProbeFile(dos_probe);
  return true;
}

int RemoveFile(std::string_view name) {
  std::string host;
  if (name.empty()) return kDosFileNotFound;
  int error = ResolveDosPath(name, &host);
  if (error != kDosOk) return error;
  struct stat st;
  // The stat follows links, so a link to a directory is refused too. For a link to a file, unlink
  // removes the link and leaves its target.
  if (stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kDosAccessDenied;
  return unlink(host.c_str()) == 0 ? kDosOk : DosErrorFromErrno(errno);
}

}  // namespace lexi
