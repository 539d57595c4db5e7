/*
 * Runs the xmllint program on a document and hands its verdict or an XPath result to the web
 * tests. Both entry points go through Run, which writes the document to a temporary file, starts a
 * shell command and collects its output. A failure to start is reported as a test failure and
 * comes back as status -1 with no output.
 */
#include "xmllint.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace {

constexpr std::string_view kXmllint = ZELTRIK_XMLLINT;

class TempFile {
public:
    explicit TempFile(const std::string& text) {
        char name[] = "/tmp/zeltrik-web-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) ADD_FAILURE() << "no temporary file";
        close(fd);
        path_ = name;
        // The unnamed stream closes at the end of this statement, so the text is on disk before
        // xmllint opens the file.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The expression goes in single quotes: the tests write theirs with double ones.
Lint Run(const std::string& arguments, const std::string& document, bool withErrors) {
    if (kXmllint.ends_with("NOTFOUND")) {
        ADD_FAILURE() << "xmllint not found: install the Debian package libxml2-utils";
        return {-1, ""};
    }
    const TempFile file(document);
    const std::string command =
        std::string(kXmllint) + " " + arguments + " " + file.Path() + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return {-1, ""};
    }
    std::string output;
    std::array<char, 4096> chunk;
    while (const std::size_t got = std::fread(chunk.data(), 1, chunk.size(), pipe)) output.append(chunk.data(), got);
    // pclose waits for the command and gives a wait status, not an exit code; a command ended by a
    // signal counts as -1.
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

}  // namespace

Lint CheckWellFormed(const std::string& document) { return Run("--noout", document, true); }

std::string XPathText(const std::string& document, const std::string& expression, Syntax syntax) {
    const std::string arguments =
        std::string(syntax == Syntax::kHtml ? "--html " : "") + "--xpath 'string(" + expression + ")'";
    std::string text = Run(arguments, document, false).output;
    // Takes off the one newline that xmllint prints after the result.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}
