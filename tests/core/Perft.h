/*
 * Walks the move tree on one Board and reads the expected counts to compare with. Perft keeps the
 * move lists of all levels in one buffer, each level writing behind its parent's list, so an
 * instance serves one walk at a time. The board is changed in place, each accepted move being
 * undone before the next is tried. readPerftFile turns a file into PerftCase values by way of
 * parsePerftLine.
 */
#pragma once

// Perft: the leaf count of the legal move tree, shared by the perft tests and the benchmark.

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarnvale/core/Board.h"
#include "tarnvale/core/Types.h"
#include "tarnvale/utils/Numbers.h"

namespace tarnvale::perft {

// Counts leaves with the generators the search uses: evasions in check, else captures and
// quiet moves; every move is made and taken back, and only moves doMove accepts count.
class Perft {
  public:
    // One list per level plus a spare: depth 5 reserves 6 * MAX_GENERATED_MOVES entries. The
    // recursion has no bounds check and relies on this size.
    explicit Perft(int maxDepth)
        : maxDepth(maxDepth), moves(static_cast<size_t>(maxDepth + 1) * MAX_GENERATED_MOVES) {}

    uint64_t count(Board& board, int depth) {
        check(depth);
        return depth == 0 ? 1 : countFrom(board, depth, moves.data());
    }

    // The leaf count below each root move, in generation order.
    std::vector<std::pair<Move, uint64_t>> divide(Board& board, int depth) {
        check(depth);
        std::vector<std::pair<Move, uint64_t>> result;
        if (depth == 0) return result;
        Move* list = moves.data();
        const int end = generate(board, list);
        for (int i = 0; i < end; ++i) {
            if (!board.doMove(list[i])) continue;
            // At depth 1 the move itself ends at a leaf; countFrom needs a depth of at least 1 and
            // would recurse past 0.
            result.emplace_back(list[i], depth == 1 ? 1 : countFrom(board, depth - 1, list + end));
            board.undoMove();
        }
        return result;
    }

  private:
    void check(int depth) const {
        if (depth < 0 || depth > maxDepth) throw std::out_of_range("perft depth out of range");
    }

    static int generate(const Board& board, Move* list) {
        if (board.isChecked()) return board.generateCheckEvasions(list, 0);
        // Captures fill the list from index 0, and their end index is where the quiet moves start.
        return board.generateNonCaptures(list, board.generateCaptures(list, 0));
    }

    static uint64_t countFrom(Board& board, int depth, Move* list) {
        const int end = generate(board, list);
        uint64_t nodes = 0;
        // The last level counts without another call, but must still make each move, since only
        // doMove tells whether it is accepted.
        if (depth == 1) {
            for (int i = 0; i < end; ++i) {
                if (board.doMove(list[i])) {
                    ++nodes;
                    board.undoMove();
                }
            }
            return nodes;
        }
        for (int i = 0; i < end; ++i) {
            if (board.doMove(list[i])) {
                nodes += countFrom(board, depth - 1, list + end);
                board.undoMove();
            }
        }
        return nodes;
    }

    int maxDepth;
    std::vector<Move> moves;
};

// One line of a perft file: "<FEN> ;D1 <count> ;D2 <count> ...".
struct PerftCase {
    std::string fen;
    std::vector<uint64_t> counts;  // counts[d - 1] is the count at depth d

    int maxDepth() const { return static_cast<int>(counts.size()); }
};

inline std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A carriage return is cut only at the end, where getline can leave it in files with CRLF line
    // ends.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

inline PerftCase parsePerftLine(std::string_view line) {
    PerftCase result;
    size_t semicolon = line.find(';');
    result.fen = std::string(trim(line.substr(0, semicolon)));
    while (semicolon != std::string_view::npos) {
        const size_t next = line.find(';', semicolon + 1);
        // For the last field next is npos, and substr cuts the oversized length at the end of the
        // line.
        const std::string_view field = trim(line.substr(semicolon + 1, next - semicolon - 1));
        const size_t blank = field.find(' ');
        if (field.size() < 2 || field[0] != 'D' || blank == std::string_view::npos)
            throw std::runtime_error("bad perft field '" + std::string(field) + "'");
        // For "D2 400" blank is 2, so the single character "2" is parsed as the depth.
        const int depth = Numbers::parseInt(field.substr(1, blank - 1));
        // Depths must run 1, 2, 3 without gaps, because counts stores them by position alone.
        if (depth != result.maxDepth() + 1)
            throw std::runtime_error("perft depths out of order in '" + std::string(line) + "'");
        result.counts.push_back(
            static_cast<uint64_t>(Numbers::parseLong(trim(field.substr(blank)))));
        semicolon = next;
    }
    return result;
}

inline std::vector<PerftCase> readPerftFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<PerftCase> cases;
    std::string line;
    while (std::getline(in, line)) {
        if (!trim(line).empty()) cases.push_back(parsePerftLine(line));
    }
    return cases;
}

}  // namespace tarnvale::perft
