/*
 * Runs the program's readers on arbitrary bytes and checks properties that must hold whatever the
 * bytes are. Each entry point feeds one reader, accepts at most that reader's own kind of refusal,
 * and compares the result with the input or with its own re-encoding. A property that fails leaves
 * as a PropertyViolation. Readers that open a path get the bytes through a MemoryFile, which must
 * outlive the read.
 */
#include "fuzz_entries.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/errors.h"
#include "history/history_format.h"
#include "storage/comment_file.h"
#include "storage/scene_record.h"
#include "storage/start_file.h"
#include "text/number_text.h"
#include "text/utf8.h"

namespace kelvarin::fuzz {

namespace {

// Checks made inside a try below rely on PropertyViolation not being one of the caught error
// types; otherwise the handler would take it.
void Check(bool holds, const char* property) {
    if (!holds) {
        throw PropertyViolation(property);
    }
}

// The bytes in a file that lives in memory, reachable by a path for the readers.
class MemoryFile {
  public:
    MemoryFile(const std::uint8_t* data, std::size_t size) : fd_(memfd_create("kelvarin-fuzz", 0)) {
        Check(fd_ >= 0, "memfd_create works");
        std::size_t written = 0;
        // write may take fewer bytes than asked, so the loop goes on from what was taken. With
        // size 0 nothing is written and the file stays empty.
        while (written < size) {
            const ssize_t n = ::write(fd_, data + written, size - written);
            Check(n > 0, "writing the input works");
            written += static_cast<std::size_t>(n);
        }
    }
    ~MemoryFile() { ::close(fd_); }
    // A copy would close the same descriptor twice.
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    // Opening this path gives a fresh file offset, so a reader starts at byte 0 although the
    // writes left fd_ at the end. The path is good only while this object lives.
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

  private:
    int fd_;
};

}  // namespace

void SceneRecordInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    storage::SceneRecord record;
    try {
        record = storage::ReadSceneFile(file.Path());
    } catch (const FileError& error) {
        Check(size < storage::SceneRecordSize, "only a short file fails to read");
        Check(std::strcmp(error.what(), "Read beyond end of file") == 0, "the short-file message");
        return;
    }
    // Must come before the memcmp, which would otherwise read past the end of data.
    Check(size >= storage::SceneRecordSize, "a short file does not read");
    Check(std::memcmp(record.data(), data, storage::SceneRecordSize) == 0,
          "the first record is read");

    Scene state;
    storage::UnpackSceneRecord(record, state);
    // Starts as a copy, so bytes that packing leaves alone stay equal, and a difference means
    // packing wrote something else.
    storage::SceneRecord again = record;
    storage::PackSceneRecord(state, again);
    Check(again == record, "unpacking and packing keep every byte");
}

void NumberTextInput(const std::uint8_t* data, std::size_t size) {
    // A message is a C string: a typed text reaches up to its first NUL there (no edit box
    // holds one).
    const std::string typed(reinterpret_cast<const char*>(data), size);
    const std::string named = typed.substr(0, typed.find('\0'));
    for (char separator : {'.', ','}) {
        try {
            const Extended value = text::ParseFloat(typed, separator);
            Check(std::isfinite(value), "a typed number is finite");
            const std::string shown = text::FormatGeneral(value, separator);
            const Extended reread = text::ParseFloat(shown, separator);
            // Compares the texts, not the values: the shown text may hold fewer digits than value
            // does.
            Check(text::FormatGeneral(reread, separator) == shown, "a shown number reads back");
        } catch (const ConversionError& error) {
            // For a text with a NUL the second condition accepts any message: "1\0x" has size 3
            // but named has size 1.
            Check(std::string(error.what()) ==
                          "'" + named + "' is not a valid floating point value" ||
                      named.size() != typed.size(),
                  "the conversion message names the text");
        }
    }
    try {
        const int value = text::ParseInteger(typed);
        Check(text::ParseInteger(std::to_string(value)) == value, "an integer reads back");
    } catch (const ConversionError& error) {
        Check(std::string(error.what()) == "'" + named + "' is not a valid integer value" ||
                  named.size() != typed.size(),
              "the integer message names the text");
    }
}

void StartFileInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    const storage::StartFile startFile(file.Path());
    const auto line = startFile.ReadFirstLine();
    Check(line.has_value(), "an existing start file opens");
    const std::string content(reinterpret_cast<const char*>(data), size);
    Check(content.compare(0, line->size(), *line) == 0, "the name is the start of the file");
    Check(line->find('\n') == std::string::npos, "the name holds no line end");
    // Tested first below, so content is not indexed at its end. For "ab\r\ncd" the name "ab"
    // passes by the "\r\n" at 2; "a\rb" must come back whole, as a lone '\r' ends no line.
    const bool wholeFile = line->size() == size;
    Check(
        wholeFile || content[line->size()] == '\n' || content.compare(line->size(), 2, "\r\n") == 0,
        "the name ends at a line end or the end of the file");
}

void CommentFileInput(const std::uint8_t* data, std::size_t size) {
    MemoryFile file(data, size);
    // The comment file of a scene named "<path>.kvrn" is "<path>..txt": link the memory file
    // there through the folder of open files, so the loader finds it by its own rule.
    char folder[] = "/tmp/kelvarin-fuzz-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array.
    Check(mkdtemp(folder) != nullptr, "a scratch folder");
    const std::string scene = std::string(folder) + "/s.kvrn";
    const std::string comment = storage::CommentFileNameOf(scene);
    Check(::symlink(file.Path().c_str(), comment.c_str()) == 0, "linking the comment file");
    std::optional<std::string> text;
    try {
        text = storage::LoadCommentText(scene);
    } catch (...) {
        ::unlink(comment.c_str());
        ::rmdir(folder);
        // No refusal is accepted here: whatever the loader throws goes on to the caller, once the
        // link and then the emptied folder are gone.
        throw;
    }
    ::unlink(comment.c_str());
    ::rmdir(folder);
    Check(text.has_value(), "an existing comment file loads");
    Check(text::IsValidUtf8(*text), "the commentary is UTF-8");
    Check(text->find('\r') == std::string::npos, "line ends are one separator");
    const auto lines = storage::SplitCommentLines(*text);
    Check(!lines.empty(), "a commentary has at least one line");
}

void HistoryFileInput(const std::uint8_t* data, std::size_t size) {
    namespace format = history::format;
    const std::vector<unsigned char> bytes(data, data + size);
    format::Decoded decoded;
    try {
        decoded = format::Decode(bytes, "input.kvrh");
    } catch (const history::HistoryError&) {
        return;
    }
    Check(decoded.wholeBytes >= format::HeaderSize && decoded.wholeBytes <= size,
          "the whole part lies within the bytes");
    Check(decoded.cut == (decoded.wholeBytes < size), "only what follows the whole frames is cut");
    std::vector<unsigned char> again = format::Header();
    // Bytes that end right after the header hold no writer frame, so none is added.
    if (decoded.wholeBytes > format::HeaderSize) {
        const std::vector<unsigned char> writer = format::EncodeWriterFrame(decoded.log.build);
        again.insert(again.end(), writer.begin(), writer.end());
    }
    for (const history::Event& event : decoded.log.events) {
        const std::vector<unsigned char> frame = format::EncodeFrame(event);
        again.insert(again.end(), frame.begin(), frame.end());
    }
    // The sizes are compared first, which keeps std::equal within bytes, since wholeBytes is at
    // most size.
    Check(
        again.size() == decoded.wholeBytes && std::equal(again.begin(), again.end(), bytes.begin()),
        "what was read is written back as the bytes it came from");
    // The result is dropped: the call only has to return for any events that decoded, and an
    // exception here is not caught.
    history::Segments(decoded.log.events);
}

}  // namespace kelvarin::fuzz
