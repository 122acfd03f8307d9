// Build-time compiler of the text catalogue: reads one JSON file per language (the first one, English,
// defines the key list) and writes C++ tables of UTF-16 literals for the application library.
//
//   l10n_catalogue --out DIR --site HOST [--strict] en.json xx.json ...
//
// A file holds one member per key. A text key's value is a non-empty string; "{site}" in it stands for
// the service web site's host name, filled in here; a text whose English text names the site must name
// it too. A formatting operation's value is a template whose "{parameter}" marks take the operation's
// arguments; channelsCount is an object of plural forms (zero, one, two, few, many, other; other is
// required), each of which shows {count}, except a zero, one or two form that stands for that one
// number alone in its language and may spell it out. The build fails on an unknown key, an empty text,
// an unknown mark, a mark left out or a malformed value in any language, and on a missing key in
// English; a key missing in another language fails only with --strict and otherwise takes the English
// text.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

struct OperationSpec {
    std::string name;
    std::vector<std::string> parameters;
    bool plural;
};

// The formatting operations, their parameters in call order. AppLocalizations passes its arguments
// in this order; the generated Operation enum follows this list.
const std::vector<OperationSpec> kOperations = {
    {"aboutVersion", {"version"}, false},
    {"channelsCount", {"count"}, true},
    {"cloudImportItems", {"count"}, false},
    {"cloudImportProgress", {"name", "index", "total"}, false},
    {"episodeLabel", {"season", "episode"}, false},
    {"pairValid", {"remaining"}, false},
    {"resumeQuestionBody", {"position"}, false},
    {"seasonLabel", {"season"}, false},
    {"updateBody", {"version"}, false},
};

const std::vector<std::string> kCategories = {"zero", "one", "two", "few", "many", "other"};

// The plural choice takes an exact 0, 1 or 2 form first, then the form of the number's CLDR category.
// A zero, one or two form may therefore leave out the count, except where its category also holds
// other whole numbers: French "one" holds 0 and 1, Icelandic "one" 1, 21, 31, 101 …
bool formMayOmitCount(const std::string& language, const std::string& category)
{
    if (category != "zero" && category != "one" && category != "two")
        return false;
    return !(category == "one" && (language == "fr" || language == "is"));
}

const std::set<std::string> kCppKeywords = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum", "explicit",
    "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline", "int", "long",
    "mutable", "namespace", "new", "noexcept", "not", "nullptr", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static", "struct",
    "switch", "template", "this", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "while", "xor"};

struct Failure {
    std::string message;
};

[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

// A template cut into literal pieces and argument marks.
struct Piece {
    int argument = -1;  // index into the operation's parameters; -1 for a literal
    std::u16string text;
};
using Form = std::vector<Piece>;

std::u16string toUtf16(const std::string& utf8, const std::string& where)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp = 0;
        int extra = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            extra = 1;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            extra = 2;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            extra = 3;
        } else {
            fail(where + ": invalid UTF-8");
        }
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= utf8.size())
                fail(where + ": truncated UTF-8");
            const auto cc = static_cast<unsigned char>(utf8[i + k]);
            if ((cc & 0xC0) != 0x80)
                fail(where + ": invalid UTF-8");
            cp = (cp << 6) | (cc & 0x3F);
        }
        i += extra + 1;
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0))
            fail(where + ": control character in text");
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Cuts "{name}" marks out of a text. Every mark must be one of `allowed`; a lone brace is an error.
Form parseTemplate(const std::string& text, const std::vector<std::string>& allowed, const std::string& where)
{
    Form form;
    std::string literal;
    auto flush = [&] {
        if (!literal.empty())
            form.push_back({-1, toUtf16(literal, where)});
        literal.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '}')
            fail(where + ": unmatched '}'");
        if (text[i] != '{') {
            literal.push_back(text[i]);
            continue;
        }
        const size_t close = text.find('}', i);
        if (close == std::string::npos)
            fail(where + ": unmatched '{'");
        const std::string mark = text.substr(i + 1, close - i - 1);
        const auto found = std::find(allowed.begin(), allowed.end(), mark);
        if (found == allowed.end())
            fail(where + ": unknown mark {" + mark + "}");
        flush();
        form.push_back({static_cast<int>(found - allowed.begin()), {}});
        i = close;
    }
    flush();
    return form;
}

std::set<int> argumentsOf(const Form& form)
{
    std::set<int> used;
    for (const auto& piece : form)
        if (piece.argument >= 0)
            used.insert(piece.argument);
    return used;
}

struct Operation {
    // For a plain operation only the "other" slot is filled.
    std::map<std::string, Form> forms;
};

struct Language {
    std::string code;
    std::vector<std::u16string> texts;       // by key index, English order
    std::vector<Operation> operations;       // by kOperations index
    size_t missing = 0;
};

const OperationSpec* operationNamed(const std::string& key)
{
    for (const auto& op : kOperations)
        if (op.name == key)
            return &op;
    return nullptr;
}

Operation readOperation(const OperationSpec& spec, const Json& value, const std::string& language,
                        const std::string& where)
{
    Operation op;
    if (spec.plural) {
        if (!value.is_object())
            fail(where + ": plural forms must be an object of categories");
        for (const auto& [category, form] : value.items()) {
            const std::string formWhere = where + "." + category;
            if (std::find(kCategories.begin(), kCategories.end(), category) == kCategories.end())
                fail(formWhere + ": unknown plural category");
            if (!form.is_string() || form.get<std::string>().empty())
                fail(formWhere + ": a form must be a non-empty text");
            op.forms[category] = parseTemplate(form.get<std::string>(), spec.parameters, formWhere);
            if (argumentsOf(op.forms[category]).size() != spec.parameters.size() &&
                !formMayOmitCount(language, category))
                fail(formWhere + ": the form must show {" + spec.parameters.front() + "}");
        }
        if (!op.forms.count("other"))
            fail(where + ": the other form is required");
    } else {
        if (!value.is_string() || value.get<std::string>().empty())
            fail(where + ": must be a non-empty text");
        Form form = parseTemplate(value.get<std::string>(), spec.parameters, where);
        if (argumentsOf(form).size() != spec.parameters.size())
            fail(where + ": every parameter must appear in the text");
        op.forms["other"] = std::move(form);
    }
    return op;
}

Json readJson(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        fail(path.string() + ": cannot be read");
    try {
        return Json::parse(in);
    } catch (const std::exception& e) {
        fail(path.string() + ": " + e.what());
    }
}

std::string cppString(const std::u16string& text)
{
    std::string out = "u\"";
    char buffer[16];
    for (const char16_t c : text) {
        if (c == u'"' || c == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c >= 0x20 && c < 0x7F && c != u'?') {
            out.push_back(static_cast<char>(c));
        } else {
            // Surrogates cannot be written as universal character names; hex escapes take any code unit.
            std::snprintf(buffer, sizeof buffer, "\\x%04X\" u\"", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    out += "\"";
    return out;
}

std::string viewOf(const std::u16string& text)
{
    return "QStringView(" + cppString(text) + ", " + std::to_string(text.size()) + ")";
}

std::string identifierOf(const std::string& key)
{
    return kCppKeywords.count(key) ? key + "_" : key;
}

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        fail(path.string() + ": cannot be written");
}

int run(int argc, char** argv)
{
    std::filesystem::path outDir;
    std::string site;
    bool strict = false;
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else if (arg == "--site" && i + 1 < argc)
            site = argv[++i];
        else if (arg == "--strict")
            strict = true;
        else
            files.emplace_back(arg);
    }
    if (outDir.empty() || site.empty() || files.empty())
        fail("usage: l10n_catalogue --out DIR --site HOST [--strict] en.json xx.json ...");
    if (site.find_first_of("{}") != std::string::npos)
        fail("--site: the host name may not contain braces");
    if (files.front().stem() != "en")
        fail("the first catalogue must be en.json, the base language");

    // English defines the keys.
    const Json english = readJson(files.front());
    if (!english.is_object())
        fail(files.front().string() + ": must be an object of keys");
    std::vector<std::string> textKeys;
    for (const auto& [key, value] : english.items())
        if (!operationNamed(key))
            textKeys.push_back(key);
    for (const auto& op : kOperations)
        if (!english.contains(op.name))
            fail(files.front().string() + ": lacks the operation " + op.name);

    const std::vector<std::string> siteMark = {"site"};
    auto namesSite = [&](const std::string& text) {
        return text.find("{site}") != std::string::npos;
    };
    auto readText = [&](const Json& value, const std::string& key, const std::string& where) {
        if (!value.is_string() || value.get<std::string>().empty())
            fail(where + ": must be a non-empty text");
        const std::string source = value.get<std::string>();
        std::u16string text;
        for (const auto& piece : parseTemplate(source, siteMark, where))
            text += piece.argument < 0 ? piece.text : toUtf16(site, where);
        if (english[key].is_string() && namesSite(english[key].get<std::string>()) && !namesSite(source))
            fail(where + ": the text must name {site} as the English one does");
        return text;
    };

    std::vector<Language> languages;
    std::set<std::string> codes;
    for (const auto& file : files) {
        Language lang;
        lang.code = file.stem().string();
        if (!codes.insert(lang.code).second)
            fail(file.string() + ": language given twice");
        const Json doc = languages.empty() ? english : readJson(file);
        if (!doc.is_object())
            fail(file.string() + ": must be an object of keys");
        for (const auto& [key, value] : doc.items())
            if (!english.contains(key))
                fail(file.string() + ": unknown key " + key);
        const Language* base = languages.empty() ? nullptr : &languages.front();
        for (size_t k = 0; k < textKeys.size(); ++k) {
            const std::string& key = textKeys[k];
            const std::string where = file.string() + ": " + key;
            if (doc.contains(key)) {
                lang.texts.push_back(readText(doc[key], key, where));
            } else if (strict || !base) {
                fail(where + ": missing");
            } else {
                lang.texts.push_back(base->texts[k]);
                ++lang.missing;
            }
        }
        for (size_t o = 0; o < kOperations.size(); ++o) {
            const auto& spec = kOperations[o];
            const std::string where = file.string() + ": " + spec.name;
            if (doc.contains(spec.name)) {
                lang.operations.push_back(readOperation(spec, doc[spec.name], lang.code, where));
            } else if (strict || !base) {
                fail(where + ": missing");
            } else {
                lang.operations.push_back(base->operations[o]);
                ++lang.missing;
            }
        }
        if (lang.missing)
            std::cout << "l10n: " << lang.code << " lacks " << lang.missing << " of "
                      << textKeys.size() + kOperations.size() << " keys; English stands in\n";
        languages.push_back(std::move(lang));
    }

    // The header: key enum, key list macro, operation enum.
    std::ostringstream h;
    h << "// Generated by l10n_catalogue from src/l10n/texts/*.json. Do not edit.\n#pragma once\n\n"
         "#include <QStringView>\n\nnamespace nuvaro::l10n {\n\n"
         "enum class TextKey : unsigned short {\n";
    for (const auto& key : textKeys)
        h << "    " << identifierOf(key) << ",\n";
    h << "};\n\ninline constexpr int textKeyCount = " << textKeys.size() << ";\n\n"
         "enum class Operation : unsigned short {\n";
    for (const auto& op : kOperations)
        h << "    " << op.name << ",\n";
    h << "};\n\ninline constexpr int operationCount = " << kOperations.size() << ";\n"
         "inline constexpr int languageCount = " << languages.size() << ";\n\n"
         "// X(identifier) for every text key, in catalogue order.\n#define NUVARO_L10N_TEXT_KEYS(X)";
    for (const auto& key : textKeys)
        h << " \\\n    X(" << identifierOf(key) << ")";
    h << "\n\n}  // namespace nuvaro::l10n\n";

    // The source: texts, forms, key names.
    std::ostringstream s;
    s << "// Generated by l10n_catalogue from src/l10n/texts/*.json. Do not edit.\n"
         "#include \"l10n/catalogue.h\"\n\nnamespace nuvaro::l10n {\nnamespace {\n\n";
    for (const auto& lang : languages) {
        s << "constexpr QStringView texts_" << lang.code << "[] = {\n";
        for (const auto& text : lang.texts)
            s << "    " << viewOf(text) << ",\n";
        s << "};\n\n";
        for (size_t o = 0; o < kOperations.size(); ++o) {
            for (const auto& [category, form] : lang.operations[o].forms) {
                s << "constexpr FormPiece form_" << lang.code << "_" << kOperations[o].name << "_" << category
                  << "[] = {";
                for (const auto& piece : form)
                    s << "{" << piece.argument << ", " << (piece.argument < 0 ? viewOf(piece.text) : "QStringView()")
                      << "}, ";
                s << "};\n";
            }
        }
        s << "constexpr Form forms_" << lang.code << "[] = {\n";
        for (size_t o = 0; o < kOperations.size(); ++o) {
            s << "    ";
            for (const auto& category : kCategories) {
                const auto found = lang.operations[o].forms.find(category);
                if (found == lang.operations[o].forms.end())
                    s << "{nullptr, 0}, ";
                else
                    s << "{form_" << lang.code << "_" << kOperations[o].name << "_" << category << ", "
                      << found->second.size() << "}, ";
            }
            s << "\n";
        }
        s << "};\n\n";
    }
    s << "constexpr LanguageCatalogue catalogues[] = {\n";
    for (const auto& lang : languages)
        s << "    {u\"" << lang.code << "\", texts_" << lang.code << ", forms_" << lang.code << "},\n";
    s << "};\n\n";

    std::vector<std::pair<std::string, size_t>> sorted;
    for (size_t k = 0; k < textKeys.size(); ++k)
        sorted.emplace_back(textKeys[k], k);
    std::sort(sorted.begin(), sorted.end());
    s << "constexpr KeyName names[] = {\n";
    for (size_t k = 0; k < textKeys.size(); ++k)
        s << "    {u\"" << textKeys[k] << "\", TextKey::" << identifierOf(textKeys[k]) << "},\n";
    s << "};\n\nconstexpr KeyName sortedNames[] = {\n";
    for (const auto& [key, index] : sorted)
        s << "    {u\"" << key << "\", TextKey::" << identifierOf(key) << "},\n";
    s << "};\n\n}  // namespace\n\n"
         "std::span<const LanguageCatalogue> allCatalogues() { return catalogues; }\n"
         "std::span<const KeyName> keyNamesInOrder() { return names; }\n"
         "std::span<const KeyName> keyNamesSorted() { return sortedNames; }\n"
         "QStringView serviceSite() { return " << viewOf(toUtf16(site, "--site")) << "; }\n\n"
         "}  // namespace nuvaro::l10n\n";

    std::filesystem::create_directories(outDir);
    writeFile(outDir / "catalogue_data.h", h.str());
    writeFile(outDir / "catalogue_data.cpp", s.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (const Failure& failure) {
        std::cerr << "l10n_catalogue: " << failure.message << "\n";
        return 1;
    }
}
