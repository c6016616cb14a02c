#pragma once

// The promotion server's three JSON files read into their records by member name. A member that is
// absent or null keeps the record's default ("" or an empty list); a member of another type, a null
// or other wrong entry inside a list, a top level that is not an object, or text that is not JSON
// refuses the whole file (the record is left untouched). Keys the records do not know are ignored:
// the server may carry more than this game reads.

#include <string>
#include <string_view>

#include "crosspromo/tov_data.h"
#include "platform/component_type.h"

namespace TOV_Client {

bool ReadJson(std::string_view text, RemoteSettings_TOV& out, std::string& error);
bool ReadJson(std::string_view text, CreativeGroup& out, std::string& error);
bool ReadJson(std::string_view text, AppsList& out, std::string& error);

// The records as JSON objects of the same form (the test server's files are written with these).
engine::Json ToJson(const RemoteSettings_TOV& v);
engine::Json ToJson(const CreativeGroup& v);
engine::Json ToJson(const AppsList& v);

}  // namespace TOV_Client
