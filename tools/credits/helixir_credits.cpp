// Compiles the game's two data files from plain text and checks them against it.
//
//   helixir_credits SOURCE CRD                 credits pages, one per line -> credits.crd
//   helixir_credits --check SOURCE CRD         decodes CRD and compares it with SOURCE
//   helixir_credits --scores SOURCE FILE       "NAME SCORE" per line, ten lines -> scores.txt
//   helixir_credits --check-scores SOURCE FILE loads FILE as a score table and compares
//   helixir_credits --print-scores FILE        prints a score table as "NAME SCORE" lines
//
// Every line is scrambled with a seed byte taken from the clock, so the files differ from run to
// run; the checks therefore compare what the files decode to, not their bytes.
#include "core/data/CreditsPages.h"
#include "core/data/ScoreFile.h"
#include "core/data/TextLines.h"
#include "core/data/TextScrambler.h"

#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace
{

int usage()
{
    std::cerr << "usage: helixir_credits SOURCE CRD\n"
                 "       helixir_credits --check SOURCE CRD\n"
                 "       helixir_credits --scores SOURCE FILE\n"
                 "       helixir_credits --check-scores SOURCE FILE\n"
                 "       helixir_credits --print-scores FILE\n";
    return 2;
}

// The lines of a plain-text source; a final "\n" ends the last line rather than adding one.
bool readSource(const std::string& path, std::vector<std::string>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << path << ": cannot be opened\n";
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// Pages are shown exactly as written, in the font's Latin-1: only printable ASCII is allowed,
// which also keeps every scrambled byte clear of 0 and "\n".
bool readPages(const std::string& path, std::vector<std::string>& pages)
{
    if (!readSource(path, pages)) {
        return false;
    }
    if (pages.empty()) {
        std::cerr << path << ": no pages\n";
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string& page = pages[i];
        for (const char ch : page) {
            const unsigned c = static_cast<unsigned char>(ch);
            if (c < 32 || c > 126) {
                std::cerr << path << ":" << i + 1 << ": byte " << c << " is not printable ASCII\n";
                ok = false;
                break;
            }
        }
        if (page.size() > CREDITS_MAX_PAGE_LENGTH) {
            std::cerr << path << ":" << i + 1 << ": page of " << page.size() << " characters, at most "
                      << CREDITS_MAX_PAGE_LENGTH << " fit left of the static\n";
            ok = false;
        }
    }
    if (pages.size() > CREDITS_MAX_PAGES) {
        std::cerr << path << ": " << pages.size() << " pages, the game shows at most " << CREDITS_MAX_PAGES
                  << "\n";
        ok = false;
    }
    return ok;
}

bool readScores(const std::string& path, ScoreFile& table)
{
    std::vector<std::string> entries;
    if (!readSource(path, entries)) {
        return false;
    }
    if (entries.size() != ScoreFile::SCORE_COUNT) {
        std::cerr << path << ": " << entries.size() << " entries, expected " << ScoreFile::SCORE_COUNT
                  << "\n";
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::istringstream line(entries[i]);
        std::string name;
        std::uint64_t score = 0;
        std::string rest;
        const bool nameOk = (line >> name) && name.size() == 3 &&
                            name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
        if (!nameOk || !(line >> score) || score > UINT32_MAX || (line >> rest)) {
            std::cerr << path << ":" << i + 1 << ": expected three capitals and a score\n";
            return false;
        }
        if (i > 0 && score > table.scores[i - 1]) {
            std::cerr << path << ":" << i + 1 << ": scores must not rise\n";
            return false;
        }
        table.names[i] = name;
        table.scores[i] = static_cast<std::uint32_t>(score);
    }
    return true;
}

int compileCredits(const std::string& source, const std::string& target)
{
    std::vector<std::string> pages;
    if (!readPages(source, pages)) {
        return 1;
    }
    TextScrambler scrambler;
    TextLines lines;
    for (const std::string& page : pages) {
        lines.append(scrambler.encode(page));
    }
    if (!lines.save(target)) {
        std::cerr << "Error saving file " << target << "\n";
        return 1;
    }
    std::cout << target << ": " << pages.size() << " pages\n";
    return 0;
}

int checkCredits(const std::string& source, const std::string& crd)
{
    std::vector<std::string> pages;
    if (!readPages(source, pages)) {
        return 1;
    }
    TextLines lines;
    if (!lines.load(crd)) {
        std::cerr << "Error loading file " << crd << "\n";
        return 1;
    }
    TextScrambler scrambler;
    if (lines.lineCount() != pages.size()) {
        std::cerr << crd << ": " << lines.lineCount() << " pages, " << source << " has " << pages.size()
                  << "; run: helixir_credits " << source << " " << crd << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::string page = scrambler.decode(lines.lineAt(i));
        if (page != pages[i]) {
            std::cerr << crd << ": page " << i + 1 << " reads \"" << page << "\", " << source << " has \""
                      << pages[i] << "\"; run: helixir_credits " << source << " " << crd << "\n";
            return 1;
        }
    }
    std::cout << crd << " matches " << source << " (" << pages.size() << " pages)\n";
    return 0;
}

int compileScores(const std::string& source, const std::string& target)
{
    ScoreFile table;
    if (!readScores(source, table)) {
        return 1;
    }
    if (!table.save(target)) {
        std::cerr << "Error saving file " << target << "\n";
        return 1;
    }
    std::cout << target << ": " << ScoreFile::SCORE_COUNT << " entries\n";
    return 0;
}

int checkScores(const std::string& source, const std::string& file)
{
    ScoreFile wanted;
    if (!readScores(source, wanted)) {
        return 1;
    }
    ScoreFile table;
    if (!table.load(file)) {
        std::cerr << "Error loading file " << file << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        if (table.names[i] != wanted.names[i] || table.scores[i] != wanted.scores[i]) {
            std::cerr << file << ": rank " << i + 1 << " reads " << table.names[i] << " " << table.scores[i]
                      << ", " << source << " has " << wanted.names[i] << " " << wanted.scores[i]
                      << "; run: helixir_credits --scores " << source << " " << file << "\n";
            return 1;
        }
    }
    std::cout << file << " matches " << source << "\n";
    return 0;
}

// Prints a score table as "NAME SCORE" lines, the form --scores reads.
int printScores(const std::string& file)
{
    ScoreFile table;
    if (!table.load(file)) {
        std::cerr << "Error loading file " << file << "\n";
        return 1;
    }
    for (std::size_t i = 0; i < ScoreFile::SCORE_COUNT; ++i) {
        std::cout << table.names[i] << " " << table.scores[i] << "\n";
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0][0] != '-') {
        return compileCredits(args[0], args[1]);
    }
    if (args.size() == 2 && args[0] == "--print-scores") {
        return printScores(args[1]);
    }
    if (args.size() != 3) {
        return usage();
    }
    if (args[0] == "--check") {
        return checkCredits(args[1], args[2]);
    }
    if (args[0] == "--scores") {
        return compileScores(args[1], args[2]);
    }
    if (args[0] == "--check-scores") {
        return checkScores(args[1], args[2]);
    }
    return usage();
}
