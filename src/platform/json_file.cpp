#include "platform/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace engine {
namespace {

// Line and column (both from 1, columns in bytes) of a byte offset, for messages.
std::string PlaceOf(std::string_view text, size_t byte) {
  int line = 1, column = 1;
  for (size_t i = 0; i < byte && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// The offset of the first bracket that opens a list or object deeper than `maxDepth`, or npos.
// Brackets inside texts do not count. Text that is not JSON at all may be misjudged here; the parser
// refuses it anyway.
size_t TooDeepAt(std::string_view text, int maxDepth) {
  int depth = 0;
  bool inText = false, escaped = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inText) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inText = false;
    } else if (c == '"') {
      inText = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return i;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return std::string_view::npos;
}

// Builds the document as the library's own reader does, but a fault (bad syntax, or a number too
// large for a double, which the library raises as a different kind of error) is kept with its offset
// instead of thrown, so both are refused the same way.
class Reader : public nlohmann::detail::json_sax_dom_parser<Json> {
 public:
  explicit Reader(Json& out) : json_sax_dom_parser(out, false) {}

  template <class Exception>
  bool parse_error(size_t position, const std::string& lastToken, const Exception& ex) {
    failed = true;
    if (ex.id == 406) {
      byte = position >= lastToken.size() ? position - lastToken.size() : 0;
      problem = "the number " + QuoteText(lastToken).substr(1);
      problem.pop_back();
      problem += " is too large";
    } else {
      byte = position > 0 ? position - 1 : 0;
      problem = "not valid JSON";
    }
    return false;
  }

  bool failed = false;
  size_t byte = 0;
  std::string problem;
};

size_t CutAt(std::string_view s, size_t maxChars) {
  if (s.size() <= maxChars) return s.size();
  size_t n = maxChars;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

bool ReadRegularFile(const std::filesystem::path& path, size_t maxBytes, std::string& bytes,
                     std::string& error) {
  // The kind is looked at before the file is opened (opening a device may already do something), and
  // again on the open file, which is what is read, so a file swapped in between is caught as well.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = "cannot be read (no such file or no permission)";
    return false;
  }
  auto refuseKind = [&](const struct stat& s) {
    if (S_ISREG(s.st_mode)) return false;
    error = S_ISDIR(s.st_mode) ? "is a folder, not a file"
                               : "is not a regular file (a pipe, device or socket); not read";
    return true;
  };
  auto refuseSize = [&](unsigned long long size) {
    if (size <= maxBytes) return false;
    error = "is larger than the " + std::to_string(maxBytes) + " bytes such a file may have";
    return true;
  };
  if (refuseKind(st) || refuseSize(static_cast<unsigned long long>(st.st_size))) return false;
  // Non-blocking, so that a FIFO put there after the look above does not wait for a writer.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot be read (no such file or no permission)";
    return false;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  if (::fstat(fd, &st) != 0) {
    error = "cannot be read";
    return false;
  }
  if (refuseKind(st) || refuseSize(static_cast<unsigned long long>(st.st_size))) return false;
  // One byte past the limit tells a file that grew since the look from one that fits.
  bytes.assign(std::min(static_cast<size_t>(st.st_size), maxBytes) + 1, '\0');
  size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > maxBytes) break;
      bytes.resize(std::min(maxBytes + 1, got * 2 + 4096));
    }
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot be read";
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  if (refuseSize(got)) return false;
  return true;
}

bool ParseJsonText(std::string_view text, const std::string& displayName, Json& out, std::string& error,
                   int maxDepth) {
  size_t deep = TooDeepAt(text, maxDepth);
  if (deep != std::string_view::npos) {
    error = displayName + ": " + PlaceOf(text, deep) + ": nested deeper than " + std::to_string(maxDepth) +
            " lists and objects";
    return false;
  }
  Json parsed;
  Reader reader(parsed);
  bool ok = false;
  try {
    ok = Json::sax_parse(text, &reader) && !reader.failed;
  } catch (const Json::exception&) {
    ok = false;
  }
  if (!ok) {
    error = displayName + ": " +
            (reader.failed ? PlaceOf(text, reader.byte) + ": " + reader.problem
                           : std::string("top level: not valid JSON"));
    return false;
  }
  out = std::move(parsed);
  return true;
}

bool ReadJsonFile(const std::filesystem::path& path, const std::string& displayName, Json& out,
                  std::string& error, const JsonLimits& limits) {
  std::string text;
  if (!ReadRegularFile(path, limits.maxBytes, text, error)) {
    error = displayName + ": " + error;
    return false;
  }
  return ParseJsonText(text, displayName, out, error, limits.maxDepth);
}

std::string QuoteText(std::string_view text, size_t maxChars) {
  size_t n = CutAt(text, maxChars);
  return "\"" + std::string(text.substr(0, n)) + (n < text.size() ? "...\"" : "\"");
}

std::string QuoteJson(const Json& value, size_t maxChars) {
  if (value.is_string()) {
    // Cut before writing, so a text of megabytes is never copied whole.
    const std::string& s = value.get_ref<const std::string&>();
    size_t n = CutAt(s, maxChars);
    std::string out = Json(s.substr(0, n)).dump(-1, ' ', false, Json::error_handler_t::replace);
    if (n < s.size()) out.insert(out.size() - 1, "...");
    return out;
  }
  std::string out = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  size_t n = CutAt(out, maxChars);
  if (n < out.size()) {
    out.resize(n);
    out += "...";
  }
  return out;
}

}  // namespace engine
