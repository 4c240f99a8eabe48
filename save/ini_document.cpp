/*
 * Keeps an INI text as sections of keys and values that can be looked up, changed and written out
 * again. Parsing normally finds just the headers and notes which stretches of the text belong to
 * each section; readIn turns those into entries when a section is first looked into, changed or
 * serialised. Sections and keys are found through a NameIndex, a hash table of positions under a
 * key chosen per process. Each value keeps its stored form beside what it decodes to, and each
 * section caches its written text, so that serialize redoes only what changed.
 */
#include "save/ini_document.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <exception>
#include <random>
#include <utility>

#include "base/quote.hpp"
#include "base/real_text.hpp"

namespace vantor {

// [SECTION] Text form

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool hasOuterBlank(std::string_view s) {
    return !s.empty() && (isBlank(s.front()) || isBlank(s.back()));
}

// The whole token must be a finite real; the reader ignores the locale and accepts no blanks,
// no "+" and no hexadecimal.
bool parseFiniteReal(std::string_view s, double& out) {
    // On failure `out` is left as it was, so callers must go by the result and not by the number.
    double value = 0;
    if (!base::parseReal(s, value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

// A name is storable when its header line would read back as the same name: "]" would end it early
// and outer blanks would be trimmed off. An empty name passes, as "[]" reads back as the nameless
// section.
bool IniDocument::isStorableSection(std::string_view name) {
    return name.find_first_of("\r\n]") == std::string_view::npos && !hasOuterBlank(name);
}

// Besides line breaks and outer blanks, "=" would cut the key short, and a leading "[", ";" or "#"
// would make readLine skip the whole line.
bool IniDocument::isStorableKey(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n=") == std::string_view::npos &&
           !hasOuterBlank(name) && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

// A quoted text is a string when it is well formed (no stray quote, no unknown escape), and a
// real as well when what it holds is one: many INI writers quote every value. A bare text that
// is a number is that number only (a real when it is finite); any other bare text but the empty
// one is a string as it stands.
IniDocument::Value IniDocument::readStored(std::string_view stored) {
    Value v;
    v.stored.assign(stored);
    if (!stored.empty() && stored.front() == '"') {
        if (base::unquote(stored, v.decoded)) {
            v.quoted = true;
            v.isString = true;
            v.isReal = parseFiniteReal(v.decoded, v.real);
        } else {
            v.decoded.clear();
        }
        return v;
    }
    double number = 0;
    if (base::parseReal(stored, number)) {
        v.isReal = std::isfinite(number);
        v.real = number;
    } else {
        v.isString = !stored.empty();
    }
    return v;
}

// [SECTION] Name index

namespace {

// SipHash-1-3 of `name` under a 128-bit key: a keyed hash made for tables whose names come from
// outside. Without the key no one can choose names that collide, as they can for std::hash,
// which is the same function in every process.
std::uint64_t rotl(std::uint64_t x, int b) {
    // `b` must lie between 1 and 63, because shifting a 64-bit value by 64 is undefined.
    return (x << b) | (x >> (64 - b));
}

struct SipState {
    std::uint64_t v0, v1, v2, v3;
    void round() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    }
    // The word goes into v3 before the round and into v0 after it; both halves are needed for the
    // hash to come out as SipHash.
    void absorb(std::uint64_t m) {
        v3 ^= m;
        round();
        v0 ^= m;
    }
};

std::uint64_t sipHash13(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
    SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
               k1 ^ 0x7465646279746573ULL};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t i = 0; i < whole; i += 8) {
        std::uint64_t m = 0;
        // Puts the first byte lowest whatever the machine's byte order.
        for (int b = 7; b >= 0; --b) m = (m << 8) | bytes[i + static_cast<std::size_t>(b)];
        s.absorb(m);
    }
    // The last word holds the length's low byte on top and up to 7 leftover bytes below. With 13
    // bytes of data, `whole` is 8 and bytes 8 to 12 fill the lowest 40 bits. The length tells
    // apart names that differ only in trailing zero bytes.
    std::uint64_t last = static_cast<std::uint64_t>(data.size() & 0xff) << 56;
    for (std::size_t i = data.size(); i > whole; --i)
        last |= std::uint64_t{bytes[i - 1]} << (8 * (i - 1 - whole));
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The key, chosen once per process from the system's random source.
struct HashKey {
    std::uint64_t k0 = 0, k1 = 0;
    HashKey() {
        try {
            std::random_device device;
            for (std::uint64_t* k : {&k0, &k1}) {
                *k = (std::uint64_t{device()} << 32) ^ device();
            }
        } catch (const std::exception&) {
            // No random source: the clock and an address still differ from run to run.
            k0 = static_cast<std::uint64_t>(
                std::chrono::high_resolution_clock::now().time_since_epoch().count());
            k1 = reinterpret_cast<std::uintptr_t>(this) * 0x9E3779B97F4A7C15ULL;
        }
    }
};

// The key must stay the same while the process runs, since index slots keep hashes made with it. A
// static local is set up once, even when several threads arrive together.
const HashKey& hashKey() {
    static const HashKey key;
    return key;
}

// Counts the steps taken through index slots, for each thread on its own, so work on other threads
// does not show in the figure.
thread_local std::uint64_t tIndexProbes = 0;

}  // namespace

std::uint64_t IniDocument::indexProbes() {
    return tIndexProbes;
}

std::uint32_t IniDocument::NameIndex::hashOf(std::string_view name) {
    const HashKey& key = hashKey();
    const std::uint64_t h = sipHash13(key.k0, key.k1, name);
    // Folds the upper half into the lower, so all 64 bits have a say in the 32 that are kept.
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

template <typename NameAt>
std::uint32_t IniDocument::NameIndex::find(std::string_view name, std::uint32_t hash,
                                           const NameAt& nameAt) const {
    if (slots_.empty()) return kAbsent;
    const std::size_t mask = slots_.size() - 1;
    // Linear probing: from the hash's own slot it walks on, wrapping at the end, to the name or an
    // empty slot. The walk ends because insert keeps at least half the slots empty. Comparing
    // hashes first spares most name comparisons.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        ++tIndexProbes;
        const Slot& slot = slots_[i];
        if (slot.position == kAbsent) return kAbsent;
        if (slot.hash == hash && nameAt(slot.position) == name) return slot.position;
    }
}

// Does not look for the name, so the caller must have found it absent first. The table doubles
// before it gets more than half full: with 8 slots, the fifth insert makes it 16. Growing comes
// before the mask, which depends on the size.
void IniDocument::NameIndex::insert(std::uint32_t hash, std::uint32_t position) {
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].position != kAbsent) {
        ++tIndexProbes;
        i = (i + 1) & mask;
    }
    slots_[i] = {hash, position};
    ++used_;
}

void IniDocument::NameIndex::grow() {
    std::vector<Slot> old(slots_.empty() ? 8 : slots_.size() * 2);
    // After the swap `old` holds the former slots and `slots_` the larger, empty table. Sizes
    // start at 8 and double, so they stay powers of two, as masking requires. The kept hashes
    // place the slots again without the names.
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.position == kAbsent) continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].position != kAbsent) {
            ++tIndexProbes;
            i = (i + 1) & mask;
        }
        slots_[i] = slot;
    }
}

void IniDocument::NameIndex::clear() {
    slots_.clear();
    used_ = 0;
}

// [SECTION] Document

std::uint32_t IniDocument::findSection(std::string_view name, std::uint32_t hash) const {
    return index_.find(name, hash,
                       [this](std::uint32_t at) -> std::string_view { return sections_[at].name; });
}

// `hash` must be hashOf(name). The new section goes at the end, so positions already in the index
// stay right and sections keep the order in which they first appeared.
std::uint32_t IniDocument::sectionAt(std::string_view name, std::uint32_t hash) {
    if (const std::uint32_t at = findSection(name, hash); at != kAbsent) return at;
    const auto at = static_cast<std::uint32_t>(sections_.size());
    index_.insert(hash, at);
    sections_.emplace_back().name.assign(name);
    return at;
}

IniDocument::Section& IniDocument::sectionFor(std::string_view name) {
    return sections_[sectionAt(name, NameIndex::hashOf(name))];
}

IniDocument::Value& IniDocument::valueFor(Section& section, std::string_view key) {
    // Unread lines come in first: read later, they would overwrite the value the caller is about
    // to set.
    readIn(section);
    const std::uint32_t hash = NameIndex::hashOf(key);
    const std::uint32_t at = section.index.find(
        key, hash,
        [&section](std::uint32_t i) -> std::string_view { return section.entries[i].key; });
    if (at != kAbsent) {
        // An entry already in the cached text is about to change, so that text is dropped. A new
        // entry, or one not yet written, leaves the cache good and is appended by the next
        // serialiseRest.
        if (at < section.serialised) {
            section.text.clear();
            section.serialised = 0;
        }
        return section.entries[at].value;
    }
    section.index.insert(hash, static_cast<std::uint32_t>(section.entries.size()));
    Entry& entry = section.entries.emplace_back();
    entry.key.assign(key);
    return entry.value;
}

// Returns false only when a new key passes the limit; comments and junk lines are skipped with
// true. A null `entries` turns counting off. A repeated key keeps its first place and takes the
// last value: a=1, b=2, a=3 gives a=3, b=2.
bool IniDocument::readLine(const Section& section, std::string_view line,
                           std::size_t* entries) const {
    if (line.empty() || line.front() == ';' || line.front() == '#') return true;
    if (line.front() == '[') return true;  // a header missing its "]" or with text after it
    // Only the first "=" divides the line, so "a=b=c" is key "a" with value "b=c".
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return true;
    const std::string_view key = trimmed(line.substr(0, equals));
    if (key.empty()) return true;
    const std::uint32_t hash = NameIndex::hashOf(key);
    std::uint32_t at = section.index.find(
        key, hash,
        [&section](std::uint32_t i) -> std::string_view { return section.entries[i].key; });
    if (at == kAbsent) {
        if (entries != nullptr && ++*entries > kMaxParsedEntries) return false;
        at = static_cast<std::uint32_t>(section.entries.size());
        section.index.insert(hash, at);
        section.entries.emplace_back().key.assign(key);
    }
    section.entries[at].value = readStored(trimmed(line.substr(equals + 1)));
    return true;
}

namespace {

// Calls `f(line)` with each line of text[begin, end), trimmed, until it returns false; false then.
template <typename F>
bool eachLine(std::string_view text, std::size_t begin, std::size_t end, const F& f) {
    std::size_t pos = begin;
    while (pos < end) {
        std::size_t stop = pos;
        while (stop < end && text[stop] != '\n' && text[stop] != '\r') ++stop;
        if (!f(trimmed(text.substr(pos, stop - pos)))) return false;
        // "\r\n" counts as one line break, and a lone "\r" or "\n" as one too. At the end of the
        // text the compare sees nothing and the step ends the loop.
        pos = stop + (text.compare(stop, 2, "\r\n") == 0 ? 2 : 1);
    }
    return true;
}

// Must accept exactly the lines that readLine turns into entries. It lets parse create the
// nameless section only when a key needs it, so leading comments alone do not add a "[]" to the
// output.
bool isKeyLine(std::string_view line) {
    if (line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '[')
        return false;
    const auto equals = line.find('=');
    return equals != std::string_view::npos && !trimmed(line.substr(0, equals)).empty();
}

}  // namespace

// Reads the section's stretches in text order, so a section whose header appears twice is merged
// and later values win. It is const but fills the section, so a lookup counts as a write where
// threads share a document.
bool IniDocument::readIn(const Section& section, std::size_t* entries) const {
    if (section.unread.empty()) return true;
    const std::string_view text(*source_);
    for (const Span& span : section.unread) {
        if (!eachLine(text, span.begin, span.end,
                      [&](std::string_view line) { return readLine(section, line, entries); }))
            return false;
    }
    section.unread.clear();
    return true;
}

IniDocument IniDocument::parse(std::string_view text) {
    return parse(std::string(text));
}

IniDocument IniDocument::parse(std::string&& owned) {
    IniDocument doc;
    doc.source_ = std::make_shared<const std::string>(std::move(owned));
    const std::string_view text(*doc.source_);
    const std::size_t first =
        text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
    // Every section and key line holds a "=" or a "[": a text with no more of them than the
    // limit is within it, and its sections are read when first looked into. Any other is read
    // whole now, counting, and comes back empty once past the limit.
    const bool counted =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '=') +
                                 std::count(text.begin(), text.end(), '[')) > kMaxParsedEntries;
    std::size_t entries = 0;
    // Stays null below the limit, where the lines need no counting.
    std::size_t* const counter = counted ? &entries : nullptr;
    const auto tooLarge = [] {
        IniDocument empty;
        empty.tooLarge_ = true;
        return empty;
    };

    // The lines before the first header, read now: their keys are the nameless section's,
    // made at the first of them.
    std::uint32_t current = kAbsent;
    std::size_t body = first;
    // Closes the lines from `body` to `end`. Under a header they are noted for the section, and
    // read at once if counting; before the first header they are read here. False means the limit
    // was passed.
    const auto endBody = [&](std::size_t end) {
        if (current != kAbsent) {
            const Section& section = doc.sections_[current];
            section.unread.push_back({body, end});
            return !counted || doc.readIn(section, counter);
        }
        return eachLine(text, body, end, [&](std::string_view line) {
            if (!isKeyLine(line)) return true;
            if (current == kAbsent) {
                if (counted && ++entries > kMaxParsedEntries) return false;
                current = doc.sectionAt({}, NameIndex::hashOf({}));
            }
            return doc.readLine(doc.sections_[current], line, counter);
        });
    };

    // The headers: lines whose first character past the blanks is "[", found by that "[".
    std::size_t at = first;
    for (;;) {
        const std::size_t bracket = text.find('[', at);
        if (bracket == std::string_view::npos) break;
        // Blanks may stand before the "[", so it steps back over them to see whether the line
        // starts there, but not past `first`, into a byte order mark.
        std::size_t lineStart = bracket;
        while (lineStart > first && isBlank(text[lineStart - 1])) --lineStart;
        std::size_t lineEnd = bracket;
        while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r') ++lineEnd;
        at = lineEnd;
        if (lineStart > first && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r')
            continue;  // a "[" within a line
        const std::string_view line = trimmed(text.substr(lineStart, lineEnd - lineStart));
        const auto close = line.find(']');
        // Also true when there is no "]", as npos never equals the last position. "[a]]" is junk
        // too, since its first "]" is not the last character.
        if (close != line.size() - 1) continue;  // missing "]" or text after it: junk
        const std::string_view name = trimmed(line.substr(1, close - 1));
        // The previous section's lines must be closed before `current` and `body` move on to the
        // new header.
        if (!endBody(lineStart)) return tooLarge();
        const std::uint32_t hash = NameIndex::hashOf(name);
        const bool known = doc.findSection(name, hash) != kAbsent;
        // A header seen again adds to its section and is not counted twice.
        if (counted && !known && ++entries > kMaxParsedEntries) return tooLarge();
        current = doc.sectionAt(name, hash);
        body = lineEnd;
    }
    if (!endBody(text.size())) return tooLarge();
    return doc;
}

void IniDocument::serialiseRest(const Section& section) {
    if (section.serialised == 0) {
        section.text.clear();
        // One allocation for the usual line ("12=\"5/3/2026\"" or "12=23"), not one per doubling.
        section.text.reserve(section.name.size() + 3 + 24 * section.entries.size());
        section.text.push_back('[');
        section.text += section.name;
        section.text += "]\n";
    }
    for (std::size_t i = section.serialised; i < section.entries.size(); ++i) {
        const Entry& entry = section.entries[i];
        section.text += entry.key;
        section.text.push_back('=');
        section.text += entry.value.stored;
        section.text.push_back('\n');
    }
    section.serialised = section.entries.size();
}

// Writes sections and keys in the order they first appeared, each line ending in "\n". Comments,
// junk and blanks around "=" are not kept: "k = 1" comes out as "k=1".
std::string IniDocument::serialize() const {
    std::size_t size = 0;
    for (const Section& section : sections_) {
        readIn(section);
        // The empty-text test catches a section without entries, whose counts agree at 0 although
        // its header is still to be written.
        if (section.serialised != section.entries.size() || section.text.empty()) {
            serialiseRest(section);
        }
        size += section.text.size();
    }
    std::string out;
    out.reserve(size);
    for (const Section& section : sections_) out += section.text;
    return out;
}

// Reads in only the section asked for and never creates one. The pointer leads into the document,
// so use it before the next change.
const IniDocument::Value* IniDocument::find(std::string_view section, std::string_view key) const {
    const std::uint32_t s = findSection(section, NameIndex::hashOf(section));
    if (s == kAbsent) return nullptr;
    const Section& found = sections_[s];
    readIn(found);
    const std::uint32_t v = found.index.find(
        key, NameIndex::hashOf(key),
        [&found](std::uint32_t i) -> std::string_view { return found.entries[i].key; });
    return v == kAbsent ? nullptr : &found.entries[v].value;
}

const double* IniDocument::findReal(std::string_view section, std::string_view key) const {
    const Value* value = find(section, key);
    return value != nullptr && value->isReal ? &value->real : nullptr;
}

const std::string* IniDocument::findString(std::string_view section, std::string_view key) const {
    const Value* value = find(section, key);
    if (value == nullptr || !value->isString) return nullptr;
    // A quoted string is returned without its quotes and escapes, a bare one as it stands. A bare
    // number is no string and gives null above.
    return value->quoted ? &value->decoded : &value->stored;
}

// True for any key present, even one whose value is neither a string nor a real.
bool IniDocument::contains(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

std::size_t IniDocument::keyCount(std::string_view section) const {
    const std::uint32_t s = findSection(section, NameIndex::hashOf(section));
    if (s == kAbsent) return 0;
    readIn(sections_[s]);
    return sections_[s].entries.size();
}

// Gives the visitor both pointers for a quoted number and two nulls for a value that is neither
// kind. The visitor must not change this document, as the loop is walking its entries.
void IniDocument::visitSection(std::string_view section, const EntryVisitor& visit) const {
    const std::uint32_t s = findSection(section, NameIndex::hashOf(section));
    if (s == kAbsent) return;
    readIn(sections_[s]);
    for (const Entry& e : sections_[s].entries) {
        const Value& v = e.value;
        visit(e.key, v.isString ? (v.quoted ? &v.decoded : &v.stored) : nullptr,
              v.isReal ? &v.real : nullptr);
    }
}

// Refuses an unstorable name before touching anything; otherwise it makes the section and key if
// they are absent.
bool IniDocument::setReal(std::string_view section, std::string_view key, double value) {
    if (!isStorableSection(section) || !isStorableKey(key)) return false;
    Value& v = valueFor(sectionFor(section), key);
    v.stored.clear();
    base::appendShortest(v.stored, value);
    v.decoded.clear();
    v.real = value;
    v.isReal = true;
    v.isString = false;  // a bare number, as a reader of the file takes it
    v.quoted = false;
    return true;
}

bool IniDocument::setString(std::string_view section, std::string_view key,
                            std::string_view value) {
    if (!isStorableSection(section) || !isStorableKey(key)) return false;
    Value& v = valueFor(sectionFor(section), key);
    v.stored.clear();
    base::appendQuoted(v.stored, value);
    v.decoded.assign(value);
    // Matches what readStored makes of the quoted text, so setting the string "12" lets findReal
    // return 12 before and after a save.
    v.isReal = parseFiniteReal(value, v.real);
    v.isString = true;
    v.quoted = true;
    return true;
}

void IniDocument::clear() {
    sections_.clear();
    index_.clear();
    source_.reset();
    tooLarge_ = false;
}

// Gives the text as it was parsed, byte order mark included and without later changes. A document
// that was not parsed, was cleared or was too large has none and gives the empty string.
const std::string& IniDocument::sourceText() const {
    static const std::string kNone;
    return source_ ? *source_ : kNone;
}

}  // namespace vantor
