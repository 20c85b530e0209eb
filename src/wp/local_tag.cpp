#include <filesystem>

#include "os/utf8_path.hpp"
#include "wp/fs_text.hpp"
#include "wp/workflow.hpp"

namespace velmo::wp {

namespace fs = std::filesystem;

namespace {

bool is_acceptable_tag(std::string_view tag) {
  return !tag.empty() && tag.front() != '.' &&
         tag.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

bool is_link(const fs::path& place) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(place, ec));
}

}  // namespace

std::expected<std::string, std::string> wp_drop_local_tag(std::string wc_dir, std::string tag) {
  if (!is_acceptable_tag(tag)) return std::unexpected("Etiqueta rechazada: " + tag);
  if (holds_nul(wc_dir)) return std::unexpected("Ruta rechazada: " + wc_dir);
  const fs::path tags = os::path_from_utf8(wc_dir) / "tags";
  const fs::path target = tags / os::path_from_utf8(tag);
  // A linked "tags" folder or tag folder would send the removal out of the working copy.
  if (is_link(tags) || is_link(target)) return std::unexpected("Etiqueta rechazada: " + tag);
  const std::string target_text = os::utf8_from_path(target);
  std::error_code ec;
  if (!fs::is_directory(target, ec)) return std::unexpected(target_text + " no es una carpeta");
  // remove_all removes links below the target as links and never walks into them.
  fs::remove_all(target, ec);
  if (ec) return std::unexpected("No se pudo borrar " + target_text + ": " + fs_error_text(ec));
  return target_text;
}

}  // namespace velmo::wp
