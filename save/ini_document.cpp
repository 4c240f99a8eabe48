#include "save/ini_document.hpp"

#include <cmath>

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
bool parseReal(std::string_view s, double& out) {
    double value = 0;
    if (!base::parseReal(s, value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

bool IniDocument::isStorableSection(std::string_view name) {
    return name.find_first_of("\r\n]") == std::string_view::npos && !hasOuterBlank(name);
}

bool IniDocument::isStorableKey(std::string_view name) {
    return !name.empty() && name.find_first_of("\r\n=") == std::string_view::npos &&
           !hasOuterBlank(name) && name.front() != '[' && name.front() != ';' &&
           name.front() != '#';
}

IniDocument::Section* IniDocument::sectionFor(std::string_view name) {
    if (const auto it = sections_.find(name); it != sections_.end()) return &it->second;
    const auto [it, inserted] = sections_.emplace(std::string(name), Section{});
    order_.push_back(&*it);
    return &it->second;
}

IniDocument::Value* IniDocument::valueFor(Section& section, std::string_view key) {
    if (const auto it = section.values.find(key); it != section.values.end()) return &it->second;
    const auto [it, inserted] = section.values.emplace(std::string(key), Value{});
    section.order.push_back(&*it);
    return &it->second;
}

IniDocument IniDocument::parse(std::string_view text) {
    IniDocument doc;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::size_t entries = 0;
    Section* current = nullptr;  // null: the nameless section, not yet created
    std::string decoded;

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = trimmed(text.substr(pos, end - pos));
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);

        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close != line.size() - 1) continue;  // missing "]" or text after it: junk
            const std::string_view name = trimmed(line.substr(1, close - 1));
            const bool known = doc.sections_.find(name) != doc.sections_.end();
            if (!known && ++entries > kMaxParsedEntries) return IniDocument{};
            current = doc.sectionFor(name);
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) continue;
        if (current == nullptr) {
            if (++entries > kMaxParsedEntries) return IniDocument{};
            current = doc.sectionFor({});
        }
        const std::string_view raw = trimmed(line.substr(equals + 1));
        Value* value = nullptr;
        if (const auto it = current->values.find(key); it != current->values.end()) {
            value = &it->second;
        } else {
            if (++entries > kMaxParsedEntries) return IniDocument{};
            const auto added = current->values.emplace(std::string(key), Value{}).first;
            current->order.push_back(&*added);
            value = &added->second;
        }
        if (!raw.empty() && raw.front() == '"' && base::unquote(raw, decoded)) {
            value->kind = Value::Kind::String;
            value->text.swap(decoded);
        } else if (parseReal(raw, value->real)) {
            value->kind = Value::Kind::Real;
            value->text.clear();
        } else {
            value->kind = Value::Kind::Verbatim;
            value->text.assign(raw);
        }
    }
    return doc;
}

std::string IniDocument::serialize() const {
    // One allocation for the usual line ("12=\"5/3/2026\"" or "12=23"), not one per doubling.
    std::size_t estimate = 0;
    for (const auto* section : order_)
        estimate += section->first.size() + 3 + 24 * section->second.order.size();
    std::string out;
    out.reserve(estimate);
    for (const auto* section : order_) {
        out.push_back('[');
        out += section->first;
        out += "]\n";
        for (const auto* entry : section->second.order) {
            out += entry->first;
            out.push_back('=');
            const Value& value = entry->second;
            switch (value.kind) {
                case Value::Kind::Real:
                    base::appendShortest(out, value.real);
                    break;
                case Value::Kind::String:
                    base::appendQuoted(out, value.text);
                    break;
                case Value::Kind::Verbatim:
                    out += value.text;
                    break;
            }
            out.push_back('\n');
        }
    }
    return out;
}

const IniDocument::Value* IniDocument::find(std::string_view section, std::string_view key) const {
    const auto s = sections_.find(section);
    if (s == sections_.end()) return nullptr;
    const auto v = s->second.values.find(key);
    return v == s->second.values.end() ? nullptr : &v->second;
}

const double* IniDocument::findReal(std::string_view section, std::string_view key) const {
    const Value* value = find(section, key);
    return value != nullptr && value->kind == Value::Kind::Real ? &value->real : nullptr;
}

const std::string* IniDocument::findString(std::string_view section, std::string_view key) const {
    const Value* value = find(section, key);
    return value != nullptr && value->kind == Value::Kind::String ? &value->text : nullptr;
}

bool IniDocument::setReal(std::string_view section, std::string_view key, double value) {
    if (!isStorableSection(section) || !isStorableKey(key)) return false;
    Value* v = valueFor(*sectionFor(section), key);
    v->kind = Value::Kind::Real;
    v->real = value;
    v->text.clear();
    return true;
}

bool IniDocument::setString(std::string_view section, std::string_view key,
                            std::string_view value) {
    if (!isStorableSection(section) || !isStorableKey(key)) return false;
    Value* v = valueFor(*sectionFor(section), key);
    v->kind = Value::Kind::String;
    v->text.assign(value);
    return true;
}

void IniDocument::clear() {
    order_.clear();
    sections_.clear();
}

}  // namespace vantor
