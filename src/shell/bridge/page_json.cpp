#include "shell/bridge/page_json.h"

#include <string>

namespace kestrova::shell {
namespace {

using nlohmann::json;

// The library's own document builder, behind a count of open arrays and
// objects that ends the parse at the first one too deep.
class DepthLimitedBuilder final : public json::json_sax_t {
 public:
  explicit DepthLimitedBuilder(json& out) : dom_(out, false) {}

  const std::string& error() const { return error_; }

  bool null() override { return dom_.null(); }
  bool boolean(bool value) override { return dom_.boolean(value); }
  bool number_integer(number_integer_t value) override { return dom_.number_integer(value); }
  bool number_unsigned(number_unsigned_t value) override { return dom_.number_unsigned(value); }
  bool number_float(number_float_t value, const string_t& text) override { return dom_.number_float(value, text); }
  bool string(string_t& value) override { return dom_.string(value); }
  bool binary(binary_t& value) override { return dom_.binary(value); }
  bool key(string_t& value) override { return dom_.key(value); }
  bool start_object(std::size_t size) override { return enter() && dom_.start_object(size); }
  bool end_object() override {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) override { return enter() && dom_.start_array(size); }
  bool end_array() override {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t, const std::string&, const json::exception& error) override {
    error_ = error.what();
    return false;
  }

 private:
  bool enter() {
    if (++depth_ <= MaxPageJsonDepth) return true;
    error_ = json::parse_error::create(
                 101, 0, "nested deeper than " + std::to_string(MaxPageJsonDepth) + " levels", nullptr)
                 .what();
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
  std::string error_;
};

}  // namespace

Result<json> parse_page_json(std::string_view text) {
  json value;
  DepthLimitedBuilder builder(value);
  if (!json::sax_parse(text, &builder)) return Error{builder.error()};
  return value;
}

}  // namespace kestrova::shell
