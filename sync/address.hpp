// The address of the synced folder as the person gives it, checked once: an https address (or
// http to this machine alone), with no user name or password in it, no query and no fragment.
// The save file on the server is savedata.ini in that folder.
#pragma once

#include <string>
#include <string_view>
#include <variant>

namespace vantor::sync {

struct FolderAddress {
    std::string folder;   // as given, with one "/" at its end
    std::string fileUrl;  // folder + "savedata.ini"
    std::string host;     // the host part, lower case, without brackets
    bool loopback = false;
};

// The checked address, or a sentence saying why it cannot be used. An address naming the file
// itself (".../savedata.ini") names its folder. Credentials in an address are refused rather
// than dropped: an address that carries them would show them wherever it is shown.
std::variant<FolderAddress, std::string> checkFolderAddress(std::string_view address);

// Whether `host` (lower case, no brackets) is this machine: localhost, 127.0.0.0/8 or ::1.
bool isLoopbackHost(std::string_view host);

}  // namespace vantor::sync
