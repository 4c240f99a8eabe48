#include "sync/generation.hpp"

#include <algorithm>
#include <random>

#include "save/merge.hpp"
#include "save/save_file.hpp"

namespace vantor::sync {

namespace {

bool names(const save::Generation& generation, const std::string& id) {
    if (generation.id.empty()) return false;
    const std::string& wanted = id.empty() ? std::string("0") : id;
    return std::find(generation.replaced.begin(), generation.replaced.end(), wanted) !=
           generation.replaced.end();
}

// A name for this device, drawn once from the system's random source.
std::string newDeviceName() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    std::random_device device;
    std::string name;
    for (int i = 0; i < 8; ++i) name.push_back(kDigits[device() & 31]);
    return name;
}

}  // namespace

Follows follows(const save::Generation& local, const save::Generation& server) {
    if (local.id == server.id) return Follows::Both;
    if (names(server, local.id) || local.id.empty()) return Follows::Server;
    if (names(local, server.id) || server.id.empty()) return Follows::Local;
    if (local.began != server.began)
        return server.began > local.began ? Follows::Server : Follows::Local;
    return server.id > local.id ? Follows::Server : Follows::Local;
}

LocalSide localSide(const std::filesystem::path& folder, const std::string& saveText) {
    save::HistoryState state = save::readHistoryState(folder);
    if (state.device.empty()) {
        state.device = newDeviceName();
        save::writeHistoryState(folder, state);
    }
    LocalSide side;
    side.generation = state.generation;
    IniDocument doc = IniDocument::parse(saveText);
    const bool empty = doc.empty();
    save::tagOwnDays(doc, state.device);
    save::setGeneration(doc, state.generation);
    side.text = empty && state.generation.id.empty() ? std::string() : doc.serialize();
    if (!empty && side.text == saveText) side.text = saveText;
    return side;
}

}  // namespace vantor::sync
