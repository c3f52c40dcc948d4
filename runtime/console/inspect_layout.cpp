// Line breaking as Node does it: entries on one line when they fit, short array items in
// aligned columns, otherwise one entry a line.
#include <algorithm>
#include <cmath>
#include <string>

#include "console/inspector.h"

namespace norv::inspect_detail {
namespace {

// Node's grouping of many short array items into aligned columns.
std::vector<std::string> group_array_elements(Inspector& in, const std::vector<std::string>& output,
                                              bool pad_start) {
  // Each item is measured in UTF-16 units. Two units are added per item for the ", " that will
  // follow it. max_length is the widest item.
  size_t total_length = 0;
  size_t max_length = 0;
  size_t output_length = output.size();
  if (output.size() > in.options.max_array_length) --output_length;  // the "... more items" line
  const size_t separator_space = 2;
  std::vector<size_t> data_len(output_length);
  for (size_t i = 0; i < output_length; ++i) {
    size_t len = js_length(output[i]);
    data_len[i] = len;
    total_length += len + separator_space;
    max_length = std::max(max_length, len);
  }
  size_t actual_max = max_length + separator_space;
  // Columns are tried only when three widest items fit beside the indentation within break_length,
  // and either the total width exceeds five widest items or no item is wider than 6. For example,
  // ten one-digit numbers give max_length 1, actual_max 3 and total_length 30. Then 9 < 80, and 30
  // / 3 = 10 > 5, so grouping proceeds.
  if (actual_max * 3 + static_cast<size_t>(in.indentation) < static_cast<size_t>(in.options.break_length) &&
      (static_cast<double>(total_length) / static_cast<double>(actual_max) > 5 || max_length <= 6)) {
    // Continuing ten one-digit items: the bias is sqrt(3 - 30/10) = 0, and biased_max = max(3 - 3
    // - 0, 1) = 1. columns_by_area is then round(sqrt(2.5 * 1 * 10) / 1) = 5. With compact 3 the
    // result is min(5, 80/3 = 26, 12, 15) = 5 columns.
    double average_bias =
        std::sqrt(static_cast<double>(actual_max) - static_cast<double>(total_length) / static_cast<double>(output.size()));
    double biased_max = std::max(static_cast<double>(actual_max) - 3 - average_bias, 1.0);
    double columns_by_area = std::round(std::sqrt(2.5 * biased_max * static_cast<double>(output_length)) / biased_max);
    size_t columns = std::min<size_t>({static_cast<size_t>(columns_by_area),
                                       static_cast<size_t>(std::max(0, in.options.break_length - in.indentation) / static_cast<int>(actual_max)),
                                       static_cast<size_t>(in.options.compact * 4), 15});
    // One column would change nothing, so the items are returned as they came.
    if (columns <= 1) return output;
    std::vector<size_t> max_line_length;
    // Each column is as wide as its widest item plus the separator, so items in one column line up
    // across rows.
    for (size_t i = 0; i < columns; ++i) {
      size_t line_length = 0;
      for (size_t j = i; j < output_length; j += columns) line_length = std::max(line_length, data_len[j]);
      max_line_length.push_back(line_length + separator_space);
    }
    // Widths are in UTF-16 units. pad_start puts the spaces before the text, which right-aligns
    // it; otherwise they go after. Text already as wide as the column is left as it is.
    auto pad = [&](const std::string& s, size_t width) {
      size_t len = js_length(s);
      if (len >= width) return s;
      return pad_start ? repeat_spaces(static_cast<int>(width - len)) + s : s + repeat_spaces(static_cast<int>(width - len));
    };
    std::vector<std::string> grouped;
    for (size_t i = 0; i < output_length; i += columns) {
      size_t max = std::min(i + columns, output_length);
      std::string line;
      size_t j = i;
      // Every item but a row's last carries its ", " inside the padded width. The last item has no
      // comma. When right-aligned, it is padded to the column width minus the separator.
      for (; j + 1 < max; ++j) line += pad(output[j] + ", ", max_line_length[j - i]);
      if (pad_start) {
        line += pad(output[j], max_line_length[j - i] - separator_space);
      } else {
        line += output[j];
      }
      grouped.push_back(line);
    }
    // The "... more items" line is kept out of the grid and goes back at the end unpadded.
    if (output.size() > in.options.max_array_length) grouped.push_back(output.back());
    return grouped;
  }
  return output;
}

// The count starts at the number of entries plus start, the room the caller reserves. Each entry's
// length is added, and the check stops as soon as the limit is passed. A negative break_length
// counts as 0. A base that spans lines never allows a single line.
bool is_below_break_length(const Inspector& in, const std::vector<std::string>& output, size_t start,
                           const std::string& base) {
  size_t limit = static_cast<size_t>(std::max(0, in.options.break_length));
  size_t total = output.size() + start;
  if (total + output.size() > limit) return false;
  for (const std::string& entry : output) {
    total += js_length(entry);
    if (total > limit) return false;
  }
  return base.find('\n') == std::string::npos;
}

}  // namespace

std::string reduce_to_single_string(Inspector& in, std::vector<std::string> output, const std::string& base,
                                    const Braces& braces, bool array_like, int recurse, bool pad_start) {
  if (in.options.compact == kCompactAll) {
    // compact: true puts as much as fits on each line, closing brace included.
    if (is_below_break_length(in, output, 0, base))
      return braces.open + (base.empty() ? "" : " " + base) + " " + join(output, ", ") + " " + braces.close;
    std::string indentation = repeat_spaces(in.indentation);
    // With no base and a one-unit opening brace, entries start right after it. Otherwise they
    // start on a new line indented two spaces.
    std::string line = base.empty() && js_length(braces.open) == 1 ? " " : (base.empty() ? "" : " " + base) + "\n" + indentation + "  ";
    return braces.open + line + join(output, ",\n" + indentation + "  ") + " " + braces.close;
  }
  size_t entries = output.size();
  // entries keeps the count before grouping. The single-line form below is then tried only when
  // grouping left the items as they were.
  if (in.options.compact >= 1 && array_like && entries > 6) output = group_array_elements(in, output, pad_start);
  std::string lead = base.empty() ? std::string() : base + " ";
  // start reserves room for separators, indentation, the brace, the base and 10 more units.
  if (in.options.compact >= 1 && in.current_depth - recurse < in.options.compact && entries == output.size()) {
    size_t start = output.size() + static_cast<size_t>(in.indentation) + js_length(braces.open) + js_length(base) + 10;
    if (is_below_break_length(in, output, start, base)) {
      std::string joined = join(output, ", ");
      // Even a short enough result falls back to one entry a line when any entry holds a line
      // break.
      if (joined.find('\n') == std::string::npos) return lead + braces.open + " " + joined + " " + braces.close;
    }
  }
  std::string indentation = "\n" + repeat_spaces(in.indentation);
  // Entries are indented two spaces past the current indentation. The closing brace goes on its
  // own line at the current indentation.
  return lead + braces.open + indentation + "  " + join(output, "," + indentation + "  ") + indentation + braces.close;
}

}  // namespace norv::inspect_detail
