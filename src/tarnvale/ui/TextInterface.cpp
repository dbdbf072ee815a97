/*
 * Turns the bytes of a descriptor into command lines on a separate thread. The loop in run asks
 * getOneLineOfInput for a line, which draws bytes from nextChar and its read buffer; a finished
 * line goes to processCommand, and with none ready the loop waits in poll. The end of input does
 * not leave the loop: only a false from processCommand leads on to outro and the exit handler.
 */
#include "tarnvale/ui/TextInterface.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <exception>

#include "tarnvale/engine/Engine.h"
#include "tarnvale/utils/Output.h"

namespace tarnvale {

TextInterface::TextInterface(Engine& engine, Output& out, int inputFd)
    : engine(engine), out(out), inputFd(inputFd), exitHandler(&Output::exitProcess) {
    engine.registerUI(*this);
}

TextInterface::~TextInterface() {
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
}

void TextInterface::start() {
    thread = std::thread(&TextInterface::run, this);
}

void TextInterface::join() {
    if (thread.joinable()) thread.join();
}

void TextInterface::run() {
    try {
        intro();
    } catch (const std::exception& e) {
        out.println(std::string("error: ") + e.what());
    }
    for (;;) {
        if (const std::optional<std::string> line = getOneLineOfInput()) {
            bool goOn = true;
            // A command that throws leaves goOn true, so its error is printed and the loop carries
            // on with the next line.
            try {
                goOn = processCommand(*line);
            } catch (const std::exception& e) {
                out.println(std::string("error: ") + e.what());
            } catch (...) {
                out.println("error: unknown error");
            }
            if (!goOn) break;
            continue;  // lines that came together are handled back to back
        }
        if (inputEnded) {
            if (!endHandled) {
                endHandled = true;
                endOfInput();
            }
            // A closed input is always ready: poll it every 100 ms, not in a busy loop.
            std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MILLIS));
        } else if (!waitForInput(POLL_MILLIS)) {
            out.println("text interface thread has insomnia");
        }
    }
    try {
        outro();
    } catch (const std::exception& e) {
        out.println(std::string("error: ") + e.what());
    }
    // The default handler does not return; with a replaced one that does, run ends here and join
    // can finish.
    exitHandler(0);
}

void TextInterface::endOfInput() {
    try {
        engine.disablePondering();
        engine.setPonder(false);
    } catch (const std::exception& e) {
        out.println(std::string("error: ") + e.what());
    }
}

bool TextInterface::waitForInput(int millis) {
    pollfd p{inputFd, POLLIN, 0};
    // A timeout and poll errors other than EINTR count as a completed wait.
    return ::poll(&p, 1, millis) >= 0 || errno != EINTR;
}

int TextInterface::nextChar() {
    // Without the cast a byte such as 0xFF could turn negative where char is signed and pass for
    // one of the negative return codes.
    if (readPos < readEnd) return static_cast<unsigned char>(readBuffer[readPos++]);
    pollfd p{inputFd, POLLIN, 0};
    int ready;
    do {
        // The zero timeout only asks whether input is ready, so the read below is not reached
        // while there is nothing to read.
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return -1;
    ssize_t n;
    do {
        n = ::read(inputFd, readBuffer, sizeof readBuffer);
    } while (n < 0 && errno == EINTR);
    // A non-blocking descriptor may have nothing left despite poll; that is not the end of input.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
    // Zero bytes mean end of file, and other read errors are treated the same way.
    if (n <= 0) {
        inputEnded = true;
        return -2;
    }
    readPos = 0;
    readEnd = static_cast<size_t>(n);
    return static_cast<unsigned char>(readBuffer[readPos++]);
}

std::optional<std::string> TextInterface::getOneLineOfInput() {
    for (;;) {
        const int c = nextChar();
        if (c < 0) return std::nullopt;  // nothing ready, or the end of input
        if (c == '\r' || c == '\n') {
            std::string line = std::move(lineBuffer);
            lineBuffer.clear();
            // Further line ends ready now are dropped; the next other character starts the
            // next line.
            for (;;) {
                // "a\r\nb" read in one go returns "a" and leaves "b" in lineBuffer. A '\n' that
                // arrives only after this loop has stopped yields an empty line on a later call.
                const int d = nextChar();
                if (d < 0) break;
                if (d != '\r' && d != '\n') {
                    lineBuffer += static_cast<char>(d);
                    break;
                }
            }
            return line;
        }
        lineBuffer += static_cast<char>(c);
    }
}

}  // namespace tarnvale
