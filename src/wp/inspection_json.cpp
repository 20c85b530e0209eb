/*
 * Turns an inspection warning, a list of warnings or a whole plugin inspection into JSON text
 * through common::JsonWriter. Each public function starts a fresh writer, hands it to a helper in
 * the anonymous namespace, then takes the finished text. The helpers nest: the inspection writer
 * calls the list writer, which calls the single-warning writer, so a warning has the same shape
 * alone, in a list or inside an inspection.
 */
#include "wp/inspection_json.hpp"

namespace velmo::wp {

namespace {

void write_warning(common::JsonWriter& out, const InspectionWarning& warning) {
  out.begin_object();
  out.key("code").string(warning.code);
  out.key("blocking").boolean(warning.blocking);
  out.key("detail").string(warning.detail);
  out.end_object();
}

void write_warnings(common::JsonWriter& out, const std::vector<InspectionWarning>& warnings) {
  out.begin_array();
  for (const auto& warning : warnings) write_warning(out, warning);
  out.end_array();
}

void write_plugin_inspection(common::JsonWriter& out, const PluginInspection& inspection) {
  out.begin_object();
  out.key("main_file").string(inspection.main_file);
  out.key("plugin_name").string(inspection.plugin_name);
  out.key("header_version").string(inspection.header_version);
  out.key("stable_tag").string(inspection.stable_tag);
  out.key("requires_at_least").string(inspection.requires_at_least);
  out.key("tested_up_to").string(inspection.tested_up_to);
  out.key("assets").string_array(inspection.assets);
  out.key("shipped_files").string_array(inspection.shipped_files);
  // key() writes only the key here; write_warnings then supplies its value as an array, so no
  // separate value call may come between them.
  out.key("warnings");
  write_warnings(out, inspection.warnings);
  out.end_object();
}

}  // namespace

std::string warning_to_json(const InspectionWarning& warning) {
  common::JsonWriter out;
  write_warning(out, warning);
  // The writer is taken from as an rvalue to hand over its text, and out is not used after this.
  return std::move(out).take();
}

std::string warnings_to_json(const std::vector<InspectionWarning>& warnings) {
  common::JsonWriter out;
  write_warnings(out, warnings);
  return std::move(out).take();
}

std::string plugin_inspection_to_json(const PluginInspection& inspection) {
  common::JsonWriter out;
  write_plugin_inspection(out, inspection);
  return std::move(out).take();
}

}  // namespace velmo::wp
