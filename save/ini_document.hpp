// One INI text in parsed form, and its text. The save store keeps the save file as one of these.
//
// Text form: "[section]" headers and "key=value" lines. A real is stored bare in its shortest
// exact form, a string in double quotes with \" \\ \r \n escaped. A read asks for one type; a
// value of the other type, a malformed line or a non-finite number reads as the default.
// Nothing in a text can crash or hang the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vantor {

// One INI text in parsed form: sections and keys in the order they first appeared, each name
// case-sensitive, looked up by hash without allocating. The reader is total: any byte string
// parses, in time linear in its length. Lines end in CR LF, LF or CR; a leading UTF-8 byte order
// mark is skipped; blanks and tabs around names and values are dropped. Lines that are neither
// a "[name]" header nor a "key=value" line with a non-empty key (comments, junk, a header
// missing its "]") are ignored and change nothing; keys before the first header belong to the
// nameless section, written back as "[]". A repeated header continues its section; a repeated
// key keeps its first place and its last value. A value that is neither a finite real nor a
// well-formed quoted string is kept verbatim, reads as the default for both types and is
// written back as it was.
class IniDocument {
  public:
    // A file with more sections and keys than this together parses as empty, as a file too
    // large to read does, and the next close replaces it, so a hostile file cannot exhaust
    // memory. Keeping only the first entries would not do: what the app writes would land
    // beyond the limit and be lost at the next launch. The app's own file holds two keys per
    // logged day.
    static constexpr std::size_t kMaxParsedEntries = std::size_t{1} << 18;

    IniDocument() = default;
    IniDocument(IniDocument&&) = default;
    IniDocument& operator=(IniDocument&&) = default;
    // Entries are referenced by address from the order lists, so a copy would dangle.
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    static IniDocument parse(std::string_view text);
    // The whole text, LF line ends; parse(serialize()) holds the same entries.
    std::string serialize() const;

    // The stored value of that type, or null when the section, the key or a value of that type
    // is missing. A real written as NaN or infinity is returned as it is.
    const double* findReal(std::string_view section, std::string_view key) const;
    const std::string* findString(std::string_view section, std::string_view key) const;

    // Sets a value, creating section and key at the end as needed. False, and nothing changes,
    // when a name cannot be written so that it reads back (see the isStorable functions).
    bool setReal(std::string_view section, std::string_view key, double value);
    bool setString(std::string_view section, std::string_view key, std::string_view value);

    void clear();
    bool empty() const { return sections_.empty(); }

    // A section name holds no CR, LF or "]" and has no blank or tab at either end (it may be
    // empty). A key is not empty, holds no CR, LF or "=", has no blank or tab at either end and
    // does not start with "[", ";" or "#".
    static bool isStorableSection(std::string_view name);
    static bool isStorableKey(std::string_view name);

  private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    template <typename T>
    using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    struct Value {
        enum class Kind : std::uint8_t { Real, String, Verbatim };
        Kind kind = Kind::Verbatim;
        double real = 0;
        std::string text;  // the decoded string, or the verbatim text
    };
    struct Section {
        NameMap<Value> values;
        // Node addresses of an unordered_map survive rehashing and moves.
        std::vector<const NameMap<Value>::value_type*> order;
    };

    Section* sectionFor(std::string_view name);
    Value* valueFor(Section& section, std::string_view key);
    const Value* find(std::string_view section, std::string_view key) const;

    NameMap<Section> sections_;
    std::vector<const NameMap<Section>::value_type*> order_;
};

}  // namespace vantor
