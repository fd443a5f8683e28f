/*
 * Turns a scene's file name into that of its commentary, and loads and saves the commentary there.
 * Loading goes from raw bytes to UTF-8 text to lines, joined again with one kind of line end;
 * saving joins the lines it is given. Neither asks whether both names reach one file, so a caller
 * checks that before saving.
 */
#include "storage/comment_file.h"

#include "engine/errors.h"
#include "storage/file_io.h"
#include "storage/output_check.h"
#include "text/utf8.h"

namespace kelvarin::storage {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

std::string DecodeCommentBytes(const std::vector<unsigned char>& bytes) {
    std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text::IsValidUtf8(raw)) {
        // Older comment files are in an 8-bit code page.
        return text::Latin1ToUtf8(raw);
    }
    // The mark is itself valid UTF-8, so it passes the check above and would otherwise stay as an
    // unseen character in the first line.
    if (raw.starts_with(ByteOrderMark)) {
        raw.remove_prefix(ByteOrderMark.size());
    }
    return std::string(raw);
}

}  // namespace

std::string CommentFileNameOf(const std::string& sceneFileName) {
    const std::vector<std::size_t> starts = text::CharacterStarts(sceneFileName);
    std::string name = sceneFileName;
    if (starts.size() >= 4) {
        // Cuts at the byte where the fourth character from the end starts; a name of exactly four
        // characters leaves just ".txt".
        name.resize(starts[starts.size() - 4]);
    }
    return name + ".txt";
}

bool CommentFileIsTheScene(const std::string& sceneFileName) {
    return SameFile(CommentFileNameOf(sceneFileName), sceneFileName);
}

std::vector<std::string> SplitCommentLines(std::string_view text) {
    // Starting with one line keeps back() valid here and front() valid in LoadCommentText, even
    // for empty text.
    std::vector<std::string> lines(1);
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '\r' || c == '\n') {
            // Skips the LF of a pair, so "a\r\n\nb" gives "a", "" and "b", not four lines.
            if (c == '\r' && at + 1 < text.size() && text[at + 1] == '\n') {
                ++at;
            }
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

std::optional<std::string> LoadCommentText(const std::string& sceneFileName) {
    std::vector<unsigned char> bytes;
    try {
        bytes = ReadWholeFile(CommentFileNameOf(sceneFileName));
    } catch (const FileOpenError&) {
        // No comment file, or one that cannot be opened: the scene has no commentary.
        return std::nullopt;
    }
    const std::vector<std::string> lines = SplitCommentLines(DecodeCommentBytes(bytes));
    std::string text = lines.front();
    for (std::size_t n = 1; n < lines.size(); ++n) {
        text += '\n';
        text += lines[n];
    }
    return text;
}

void SaveCommentText(const std::string& sceneFileName, const std::vector<std::string>& lines) {
    std::string content;
    // No lines and one empty line both write an empty file, which loads as empty text, not as
    // nothing.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (n > 0) {
            content += "\r\n";
        }
        content += lines[n];
    }
    WriteFileAtomically(CommentFileNameOf(sceneFileName), content.data(), content.size());
}

}  // namespace kelvarin::storage
