/*
 * Parses JSON from pages with two SAX handlers that share one way of counting depth. One passes
 * events on to the library's document builder, the other keeps a single string member and builds
 * nothing. An event that returns false stops the parser, and the text held by the depth counter
 * becomes the error that the two entry functions return.
 */
#include "shell/bridge/page_json.h"

#include <optional>
#include <string>
#include <utility>

namespace kestrova::shell {
namespace {

using nlohmann::json;

// Counts open arrays and objects, and ends a parse at the first one too deep.
class DepthLimit {
 public:
  const std::string& error() const { return error_; }
  std::size_t depth() const { return depth_; }

  // The outermost container is level 1, so the 128th open bracket still passes and the 129th
  // fails. A failed enter() leaves the count raised, which is harmless because the parse ends
  // there.
  bool enter() {
    if (++depth_ <= MaxPageJsonDepth) return true;
    // The library's own exception type formats the message, so it reads like the parser's syntax
    // errors.
    error_ = json::parse_error::create(
                 101, 0, "nested deeper than " + std::to_string(MaxPageJsonDepth) + " levels", nullptr)
                 .what();
    return false;
  }
  void leave() { --depth_; }
  // The parser hands this result back from sax_parse(), so false is what the entry functions test.
  bool parse_error(const json::exception& error) {
    error_ = error.what();
    return false;
  }

 private:
  std::size_t depth_ = 0;
  std::string error_;
};

// The library's own document builder, behind the depth limit.
class DepthLimitedBuilder final : public json::json_sax_t {
 public:
  explicit DepthLimitedBuilder(json& out) : dom_(out, false) {}

  const std::string& error() const { return limit_.error(); }

  bool null() override { return dom_.null(); }
  bool boolean(bool value) override { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) override { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override { return dom_.number_float(value, text); }
  bool string(string_t& value) override { return dom_.string(value); }
  bool binary(binary_t& value) override { return dom_.binary(value); }
  bool key(string_t& value) override { return dom_.key(value); }
  // The limit is asked first, so the builder never creates a container for a level too deep.
  bool start_object(std::size_t size) override { return limit_.enter() && dom_.start_object(size); }
  bool end_object() override {
    limit_.leave();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) override { return limit_.enter() && dom_.start_array(size); }
  bool end_array() override {
    limit_.leave();
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& error) override {
    return limit_.parse_error(error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  DepthLimit limit_;
};

// Reads the whole text, behind the same depth limit, and keeps nothing but
// the string value of one member of the outermost object.
class MemberFinder final : public json::json_sax_t {
 public:
  explicit MemberFinder(std::string_view name) : name_(name) {}

  const std::string& error() const { return limit_.error(); }
  std::optional<std::string> take_found() {
    if (!found_) return std::nullopt;
    return std::move(text_);
  }

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool binary(binary_t&) override { return value(); }
  // The last member of the name counts, as it does in the parsed document.
  bool string(string_t& text) override {
    // value() clears the flag, so it must be read before that call.
    const bool member = at_member_;
    value();
    if (member) {
      text_ = std::move(text);
      found_ = true;
    }
    return true;
  }
  bool key(string_t& name) override {
    // When looking for "k" in {"a":{"k":"x"},"k":"y"}, the inner "k" is at depth 2 and is passed
    // over; the outer one is at depth 1 and gives "y".
    at_member_ = limit_.depth() == 1 && outer_object_ && name == name_;
    return true;
  }
  bool start_object(std::size_t) override {
    // Read before enter() raises the count, so 0 means that this object is the outermost value.
    if (limit_.depth() == 0) outer_object_ = true;
    value();
    return limit_.enter();
  }
  bool end_object() override { return leave(); }
  bool start_array(std::size_t) override {
    value();
    return limit_.enter();
  }
  bool end_array() override { return leave(); }
  bool parse_error(std::size_t, const std::string&, const json::exception& error) override {
    return limit_.parse_error(error);
  }

 private:
  // Runs at the start of every value, containers included. A value that follows the wanted key
  // withdraws an earlier find, so {"k":"x","k":1} yields nothing. The exchange makes the flag hold
  // for one value only.
  bool value() {
    if (std::exchange(at_member_, false)) found_ = false;
    return true;
  }
  bool leave() {
    limit_.leave();
    return true;
  }

  std::string_view name_;
  DepthLimit limit_;
  bool outer_object_ = false;
  bool at_member_ = false;
  // A string and a flag rather than an optional string, whose assignment
  // GCC 12 and 14 wrongly warn may read an uninitialised string.
  bool found_ = false;
  std::string text_;
};

}  // namespace

Result<json> parse_page_json(std::string_view text) {
  json value;
  DepthLimitedBuilder builder(value);
  if (!json::sax_parse(text, &builder)) return Error{builder.error()};
  return value;
}

Result<std::optional<std::string>> find_page_json_string(std::string_view text, std::string_view name) {
  MemberFinder finder(name);
  // The text is read to its end even after a match, since a later duplicate may replace the find
  // and a later syntax error must still fail the call.
  if (!json::sax_parse(text, &finder)) return Error{finder.error()};
  return finder.take_found();
}

}  // namespace kestrova::shell
