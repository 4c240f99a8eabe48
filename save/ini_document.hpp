// One INI text in parsed form, and its text. The save store keeps the save file as one of these.
//
// Text form: "[section]" headers and "key=value" lines. What this writes: a real bare in its
// shortest exact form, a string in double quotes with \" \\ \r \n escaped. What it reads, so
// that files from other INI writers and from hand editing read as they say: a real bare or in
// double quotes, with or without a fraction ("211.000000", 211, 211.0, 2.11e2); a string in
// double quotes or bare (blanks and tabs at its ends dropped), where a bare text that is a
// number reads as that number only and an empty bare text as nothing. A value that is neither
// for the type asked for (a real key holding abc, a quoted string with a stray quote), or a
// non-finite number, reads as the default. Nothing in a text can crash or hang the reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantor {

// One INI text in parsed form: sections and keys in the order they first appeared, each name
// case-sensitive, looked up by hash without allocating. The reader is total: any byte string
// parses, in time linear in its length whatever names it holds: the names' hash (SipHash-1-3)
// is keyed with a secret drawn once per process, so no file can be made whose names crowd
// into one run of the index. Lines end in CR LF, LF or CR; a leading UTF-8 byte order
// mark is skipped; blanks and tabs around names and values are dropped. Lines that are neither
// a "[name]" header nor a "key=value" line with a non-empty key (comments, junk, a header
// missing its "]") are ignored and change nothing; keys before the first header belong to the
// nameless section, written back as "[]". A repeated header continues its section; a repeated
// key keeps its first place and its last value. A value keeps the bytes it was read with until
// it is set again, so a save leaves every value it did not set as it found it.
//
// A long file costs what it must: a parse keeps the text (one copy, shared by the document's
// copies, never changed) and finds where each section's lines are; a section's keys are read
// into entries at the first look into that section. So a launch that reads a few keys of
// "save1" never parses a log of 100,000 days.
//
// A document is a plain value: copies and moves are independent of the original. Reads read a
// section in at their first look and serialize() brings the kept texts up to date, so one
// document is not used from two threads at once.
//
// Saving a large log touches little of it: each section keeps the text it last serialised to,
// and a set only marks its section for rewriting when it changes a key already there (a new
// key is appended to the section's text), so logging a day serialises just the lines it adds.
class IniDocument {
  public:
    // A file with more sections and keys than this together parses as empty, as a file too
    // large to read does, and the next close replaces it, so a hostile file cannot exhaust
    // memory. Keeping only the first entries would not do: what the app writes would land
    // beyond the limit and be lost at the next launch. The app's own file holds two keys per
    // logged day.
    static constexpr std::size_t kMaxParsedEntries = std::size_t{1} << 18;

    static IniDocument parse(std::string_view text);
    // The same, keeping `text` itself rather than a copy of it.
    static IniDocument parse(std::string&& text);
    static IniDocument parse(const char* text) { return parse(std::string_view(text)); }
    // The whole text, LF line ends; parse(serialize()) holds the same entries.
    std::string serialize() const;

    // The value read as that type, or null when the section or the key is missing or its text
    // does not read as that type. A real set to NaN or infinity is returned as it is (its text
    // reads back as no real).
    const double* findReal(std::string_view section, std::string_view key) const;
    const std::string* findString(std::string_view section, std::string_view key) const;
    // Whether the key is there, whatever its value reads as.
    bool contains(std::string_view section, std::string_view key) const;
    // How many keys the section holds (0 when it is missing).
    std::size_t keyCount(std::string_view section) const;
    // Every key of `section` in the order it first appeared, with what findString and findReal
    // give for it (null where they give null): for readers of a whole section, who then look up
    // no key on their own.
    using EntryVisitor =
        std::function<void(std::string_view key, const std::string* text, const double* real)>;
    void visitSection(std::string_view section, const EntryVisitor& visit) const;

    // Sets a value, creating section and key at the end as needed. False, and nothing changes,
    // when a name cannot be written so that it reads back (see the isStorable functions).
    bool setReal(std::string_view section, std::string_view key, double value);
    bool setString(std::string_view section, std::string_view key, std::string_view value);

    void clear();
    bool empty() const { return sections_.empty(); }
    // The parse came back empty because the text holds more than kMaxParsedEntries.
    bool tooLarge() const { return tooLarge_; }
    // The text this was parsed from, as it was given (empty for a document made otherwise).
    const std::string& sourceText() const;

    // A section name holds no CR, LF or "]" and has no blank or tab at either end (it may be
    // empty). A key is not empty, holds no CR, LF or "=", has no blank or tab at either end and
    // does not start with "[", ";" or "#".
    static bool isStorableSection(std::string_view name);
    static bool isStorableKey(std::string_view name);

    // How many slots of a name index this thread has looked at so far, in every lookup, insert
    // and growth: the work that names crowding into one run of an index would make quadratic.
    // For tests and benchmarks.
    static std::uint64_t indexProbes();

  private:
    static constexpr std::uint32_t kAbsent = UINT32_MAX;

    // Positions of names in a vector, found by the name's keyed hash with open addressing
    // (linear probing). It holds
    // positions and hashes only, never addresses, so it stays right when its owner is copied or
    // moved; the names themselves are looked at through the owner's vector.
    class NameIndex {
      public:
        static std::uint32_t hashOf(std::string_view name);
        // The position whose name (nameAt(position)) equals `name`, or kAbsent.
        template <typename NameAt>
        std::uint32_t find(std::string_view name, std::uint32_t hash, const NameAt& nameAt) const;
        // Adds a position for a name not yet in the index.
        void insert(std::uint32_t hash, std::uint32_t position);
        void clear();

      private:
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t position = kAbsent;  // kAbsent: an empty slot
        };
        void grow();
        std::vector<Slot> slots_;  // a power of two in size, at most half full
        std::size_t used_ = 0;
    };

    // A value as its text reads. `stored` is what is written after "=": the bytes read from a
    // file, or the canonical form of the value last set.
    struct Value {
        std::string stored;
        std::string decoded;  // the string a quoted `stored` holds
        double real = 0;
        bool isReal = false;    // `real` is what the text reads as
        bool isString = false;  // the text reads as a string: `decoded` if quoted, else `stored`
        bool quoted = false;
    };
    struct Entry {
        std::string key;
        Value value;
    };
    // Where lines of the parsed text lie, in bytes.
    struct Span {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    struct Section {
        std::string name;
        // Read in at the first look (readIn()), from the spans of the text still to read.
        mutable std::vector<Entry> entries;
        mutable NameIndex index;           // key -> position in entries
        mutable std::vector<Span> unread;  // the lines after each of its headers, in order
        // The serialised header and first `serialised` entries: serialize() appends the rest.
        mutable std::string text;
        mutable std::size_t serialised = 0;
    };

    static Value readStored(std::string_view stored);
    // Reads the section's unread lines into its entries, adding what it adds to `*entries`
    // when given. False once `*entries` passed kMaxParsedEntries.
    bool readIn(const Section& section, std::size_t* entries = nullptr) const;
    // Reads one "key=value" line of `section` (any other line changes nothing).
    bool readLine(const Section& section, std::string_view line, std::size_t* entries) const;
    std::uint32_t findSection(std::string_view name, std::uint32_t hash) const;
    // The position of the section named so, created at the end when missing.
    std::uint32_t sectionAt(std::string_view name, std::uint32_t hash);
    Section& sectionFor(std::string_view name);
    // The entry of `key`, created at the end of `section` when missing. An existing entry is
    // about to change: when its line is already in the section's serialised text, that text is
    // dropped and made again at the next serialize().
    Value& valueFor(Section& section, std::string_view key);
    const Value* find(std::string_view section, std::string_view key) const;
    static void serialiseRest(const Section& section);

    std::vector<Section> sections_;
    NameIndex index_;                            // section name -> position in sections_
    std::shared_ptr<const std::string> source_;  // the parsed text, which unread spans are in
    bool tooLarge_ = false;
};

}  // namespace vantor
