/*
 * Lets a test read what the process writes to standard output. The constructor redirects the
 * descriptor itself, so direct write calls are captured as well as stdio. finish or finishText
 * restores it and reads the file, which the destructor removes.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tarnvale::test {

// Points file descriptor 1 at a temporary file until finish(), which returns the lines written.
class StdoutCapture {
  public:
    StdoutCapture() {
        // Text still buffered from before must go to the old target, not into the capture.
        std::fflush(stdout);
        char path[] = "/tmp/tarnvale_capture_XXXXXX";
        const int fd = ::mkstemp(path);
        path_ = path;
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    ~StdoutCapture() {
        // Restores standard output even when the test never called finish.
        finish();
        ::unlink(path_.c_str());
    }
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written, as one text.
    std::string finishText() {
        // Restores only once; later calls just read the file again.
        if (saved_ >= 0) {
            // Must precede the restore, or buffered text would miss the file.
            std::fflush(stdout);
            ::dup2(saved_, STDOUT_FILENO);
            ::close(saved_);
            saved_ = -1;
        }
        std::ifstream in(path_, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The lines written.
    std::vector<std::string> finish() {
        std::istringstream in(finishText());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

  private:
    std::string path_;
    int saved_ = -1;
};

}  // namespace tarnvale::test
