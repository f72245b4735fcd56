// The document builder of the JSON reader, for the readers that keep a large document value by
// value rather than whole.
//
// Owns: `JsonDomSax`.
// Guarantees: what one builder is fed becomes one document exactly as `parse_json` builds it,
// the first key given twice kept rather than refused.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/json.h"

// Builds the document from the reader's events. Keys are checked against a hash set per open
// object and appended without the linear search of the ordered map, so that an object of many
// keys is read in linear time; the first key given twice, and the top-level key it lies under,
// are kept for the message. `parse_json` reads with one; a reader of a large document that
// keeps it value by value feeds one per value it keeps (`finito` once that value is closed).
class JsonDomSax : public Json::json_sax_t {
  public:
    bool null() override { return add(Json(nullptr)); }
    bool boolean(bool v) override { return add(Json(v)); }
    bool number_integer(number_integer_t v) override { return add(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return add(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return add(Json(v)); }
    bool string(string_t& v) override { return add(Json(std::move(v))); }
    bool binary(binary_t&) override { return true; }  // never produced by a JSON text
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override {
        if (open_.size() == 1) current_top_ = k;
        if (seen_before(k) && !duplicate) {
            duplicate = clip_for_message(k);
            top_key = clip_for_message(current_top_);
        }
        key_ = std::move(k);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;  // the reader's message is kept by `walk_json`
    }

    bool finito() const { return open_.empty(); }

    Json root;
    std::optional<std::string> duplicate, top_key;

  private:
    // Only the innermost open container ever grows, so the addresses of the outer ones, kept
    // in `open_`, stay valid.
    Json* place(Json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json& top = *open_.back();
        if (top.is_array()) {
            auto& array = top.get_ref<Json::array_t&>();
            array.push_back(std::move(value));
            return &array.back();
        }
        auto& members = static_cast<Json::object_t::Container&>(top.get_ref<Json::object_t&>());
        members.emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }
    // Whether the innermost open object already has the key. A small object is searched in
    // place; past `kLinearKeys` members the keys go into a hash set, so that an object of many
    // keys is still read in linear time and the many small ones cost no set at all.
    static constexpr std::size_t kLinearKeys = 16;
    bool seen_before(const std::string& k) {
        const auto& members = static_cast<const Json::object_t::Container&>(
            open_.back()->get_ref<const Json::object_t&>());
        std::unordered_set<std::string>& keys = keys_.back();
        if (members.size() < kLinearKeys)
            return std::any_of(members.begin(), members.end(),
                               [&](const auto& member) { return member.first == k; });
        if (keys.empty())
            for (const auto& member : members) keys.insert(member.first);
        return !keys.insert(k).second;
    }
    bool add(Json value) {
        place(std::move(value));
        return true;
    }
    bool open(Json empty) {
        open_.push_back(place(std::move(empty)));
        keys_.emplace_back();
        return true;
    }
    bool close() {
        open_.pop_back();
        keys_.pop_back();
        return true;
    }

    std::vector<Json*> open_;
    std::vector<std::unordered_set<std::string>> keys_;
    std::string key_, current_top_;
};
