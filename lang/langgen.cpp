// Builds the language file phrlang.lng from the per-language sources.
//
// Usage: quillet_langgen <output> <source>...
//
// A source is UTF-8 text, one entry per line:
//   # a comment                   (lines starting with "#", and empty lines, are skipped)
//   @name<TAB>English             the language's name in the list
//   @language<TAB>9               its primary language number
//   831<TAB>text                  text 831 of the language (1..9999)
// The texts may come in any order; a number given twice is an error.
//
// The output lists the languages in string 0 ("English|10000:9;...") and gives the
// language at position i the string numbers 10000 * (i + 1) + N, so that text N of a
// language is the string at its first number plus N. It is written beside its final
// name and renamed over it, so a failed run never leaves half a file.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kMaxText = 9999;
constexpr int kLanguageStride = 10000;

struct Language {
    std::string Name;
    int LangId = -1;
    std::map<int, std::string> Texts;
};

bool Fail(const std::string& where, const std::string& what)
{
    std::cerr << where << ": error: " << what << "\n";
    return false;
}

bool AllDigits(const std::string& s)
{
    if (s.empty() || s.size() > 9)
        return false;
    for (char c : s) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool ReadSource(const std::string& path, Language& lang)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Fail(path, "cannot open the language source");
    std::string line;
    int lineNo = 0;
    std::map<int, int> firstLine;
    bool ok = true;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string where = path + ":" + std::to_string(lineNo);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (line.empty() || line[0] == '#')
            continue;
        const auto tab = line.find('\t');
        if (tab == std::string::npos) {
            ok = Fail(where, "expected <number><TAB><text>");
            continue;
        }
        const std::string key = line.substr(0, tab);
        const std::string value = line.substr(tab + 1);
        if (key == "@name") {
            if (value.empty() || value.find_first_of("|:;") != std::string::npos)
                ok = Fail(where, "a language name must be non-empty and free of '|', ':' and ';'");
            lang.Name = value;
            continue;
        }
        if (key == "@language") {
            if (!AllDigits(value))
                ok = Fail(where, "the language number must be a decimal number");
            else
                lang.LangId = std::atoi(value.c_str());
            continue;
        }
        if (!AllDigits(key)) {
            ok = Fail(where, "'" + key + "' is not a text number");
            continue;
        }
        const int n = std::atoi(key.c_str());
        if (n < 1 || n > kMaxText) {
            ok = Fail(where, "text number " + key + " is outside 1.." + std::to_string(kMaxText));
            continue;
        }
        auto seen = firstLine.find(n);
        if (seen != firstLine.end()) {
            ok = Fail(where, "duplicate text number " + std::to_string(n) + " (first given on line "
                                 + std::to_string(seen->second) + ")");
            continue;
        }
        if (value.find('\n') != std::string::npos)
            ok = Fail(where, "a text must stay on one line (write #13 for a line break)");
        firstLine[n] = lineNo;
        lang.Texts[n] = value;
    }
    if (lang.Name.empty())
        ok = Fail(path, "missing '@name<TAB>...' line");
    if (lang.LangId < 0)
        ok = Fail(path, "missing '@language<TAB>...' line");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: quillet_langgen <output> <source>...\n";
        return 2;
    }
    const std::string output = argv[1];
    std::vector<Language> languages;
    bool ok = true;
    for (int i = 2; i < argc; ++i) {
        Language lang;
        if (!ReadSource(argv[i], lang))
            ok = false;
        languages.push_back(std::move(lang));
    }
    if (!ok)
        return 1;

    std::ostringstream out;
    std::string list;
    for (size_t i = 0; i < languages.size(); ++i)
        list += languages[i].Name + "|" + std::to_string(kLanguageStride * int(i + 1)) + ":"
            + std::to_string(languages[i].LangId) + ";";
    out << "0\t" << list << "\n";
    for (size_t i = 0; i < languages.size(); ++i) {
        const int first = kLanguageStride * int(i + 1);
        for (const auto& [n, text] : languages[i].Texts)
            out << first + n << "\t" << text << "\n";
    }

    const std::string temp = output + ".tmp";
    {
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f || !(f << out.str()) || !f.flush()) {
            std::remove(temp.c_str());
            std::cerr << output << ": error: cannot write the language file\n";
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::remove(temp.c_str());
        std::cerr << output << ": error: cannot replace the language file\n";
        return 1;
    }
    return 0;
}
